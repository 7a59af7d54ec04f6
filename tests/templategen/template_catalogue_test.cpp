// The seven template designs in memory: they multiply, keep their pipeline depth, and sit
// on exactly the CLBs their report pictures mark, within the slice figures.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "report/report.h"
#include "templategen/template_catalogue.h"

namespace coefgen::templategen {
namespace {

using namespace generator;

struct TemplateFigures {
    std::string_view name;
    int sliceFigure;  // from the resource text "... (N slices)"
    int stages;       // 0 for the combinatorial style
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TemplateFigures& entry, std::ostream* out) {
    *out << entry.name;
}

constexpr std::array<TemplateFigures, 7> kFigures = {{
    {"KCM8C", 18, 0},
    {"KCM8R", 20, 2},
    {"KCM12C", 42, 0},
    {"KCM12R", 54, 3},
    {"KCM16C", 72, 0},
    {"KCM16R", 80, 3},
    {"KCM20R", 132, 4},
}};

class TemplateDesign : public testing::TestWithParam<TemplateFigures> {
  protected:
    static const MultiplierNetlist& netlist() {
        static std::map<std::string_view, Architecture> built;
        auto name = GetParam().name;
        if (!built.contains(name)) {
            built.emplace(name, buildTemplate(name));
        }
        return built.at(name).netlist;
    }
};

// Bit b of the partial product digit x K, for each of the 16 digit values: the word a
// placeholder of that table and bit receives.
std::uint16_t tableWord(const MultiplierNetlist& netlist, const std::string& code,
                        std::int64_t coefficient, bool signedInput) {
    const int tableNumber = std::stoi(code.substr(0, 2));
    const int productBit = std::stoi(code.substr(2, 2));
    const bool topTable = tableNumber == netlist.operandSize / 4;
    std::uint16_t word = 0;
    for (int digit = 0; digit < 16; ++digit) {
        std::int64_t value = (topTable && signedInput && digit >= 8) ? digit - 16 : digit;
        if (((value * coefficient) >> productBit) & 1) {
            word = static_cast<std::uint16_t>(word | (1u << digit));
        }
    }
    return word;
}

// Evaluates the design on 64 inputs at once (lane i of every net is input i), with every
// DFF passing its D straight on: the settled output for inputs held steady.
std::vector<std::uint64_t> products(const MultiplierNetlist& netlist, std::int64_t coefficient,
                                    bool signedInput, const std::vector<std::uint64_t>& inputs) {
    std::vector<std::uint64_t> lanes(netlist.netNames.size(), 0);
    std::vector<bool> known(netlist.netNames.size(), false);
    for (std::size_t bit = 0; bit < netlist.xNets.size(); ++bit) {
        for (std::size_t lane = 0; lane < inputs.size(); ++lane) {
            lanes[netlist.xNets[bit]] |= ((inputs[lane] >> bit) & 1) << lane;
        }
        known[netlist.xNets[bit]] = true;
    }
    auto in = [&](const Instance& instance, std::size_t pin) {
        const int net = instance.inputs.at(pin).net;
        EXPECT_TRUE(known[net]) << instance.name << " reads a net not yet driven";
        return lanes[net];
    };
    for (const Instance& instance : netlist.instances) {
        std::uint64_t out = 0;
        switch (instance.cell) {
            case CellKind::kGnd:
                break;
            case CellKind::kVcc:
                out = ~std::uint64_t{0};
                break;
            case CellKind::kLut4: {
                const std::uint16_t word =
                    instance.initIsPlaceholder
                        ? tableWord(netlist, instance.init, coefficient, signedInput)
                        : static_cast<std::uint16_t>(std::stoul(instance.init, nullptr, 16));
                for (int address = 0; address < 16; ++address) {
                    if ((word >> address) & 1) {
                        std::uint64_t match = ~std::uint64_t{0};
                        for (std::size_t pin = 0; pin < 4; ++pin) {
                            match &=
                                ((address >> pin) & 1) ? in(instance, pin) : ~in(instance, pin);
                        }
                        out |= match;
                    }
                }
                break;
            }
            case CellKind::kCarryMux:
                out = (in(instance, 0) & in(instance, 2)) | (~in(instance, 0) & in(instance, 1));
                break;
            case CellKind::kCarryXor:
                out = in(instance, 0) ^ in(instance, 1);
                break;
            case CellKind::kDff:
                out = in(instance, 0);
                break;
        }
        lanes[instance.output.net] = out;
        known[instance.output.net] = true;
    }
    std::vector<std::uint64_t> result(inputs.size(), 0);
    for (std::size_t bit = 0; bit < netlist.yNets.size(); ++bit) {
        for (std::size_t lane = 0; lane < inputs.size(); ++lane) {
            result[lane] |= ((lanes[netlist.yNets[bit]] >> lane) & 1) << bit;
        }
    }
    return result;
}

std::uint64_t expectedProduct(int operandSize, std::uint64_t x, std::int64_t coefficient,
                              bool signedInput) {
    std::int64_t value = static_cast<std::int64_t>(x);
    if (signedInput && (x >> (operandSize - 1)) & 1) {
        value -= std::int64_t{1} << operandSize;
    }
    const std::uint64_t mask = (std::uint64_t{1} << (2 * operandSize)) - 1;
    return static_cast<std::uint64_t>(value * coefficient) & mask;
}

// Every input for 8 and 12 bits; for wider ones the corners and a fixed random sample.
std::vector<std::uint64_t> sampleInputs(int operandSize) {
    const std::uint64_t count = std::uint64_t{1} << operandSize;
    std::vector<std::uint64_t> inputs;
    if (operandSize <= 12) {
        for (std::uint64_t x = 0; x < count; ++x) {
            inputs.push_back(x);
        }
        return inputs;
    }
    const std::uint64_t half = count / 2;
    for (std::uint64_t corner :
         {std::uint64_t{0}, std::uint64_t{1}, half - 1, half, half + 1, count - 1, count - 2}) {
        inputs.push_back(corner);
    }
    for (int digit = 0; digit < operandSize / 4; ++digit) {
        inputs.push_back(std::uint64_t{15} << (4 * digit));
        inputs.push_back(std::uint64_t{8} << (4 * digit));
    }
    std::mt19937_64 random(operandSize);
    while (inputs.size() < 2048) {
        inputs.push_back(random() % count);
    }
    return inputs;
}

TEST_P(TemplateDesign, MultipliesForEveryCoefficientKindAndInputMode) {
    const MultiplierNetlist& d = netlist();
    const std::int64_t lowest = -(std::int64_t{1} << (d.operandSize - 1));
    const std::int64_t highest = -lowest - 1;
    const std::vector<std::int64_t> coefficients = {0,   1,  -1, lowest,      highest,   lowest + 1,
                                                    100, -5, 3,  highest / 3, lowest / 7};
    const std::vector<std::uint64_t> inputs = sampleInputs(d.operandSize);
    for (std::int64_t coefficient : coefficients) {
        for (bool signedInput : {true, false}) {
            int failures = 0;
            for (std::size_t first = 0; first < inputs.size() && failures < 3; first += 64) {
                std::vector<std::uint64_t> batch(
                    inputs.begin() + first, inputs.begin() + std::min(first + 64, inputs.size()));
                std::vector<std::uint64_t> ys = products(d, coefficient, signedInput, batch);
                for (std::size_t i = 0; i < batch.size() && failures < 3; ++i) {
                    std::uint64_t expected =
                        expectedProduct(d.operandSize, batch[i], coefficient, signedInput);
                    if (ys[i] != expected) {
                        ++failures;
                        ADD_FAILURE()
                            << "K=" << coefficient << (signedInput ? " S" : " U")
                            << " x=" << batch[i] << ": y=" << ys[i] << ", expected " << expected;
                    }
                }
            }
        }
    }
}

TEST_P(TemplateDesign, EveryPathFromXToYCrossesTheStageCountOfClockedRegisters) {
    const MultiplierNetlist& d = netlist();
    ASSERT_EQ(d.stages, GetParam().stages);
    ASSERT_EQ(d.clockNet >= 0, GetParam().stages > 0) << "clk port only in the pipelined style";
    // Fewest and most DFFs on a path from x to each net; nets x does not reach stay empty.
    std::vector<std::pair<int, int>> depth(d.netNames.size(), {-1, -1});
    for (int net : d.xNets) {
        depth[net] = {0, 0};
    }
    for (const Instance& instance : d.instances) {
        const bool dff = instance.cell == CellKind::kDff;
        std::pair<int, int> reached{-1, -1};
        for (const Pin& pin : instance.inputs) {
            if (dff && pin.name == "C") {
                EXPECT_EQ(pin.net, d.clockNet) << instance.name << " is not clocked by clk";
                continue;
            }
            EXPECT_NE(pin.net, d.clockNet) << instance.name << " uses clk as data";
            auto [fewest, most] = depth[pin.net];
            if (fewest < 0) {
                continue;
            }
            reached.first = reached.first < 0 ? fewest : std::min(reached.first, fewest);
            reached.second = std::max(reached.second, most);
        }
        if (reached.first >= 0 && dff) {
            ++reached.first;
            ++reached.second;
        }
        depth[instance.output.net] = reached;
    }
    for (std::size_t bit = 0; bit < d.yNets.size(); ++bit) {
        EXPECT_EQ(depth[d.yNets[bit]], std::make_pair(d.stages, d.stages)) << "y(" << bit << ")";
    }
}

TEST_P(TemplateDesign, OccupiesExactlyThePictureMarksWithinTheSliceFigure) {
    const MultiplierNetlist& d = netlist();
    const ReportBlock* block = findReportBlock(GetParam().name);
    ASSERT_NE(block, nullptr);
    std::set<std::pair<int, int>> marks;
    for (std::size_t row = 0; row < block->pictureRows.size(); ++row) {
        std::string_view text = block->pictureRows[row];
        for (int column = 1; column <= d.operandSize / 4; ++column) {
            if (std::size_t(5 + 2 * column) < text.size() && text[5 + 2 * column] == '*') {
                marks.insert({static_cast<int>(row) + 1, column});
            }
        }
    }
    std::map<device::SliceSite, std::map<CellKind, int>> slices;
    std::set<std::pair<int, int>> occupied;
    for (const Instance& instance : d.instances) {
        if (instance.cell == CellKind::kGnd) {
            EXPECT_FALSE(instance.site);
            continue;
        }
        ASSERT_TRUE(instance.site) << instance.name;
        const device::SliceSite& site = *instance.site;
        EXPECT_TRUE(site.slice == 0 || site.slice == 1) << instance.name;
        ++slices[site][instance.cell];
        occupied.insert({site.row, site.column});
    }
    for (const auto& [site, cells] : slices) {
        for (const auto& [cell, count] : cells) {
            EXPECT_LE(count, 2) << device::primitiveCell(cell).name << " in R" << site.row << "C"
                                << site.column << ".S" << site.slice;
        }
    }
    EXPECT_LE(static_cast<int>(slices.size()), GetParam().sliceFigure);
    EXPECT_EQ(occupied, marks);
}

// A carry runs from one bit to the next in its slice or from the slice right below it in
// the same slice column, and each bit's half-sum LUT drives its CARRY_MUX and CARRY_XOR
// from their own slice.
TEST_P(TemplateDesign, CarryChainsClimbOneSliceColumn) {
    const MultiplierNetlist& d = netlist();
    std::map<int, const Instance*> driver;
    for (const Instance& instance : d.instances) {
        driver[instance.output.net] = &instance;
    }
    int links = 0;
    for (const Instance& instance : d.instances) {
        if (instance.cell != CellKind::kCarryMux && instance.cell != CellKind::kCarryXor) {
            continue;
        }
        const device::SliceSite& to = *instance.site;
        for (const Pin& pin : instance.inputs) {
            const Instance* from = driver.at(pin.net);
            if (pin.name == "S" || pin.name == "LI") {
                EXPECT_EQ(from->cell, CellKind::kLut4) << instance.name;
                EXPECT_EQ(*from->site, to) << instance.name;
            }
            if (pin.name != "CI" || instance.cell != CellKind::kCarryMux ||
                from->cell != CellKind::kCarryMux) {
                continue;
            }
            ++links;
            const device::SliceSite& source = *from->site;
            EXPECT_TRUE(source == to ||
                        source == (device::SliceSite{to.row + 1, to.column, to.slice}))
                << instance.name << " takes its carry from " << from->name;
        }
    }
    EXPECT_GT(links, 0);
}

INSTANTIATE_TEST_SUITE_P(AllTemplates, TemplateDesign, testing::ValuesIn(kFigures),
                         [](const testing::TestParamInfo<TemplateFigures>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace coefgen::templategen
