#include "edncheck/simulate.h"

#include <bit>
#include <random>

namespace coefgen::edncheck {

Simulator::Simulator(const Netlist& netlist)
    : xNets_(netlist.xNets()), yNets_(netlist.yNets()), values_(netlist.design.nets.size(), 0) {
    for (int i : netlist.evaluationOrder) {
        const CellKind kind = netlist.kind(i);
        const auto& nets = netlist.pinNet[i];
        Operation operation{kind, nets.back(), {-1, -1, -1, -1}, netlist.lutInit[i], -1};
        for (std::size_t pin = 0; pin + 1 < nets.size(); ++pin) {
            operation.inputs[pin] = nets[pin];
        }
        if (kind == CellKind::kDff) {
            operation.registerIndex = static_cast<int>(registers_.size());
            registers_.push_back(0);
        }
        if (operation.output >= 0) {
            operations_.push_back(operation);
        } else if (kind == CellKind::kDff) {
            registers_.pop_back();
        }
    }
}

void Simulator::clearRegisters() {
    std::fill(registers_.begin(), registers_.end(), 0);
}

void Simulator::evaluateTransparent(std::span<const std::uint64_t> x, std::span<std::uint64_t> y) {
    evaluate(x, y, false);
}

void Simulator::clockCycle(std::span<const std::uint64_t> x, std::span<std::uint64_t> y) {
    evaluate(x, y, true);
    for (const Operation& operation : operations_) {
        if (operation.kind == CellKind::kDff) {
            registers_[operation.registerIndex] = values_[operation.inputs[0]];
        }
    }
}

namespace {

inline std::uint64_t select(std::uint64_t s, std::uint64_t one, std::uint64_t zero) {
    return (s & one) | (~s & zero);
}

// Reads bit a of INIT in every lane, a = I0 + 2 I1 + 4 I2 + 8 I3: a tree of multiplexers
// selecting by I0 first.
std::uint64_t lookUp(std::uint16_t init, std::uint64_t i0, std::uint64_t i1, std::uint64_t i2,
                     std::uint64_t i3) {
    std::uint64_t level[8];
    for (int k = 0; k < 8; ++k) {
        std::uint64_t zero = (init >> (2 * k)) & 1 ? ~0ULL : 0;
        std::uint64_t one = (init >> (2 * k + 1)) & 1 ? ~0ULL : 0;
        level[k] = select(i0, one, zero);
    }
    for (int k = 0; k < 4; ++k) {
        level[k] = select(i1, level[2 * k + 1], level[2 * k]);
    }
    for (int k = 0; k < 2; ++k) {
        level[k] = select(i2, level[2 * k + 1], level[2 * k]);
    }
    return select(i3, level[1], level[0]);
}

}  // namespace

void Simulator::evaluate(std::span<const std::uint64_t> x, std::span<std::uint64_t> y,
                         bool clocked) {
    for (std::size_t bit = 0; bit < xNets_.size(); ++bit) {
        if (xNets_[bit] >= 0) {
            values_[xNets_[bit]] = x[bit];
        }
    }
    auto in = [&](const Operation& operation, int k) { return values_[operation.inputs[k]]; };
    for (const Operation& operation : operations_) {
        std::uint64_t out = 0;
        switch (operation.kind) {
            case CellKind::kLut4:
                out = lookUp(operation.init, in(operation, 0), in(operation, 1), in(operation, 2),
                             in(operation, 3));
                break;
            case CellKind::kCarryMux:  // S DI CI
                out = select(in(operation, 0), in(operation, 2), in(operation, 1));
                break;
            case CellKind::kCarryXor:
                out = in(operation, 0) ^ in(operation, 1);
                break;
            case CellKind::kDff:
                out = clocked ? registers_[operation.registerIndex] : in(operation, 0);
                break;
            case CellKind::kGnd:
                out = 0;
                break;
            case CellKind::kVcc:
                out = ~0ULL;
                break;
        }
        values_[operation.output] = out;
    }
    for (std::size_t bit = 0; bit < yNets_.size(); ++bit) {
        y[bit] = yNets_[bit] >= 0 ? values_[yNets_[bit]] : 0;
    }
}

namespace {

long long readX(std::uint64_t raw, int width, bool signedInput) {
    long long value = static_cast<long long>(raw);
    if (signedInput && (raw >> (width - 1)) & 1) {
        value -= 1LL << width;
    }
    return value;
}

long long readY(std::uint64_t raw, int width) {
    long long value = static_cast<long long>(raw);
    if ((raw >> (width - 1)) & 1) {
        value -= 1LL << width;
    }
    return value;
}

std::uint64_t laneValue(std::span<const std::uint64_t> words, int lane) {
    std::uint64_t value = 0;
    for (std::size_t bit = 0; bit < words.size(); ++bit) {
        value |= ((words[bit] >> lane) & 1) << bit;
    }
    return value;
}

// The bit words of y = x * K for the 64 lanes of x.
void expectedProducts(std::span<const std::uint64_t> x, long long coefficient, bool signedInput,
                      std::span<std::uint64_t> expected) {
    int width = static_cast<int>(x.size());
    std::fill(expected.begin(), expected.end(), 0);
    for (int lane = 0; lane < 64; ++lane) {
        auto product =
            static_cast<std::uint64_t>(readX(laneValue(x, lane), width, signedInput) * coefficient);
        for (std::size_t bit = 0; bit < expected.size(); ++bit) {
            expected[bit] |= ((product >> bit) & 1) << lane;
        }
    }
}

// Counts the lanes where y and the expected words differ; remembers the first one.
struct Mismatches {
    long long count = 0;
    std::string first;

