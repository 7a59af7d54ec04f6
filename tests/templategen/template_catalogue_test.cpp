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

#include "generator/model_checks.h"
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

TEST_P(TemplateDesign, MultipliesForEveryCoefficientKindAndInputMode) {
    const MultiplierNetlist& d = netlist();
    const std::int64_t lowest = -(std::int64_t{1} << (d.operandSize - 1));
    const std::int64_t highest = -lowest - 1;
    const std::vector<std::int64_t> coefficients = {0,   1,  -1, lowest,      highest,   lowest + 1,
                                                    100, -5, 3,  highest / 3, lowest / 7};
    const std::vector<std::uint64_t> inputs = test::sampleInputs(d.operandSize);
    for (std::int64_t coefficient : coefficients) {
        for (bool signedInput : {true, false}) {
            EXPECT_TRUE(test::multiplies(d, {coefficient, signedInput}, inputs));
        }
    }
}

TEST_P(TemplateDesign, EveryPathFromXToYCrossesTheStageCountOfClockedRegisters) {
    ASSERT_EQ(netlist().stages, GetParam().stages);
    EXPECT_TRUE(test::crossesTheStageCount(netlist()));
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
    EXPECT_LE(test::slicesInUse(d), GetParam().sliceFigure);
    EXPECT_EQ(test::occupiedClbs(d), marks);
}

// Every cell placed, no slice overfull, every carry climbing one slice column, each bit's
// half-sum LUT in the slice of its carry cells.
TEST_P(TemplateDesign, KeepsTheSliceAndCarryRules) {
    EXPECT_TRUE(test::keepsTheSliceAndCarryRules(netlist()));
}

INSTANTIATE_TEST_SUITE_P(AllTemplates, TemplateDesign, testing::ValuesIn(kFigures),
                         [](const testing::TestParamInfo<TemplateFigures>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace coefgen::templategen
