#include "edncheck/carry_rules.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string_view>

#include "device/site.h"
#include "edncheck/wording.h"

namespace coefgen::edncheck {

namespace {

// The index of an input in the cell's pin list, read from the shared cell table.
constexpr int inputIndex(CellKind kind, std::string_view pin) {
    const auto inputs = device::primitiveCell(kind).inputs;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        if (inputs[i] == pin) {
            return static_cast<int>(i);
        }
    }
    throw std::logic_error("no such input");
}

constexpr int kMuxSelect = inputIndex(CellKind::kCarryMux, "S");
constexpr int kMuxCarryIn = inputIndex(CellKind::kCarryMux, "CI");
constexpr int kXorLocal = inputIndex(CellKind::kCarryXor, "LI");
constexpr int kXorCarryIn = inputIndex(CellKind::kCarryXor, "CI");

class CarryRules {
  public:
    explicit CarryRules(const Netlist& netlist)
        : netlist_(netlist),
          design_(netlist.design),
          firstBitOfConstantSum_(firstBitsOfConstantSums(netlist)) {
        for (std::size_t i = 0; i < design_.instances.size(); ++i) {
            if (is(static_cast<int>(i), CellKind::kCarryMux)) {
                muxes_.push_back(static_cast<int>(i));
                const int carryNet = netlist.pinNet[i][kMuxCarryIn];
                if (carryNet >= 0) {
                    CarryLoads& bits = bitsOnCarry_[carryNet];
                    bits.first = bits.first < 0 ? static_cast<int>(i) : bits.first;
                    bits.anyUnplaced = bits.anyUnplaced || !netlist.sites[i];
                    if (netlist.sites[i]) {
                        bits.sites.insert(*netlist.sites[i]);
                    }
                }
                int from = netlist.driverOf(static_cast<int>(i), kMuxCarryIn);
                if (from >= 0 && is(from, CellKind::kCarryMux)) {
                    carryFrom_[static_cast<int>(i)] = from;
                    carryLoads_[from].push_back(static_cast<int>(i));
                }
            }
        }
    }

    std::vector<std::vector<int>> chains() const {
        std::vector<std::vector<int>> found;
        for (int mux : muxes_) {
            if (carryFrom_.count(mux) != 0) {
                continue;
            }
            std::vector<int> chain = {mux};
            std::set<int> inChain = {mux};
            for (auto next = carryLoads_.find(mux); next != carryLoads_.end();
                 next = carryLoads_.find(chain.back())) {
                const int up = next->second.front();
                if (!inChain.insert(up).second) {
                    break;  // a loop, reported elsewhere
                }
                chain.push_back(up);
            }
            found.push_back(std::move(chain));
        }
        return found;
    }

    std::vector<std::string> run() {
        checkSlicePairs();
        for (int mux : muxes_) {
            checkClimb(mux);
            checkHalfSum(mux, kMuxSelect);
        }
        for (const auto& [from, loads] : carryLoads_) {
            if (loads.size() > 1) {
                failAt(from, "drives the CI of " + std::to_string(loads.size()) + " CARRY_MUX (" +
                                 names(loads) +
                                 "): a carry goes on to one bit only, it never forks");
            }
        }
        for (std::size_t i = 0; i < design_.instances.size(); ++i) {
            if (is(static_cast<int>(i), CellKind::kCarryXor)) {
                checkXor(static_cast<int>(i));
                checkHalfSum(static_cast<int>(i), kXorLocal);
            }
        }
        return failures_.lines();
    }

  private:
    bool is(int instance, CellKind kind) const { return design_.instances[instance].kind == kind; }

    const std::optional<SliceSite>& site(int instance) const { return netlist_.sites[instance]; }

    int netOf(int instance, int pin) const { return netlist_.pinNet[instance][pin]; }

    std::string where(int instance) const {
        const Instance& cell = design_.instances[instance];
        std::string text = std::string(pinoutOf(cell.kind).name) + " " + cell.name;
        return site(instance) ? text + " at " + device::placeText(*site(instance)) : text;
    }