    void compare(std::span<const std::uint64_t> x, std::span<const std::uint64_t> y,
                 std::span<const std::uint64_t> expected, bool signedInput,
                 const std::string& when) {
        std::uint64_t differ = 0;
        for (std::size_t bit = 0; bit < y.size(); ++bit) {
            differ |= y[bit] ^ expected[bit];
        }
        if (differ == 0) {
            return;
        }
        count += std::popcount(differ);
        if (first.empty()) {
            int lane = std::countr_zero(differ);
            int width = static_cast<int>(y.size());
            first =
                "x = " +
                std::to_string(readX(laneValue(x, lane), static_cast<int>(x.size()), signedInput)) +
                when + " gives y = " + std::to_string(readY(laneValue(y, lane), width)) +
                ", expected " + std::to_string(readY(laneValue(expected, lane), width));
        }
    }
};

std::string modeText(bool signedInput) {
    return signedInput ? "S" : "U";
}

}  // namespace

Verdict proveFunction(const Netlist& netlist, long long coefficient, bool signedInput) {
    Simulator simulator(netlist);
    int width = simulator.inputWidth();
    std::vector<std::uint64_t> x(width), y(simulator.outputWidth()), expected(y.size());
    static const std::uint64_t lanePatterns[6] = {0xAAAAAAAAAAAAAAAAULL, 0xCCCCCCCCCCCCCCCCULL,
                                                  0xF0F0F0F0F0F0F0F0ULL, 0xFF00FF00FF00FF00ULL,
                                                  0xFFFF0000FFFF0000ULL, 0xFFFFFFFF00000000ULL};
    Mismatches mismatches;
    const std::uint64_t inputs = 1ULL << width;
    for (std::uint64_t base = 0; base < inputs; base += 64) {
        for (int bit = 0; bit < width; ++bit) {
            x[bit] = bit < 6 ? lanePatterns[bit] : ((base >> bit) & 1 ? ~0ULL : 0);
        }
        simulator.evaluateTransparent(x, y);
        expectedProducts(x, coefficient, signedInput, expected);
        mismatches.compare(x, y, expected, signedInput, "");
    }
    Verdict verdict;
    std::string claim =
        "y = x * " + std::to_string(coefficient) + " (input " + modeText(signedInput) + ")";
    if (mismatches.count > 0) {
        verdict.failures.push_back(claim + " fails for " + std::to_string(mismatches.count) +
                                   " of " + std::to_string(inputs) + " inputs; " +
                                   mismatches.first);
    } else {
        verdict.summary = claim + " for all " + std::to_string(inputs) + " inputs";
    }
    return verdict;
}

Verdict provePipeline(const Netlist& netlist, long long coefficient, bool signedInput,
                      std::uint64_t seed, int clocks) {
    Simulator simulator(netlist);
    simulator.clearRegisters();
    int width = simulator.inputWidth();
    int stages = netlist.identity.stageCount();
    std::mt19937_64 random(seed);
    std::vector<std::vector<std::uint64_t>> presented(stages + 1,
                                                      std::vector<std::uint64_t>(width));
    std::vector<std::uint64_t> y(simulator.outputWidth()), expected(y.size());
    Mismatches mismatches;
    for (int clock = 0; clock < clocks; ++clock) {
        auto& x = presented[clock % (stages + 1)];
        for (auto& word : x) {
            word = random();
        }
        simulator.clockCycle(x, y);
        if (clock >= stages) {
            const auto& earlier = presented[(clock - stages) % (stages + 1)];
            expectedProducts(earlier, coefficient, signedInput, expected);
            mismatches.compare(earlier, y, expected, signedInput,
                               " (presented " + std::to_string(stages) + " clocks before clock " +
                                   std::to_string(clock) + ")");
        }
    }
    Verdict verdict;
    long long checkedVectors = 64LL * (clocks > stages ? clocks - stages : 0);
    if (mismatches.count > 0) {
        verdict.failures.push_back("the pipeline fails for " + std::to_string(mismatches.count) +
                                   " of " + std::to_string(checkedVectors) + " clocked inputs; " +
                                   mismatches.first);
    } else {
        verdict.summary = "y shows x * " + std::to_string(coefficient) + " " +
                          std::to_string(stages) + " clocks later on 64 random streams of " +
                          std::to_string(clocks) + " clocks (seed " + std::to_string(seed) + ")";
    }
    return verdict;
}

}  // namespace coefgen::edncheck
