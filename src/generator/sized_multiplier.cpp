#include "generator/sized_multiplier.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "generator/placement_units.h"
#include "generator/signed_digits.h"
#include "generator/sized_netlist.h"

namespace coefgen::generator {

namespace {

ValueRange inputRange(int bits, bool signedInput) {
    if (signedInput) {
        return {-(std::int64_t{1} << (bits - 1)), (std::int64_t{1} << (bits - 1)) - 1};
    }
    return {0, (std::int64_t{1} << bits) - 1};
}

ValueRange times(const ValueRange& range, std::int64_t factor) {
    const std::int64_t a = range.low * factor;
    const std::int64_t b = range.high * factor;
    return {std::min(a, b), std::max(a, b)};
}

// The table form: x in digits, one table word per digit (the top digit signed for signed
// input), the words summed by a tree of adders.
class TableForm {
  public:
    // Digits of `digitBits` (the top one holds what is left), or, with `firstBits`, a
    // first digit of that many bits below them.
    TableForm(std::string_view designName, const SizedRequest& request, const PipelinePlan& plan,
              int digitBits, int firstBits = 0)
        : request_(request), netlist_(designName, request.inputBits, request.pipelined, plan) {
        for (int low = 0; low < request.inputBits;) {
            const int width = low == 0 && firstBits > 0 ? firstBits : digitBits;
            digitLow_.push_back(low);
            low = std::min(low + width, request.inputBits);
        }
        digitLow_.push_back(request.inputBits);
    }

    // Adders in a balanced tree (the depth of the K-independent multiplier), or in a
    // line from the least significant digit up: its chains start higher and so need fewer
    // bits, and each adds a table to a running sum of nets, into whose half sums a table
    // of up to three bits folds.
    Architecture build(bool balanced) && {
        std::vector<Word> tables;
        for (int digit = 0; digit < digits(); ++digit) {
            tables.push_back(table(digit));
        }
        Word product;
        if (balanced) {
            product = node(tables, 0, digits() - 1);
        } else {
            product = tables.front();
            for (int digit = 1; digit < digits(); ++digit) {
                product = sum(product, tables[digit], 0, digit);
            }
        }
        const int stage = netlist_.outputStage(product);
        return std::move(netlist_).finish(
            product, productBits(request_.inputBits, request_.coefficient, request_.signedInput),
            stage);
    }

  private:
    int digits() const { return static_cast<int>(digitLow_.size()) - 1; }
    int digitWidth(int digit) const { return digitLow_[digit + 1] - digitLow_[digit]; }
    bool signedDigit(int digit) const { return request_.signedInput && digit == digits() - 1; }

    // The values of digits first ... last of x, at their weights.
    ValueRange digitsRange(int first, int last) const {
        ValueRange range;
        for (int digit = first; digit <= last; ++digit) {
            const std::int64_t weight = std::int64_t{1} << digitLow_[digit];
            const std::int64_t patterns = std::int64_t{1} << digitWidth(digit);
            range.low += (signedDigit(digit) ? -patterns / 2 : 0) * weight;
            range.high += (signedDigit(digit) ? patterns / 2 - 1 : patterns - 1) * weight;
        }
        return range;
    }

    Word table(int digit) {
        const int width = digitWidth(digit);
        const int shift = digitLow_[digit];
        std::vector<int> inputs;
        for (int bit = 0; bit < width; ++bit) {
            inputs.push_back(shift + bit);
        }
        const ValueRange local = times(digitsRange(digit, digit), request_.coefficient);
        Word word;
        word.range = local;
        word.bits.assign(shift, Bit{});
        const int top = signBitOf({local.low >> shift, local.high >> shift});
        for (int productBit = 0; productBit <= top; ++productBit) {
            unsigned truth = 0;
            for (unsigned pattern = 0; pattern < (1u << width); ++pattern) {
                std::int64_t value = pattern;
                if (signedDigit(digit) && pattern >= (1u << (width - 1))) {
                    value -= std::int64_t{1} << width;
                }
                if (((value * request_.coefficient) >> productBit) & 1) {
                    truth |= 1u << pattern;
                }
            }
            word.bits.push_back(netlist_.tableBit(
                inputs, truth,
                "t" + std::to_string(digit + 1) + "_p" + std::to_string(productBit)));
        }
        return word;
    }

    Word sum(const Word& low, const Word& high, int first, int last) {
        // Every level registered: the tables too, before the first adder reads them.
        const int least = netlist_.registersEveryLevel() ? 1 : 0;
        const int stage = request_.pipelined ? std::max({low.stage, high.stage, least}) : 0;
        return netlist_.add(low, high, false, times(digitsRange(first, last), request_.coefficient),
                            stage,
                            "s" + std::to_string(first + 1) + "_" + std::to_string(last + 1));
    }

    // Digits first ... last as the K-independent multiplier sums them: the largest
    // power-of-two block of low digits, then the rest.
    Word node(const std::vector<Word>& tables, int first, int last) {
        if (first == last) {
            return tables[first];
        }
        int block = 1;
        while (block * 2 < last - first + 1) {
            block *= 2;
        }
        const Word low = node(tables, first, first + block - 1);
        const Word high = node(tables, first + block, last);
        return sum(low, high, first, last);
    }