    std::string names(const std::vector<int>& instances) const {
        std::string text;
        for (int instance : instances) {
            text += (text.empty() ? "" : ", ") + design_.instances[instance].name;
        }
        return text;
    }

    void failAt(int instance, const std::string& rule,
                SourceLocation kind = SourceLocation::current()) {
        failures_.add(where(instance) + " " + rule, kind);
    }

    // The lower bit of a slice takes its carry from outside it; the upper one from the lower.
    bool isUpperBit(int mux) const {
        auto from = carryFrom_.find(mux);
        return from != carryFrom_.end() && site(from->second) && site(mux) &&
               *site(from->second) == *site(mux);
    }

    // A bit whose carry comes from a CARRY_MUX without a readable place: which bit of its
    // slice it is stays open.
    bool carryFromUnplaced(int mux) const {
        auto from = carryFrom_.find(mux);
        return from != carryFrom_.end() && !site(from->second);
    }

    void checkSlicePairs() {
        std::map<SliceSite, std::vector<int>> bySlice;
        for (int mux : muxes_) {
            if (site(mux)) {
                bySlice[*site(mux)].push_back(mux);
            }
        }
        for (const auto& [slice, held] : bySlice) {
            if (held.size() != 2) {
                continue;  // more than two is an overfull slice, reported on its own
            }
            auto linked = [&](int lower, int upper) {
                auto from = carryFrom_.find(upper);
                return from != carryFrom_.end() && from->second == lower;
            };
            if (!linked(held[0], held[1]) && !linked(held[1], held[0])) {
                failAt(held[0], "shares its slice with CARRY_MUX " +
                                    design_.instances[held[1]].name +
                                    ", which is not the next bit of its chain: the two "
                                    "CARRY_MUX of a slice are consecutive bits of one chain");
            }
        }
    }

    void checkClimb(int mux) {
        auto found = carryFrom_.find(mux);
        if (found == carryFrom_.end() || !site(mux) || !site(found->second)) {
            return;  // a chain's first bit takes its carry from anywhere
        }
        const int from = found->second;
        const SliceSite& to = *site(mux);
        const SliceSite& source = *site(from);
        if (source == to) {
            return;
        }
        const std::string start = "takes its carry from " + where(from);
        if (source.column != to.column) {
            failAt(mux, start + ", in another column: carry never moves sideways");
        } else if (source.row < to.row) {
            failAt(mux, start +
                            ", above it: a chain climbs from its lowest bit at the bottom, "
                            "it never runs down");
        } else if (source.slice != to.slice) {
            failAt(mux, start +
                            ", in the other slice: carry never moves between slice 0 and "
                            "slice 1");
        } else if (source.row != to.row + 1) {
            failAt(mux, start +
                            ", not the CLB directly below: a chain fills adjacent slices "
                            "of one slice column");
        } else if (!isUpperBit(from) && !carryFromUnplaced(from)) {
            failAt(mux, start +
                            ", the lower bit of its slice: carry leaves a slice from its "
                            "upper bit only");
        }
    }

    void checkXor(int xorCell) {
        if (!site(xorCell)) {
            return;
        }
        const int carryNet = netOf(xorCell, kXorCarryIn);
        if (isConstantNet(netlist_, carryNet)) {
            const int bit = firstBitOfConstantSum_[xorCell];
            if (bit >= 0 && site(bit) && *site(bit) != *site(xorCell)) {
                failOutsideItsBit(xorCell, bit);
            }
            return;
        }
        const auto bits = bitsOnCarry_.find(carryNet);
        if (bits != bitsOnCarry_.end()) {
            const CarryLoads& bit = bits->second;
            if (!bit.anyUnplaced && bit.sites.count(*site(xorCell)) == 0) {
                failOutsideItsBit(xorCell, bit.first);
            }
            return;
        }
        const int last = netlist_.driver[carryNet];
        if (last < 0 || !is(last, CellKind::kCarryMux) || !site(last)) {
            return;
        }
        SliceSite above = *site(last);
        --above.row;
        if (*site(xorCell) != *site(last) && *site(xorCell) != above) {
            failAt(xorCell, "takes the carry of " + where(last) +
                                ", the last bit of its chain, but sits neither in that slice "
                                "nor in the slice directly above it");
        }
    }