    SizedRequest request_;
    std::vector<int> digitLow_;  // per digit its least significant bit of x, then the width
    SizedNetlist netlist_;
};

// The shift-and-add form: a running sum, from the lowest positive term, that adds or
// subtracts each other term x * 2^s in the order of s.
Architecture signedDigitForm(std::string_view designName, const SizedRequest& request,
                             const PipelinePlan& plan, const std::vector<SignedDigit>& digits) {
    SizedNetlist netlist(designName, request.inputBits, request.pipelined, plan);
    const ValueRange xRange = inputRange(request.inputBits, request.signedInput);
    auto term = [&](int shift) {
        Word word;
        word.bits.assign(shift, Bit{});
        for (int bit = 0; bit < request.inputBits; ++bit) {
            word.bits.push_back(netlist.x(bit));
        }
        if (!request.signedInput) {
            word.bits.push_back(Bit{});
        }
        word.range = times(xRange, std::int64_t{1} << shift);
        return word;
    };
    const auto start = std::find_if(digits.begin(), digits.end(),
                                    [](const SignedDigit& digit) { return !digit.negative; });
    Word product{{Bit{}}, {0, 0}, 0};
    std::int64_t factor = 0;
    if (start != digits.end()) {
        product = term(start->shift);
        factor = std::int64_t{1} << start->shift;
    }
    int adder = 0;
    for (auto digit = digits.begin(); digit != digits.end(); ++digit) {
        if (digit == start) {
            continue;
        }
        const std::int64_t weight = std::int64_t{1} << digit->shift;
        factor += digit->negative ? -weight : weight;
        const int stage = request.pipelined ? product.stage : 0;
        product = netlist.add(product, term(digit->shift), digit->negative, times(xRange, factor),
                              stage, "a" + std::to_string(++adder));
    }
    const int stage = netlist.outputStage(product);
    return std::move(netlist).finish(
        product, productBits(request.inputBits, request.coefficient, request.signedInput), stage);
}

// The variants of a form in the order of the choice.
std::vector<Architecture> ranked(std::vector<Architecture> candidates) {
    std::stable_sort(
        candidates.begin(), candidates.end(), [](const Architecture& a, const Architecture& b) {
            const SizedCost costA = costOf(a);
            const SizedCost costB = costOf(b);
            return costA != costB ? costA < costB : a.netlist.stages < b.netlist.stages;
        });
    return candidates;
}

std::vector<Architecture> variantsOf(std::string_view designName, const SizedRequest& request,
                                     SizedForm form, const PipelinePlan& plan) {
    std::vector<Architecture> variants;
    if (form == SizedForm::kTables) {
        variants.push_back(TableForm(designName, request, plan, kDigitBits).build(true));
        variants.push_back(TableForm(designName, request, plan, kDigitBits).build(false));
        // Three-bit tables fold into the adder bits that add them to the running sum, one
        // input each; a first digit of one bit is wires alone.
        variants.push_back(TableForm(designName, request, plan, 3, 1).build(false));
        variants.push_back(TableForm(designName, request, plan, 3).build(false));
    } else {
        variants.push_back(
            signedDigitForm(designName, request, plan, nonAdjacentForm(request.coefficient)));
        variants.push_back(
            signedDigitForm(designName, request, plan, twosComplementDigits(request.coefficient)));
    }
    return variants;
}

void checkRequest(const SizedRequest& request) {
    if (request.inputBits < kLeastInputBits || request.inputBits > kMostInputBits) {
        throw std::invalid_argument("no multiplier has an input of " +
                                    std::to_string(request.inputBits) + " bits");
    }
    const std::int64_t lowest = -(std::int64_t{1} << (kMostCoefficientBits - 1));
    if (request.coefficient < lowest || request.coefficient > -lowest - 1) {
        throw std::invalid_argument("the coefficient " + std::to_string(request.coefficient) +
                                    " needs more than " + std::to_string(kMostCoefficientBits) +
                                    " bits");
    }
}

}  // namespace

int productBits(int inputBits, std::int64_t coefficient, bool signedInput) {
    return signBitOf(times(inputRange(inputBits, signedInput), coefficient)) + 1;
}

SizedCost costOf(const Architecture& architecture) {
    SizedCost cost;
    for (const Instance& instance : architecture.netlist.instances) {
        cost.luts += instance.cell == CellKind::kLut4 ? 1 : 0;
    }
    cost.slices = readPlacementUnits(architecture.netlist, architecture.groups).fewestSlices();
    return cost;
}

Architecture buildSizedForm(std::string_view designName, const SizedRequest& request,
                            SizedForm form) {
    checkRequest(request);
    return std::move(ranked(variantsOf(designName, request, form, {})).front());
}

std::vector<Architecture> sizedCandidates(std::string_view designName, const SizedRequest& request,
                                          const PipelinePlan& plan) {
    checkRequest(request);
    std::vector<Architecture> all = variantsOf(designName, request, SizedForm::kTables, plan);
    for (Architecture& variant : variantsOf(designName, request, SizedForm::kSignedDigits, plan)) {
        all.push_back(std::move(variant));
    }
    return ranked(std::move(all));
}

}  // namespace coefgen::generator