    void failOutsideItsBit(int xorCell, int mux, SourceLocation kind = SourceLocation::current()) {
        failAt(xorCell,
               "is outside the slice of its bit's " + where(mux) +
                   ": a sum bit sits in the slice of its carry",
               kind);
    }

    // S of a CARRY_MUX and LI of a CARRY_XOR come from the bit's half-sum LUT4 beside them.
    void checkHalfSum(int instance, int pin) {
        if (!site(instance)) {
            return;
        }
        const int from = netlist_.driverOf(instance, pin);
        const std::string start =
            "takes " + std::string(pinoutOf(design_.instances[instance].kind).pins[pin].name) +
            " from ";
        if (from < 0 || !is(from, CellKind::kLut4)) {
            failAt(instance, start + (from < 0 ? std::string("no instance") : where(from)) +
                                 ": it comes from the bit's half-sum LUT4 in its slice");
        } else if (site(from) && *site(from) != *site(instance)) {
            failAt(instance, start + where(from) +
                                 ", outside its slice: it comes from the bit's half-sum LUT4 "
                                 "in its slice");
        }
    }

    const Netlist& netlist_;
    const Design& design_;
    std::vector<int> muxes_;
    std::map<int, int> carryFrom_;                // CARRY_MUX -> the CARRY_MUX on its CI
    std::map<int, std::vector<int>> carryLoads_;  // CARRY_MUX -> those its O carries into
    // The CARRY_MUX whose CI a net is, as a CARRY_XOR on the same carry looks for them.
    struct CarryLoads {
        int first = -1;  // in the netlist's order
        bool anyUnplaced = false;
        std::set<SliceSite> sites;
    };
    std::map<int, CarryLoads> bitsOnCarry_;  // by net, constants' too
    std::vector<int> firstBitOfConstantSum_;
    FailureLines failures_;
};

}  // namespace

std::vector<std::string> carryRuleFailures(const Netlist& netlist) {
    return CarryRules(netlist).run();
}

std::vector<std::vector<int>> carryChains(const Netlist& netlist) {
    return CarryRules(netlist).chains();
}

bool isConstantNet(const Netlist& netlist, int net) {
    const int from = net < 0 ? -1 : netlist.driver[net];
    return from >= 0 &&
           (netlist.kind(from) == CellKind::kGnd || netlist.kind(from) == CellKind::kVcc);
}

std::vector<int> firstBitsOfConstantSums(const Netlist& netlist) {
    const std::size_t count = netlist.design.instances.size();
    std::map<int, int> firstBitOnSelect;  // S net -> a chain's first CARRY_MUX on it
    for (std::size_t i = 0; i < count; ++i) {
        const int mux = static_cast<int>(i);
        if (netlist.kind(mux) != CellKind::kCarryMux) {
            continue;
        }
        const int from = netlist.driverOf(mux, kMuxCarryIn);
        if (from < 0 || netlist.kind(from) != CellKind::kCarryMux) {
            firstBitOnSelect.try_emplace(netlist.pinNet[i][kMuxSelect], mux);
        }
    }
    std::vector<int> firstBits(count, -1);
    for (std::size_t i = 0; i < count; ++i) {
        if (netlist.kind(static_cast<int>(i)) == CellKind::kCarryXor &&
            isConstantNet(netlist, netlist.pinNet[i][kXorCarryIn])) {
            const auto found = firstBitOnSelect.find(netlist.pinNet[i][kXorLocal]);
            firstBits[i] = found == firstBitOnSelect.end() ? -1 : found->second;
        }
    }
    return firstBits;
}

}  // namespace coefgen::edncheck
