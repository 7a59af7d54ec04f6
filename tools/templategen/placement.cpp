#include "templategen/placement.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>

#include "templategen/route_spans.h"

namespace coefgen::templategen {

namespace {

// splitmix64: the same sequence on every platform and library, so that the templates
// come out the same byte for byte wherever they are generated.
class Random {
  public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    int below(int bound) { return static_cast<int>(next() % static_cast<std::uint64_t>(bound)); }

  private:
    std::uint64_t state_;
};

// Costs, in CLBs of span: a net that feeds an adder bit's operand counts twice, the
// largest span of all nets kLargestWeight times more. A broken rule of the picture (an
// empty marked CLB, a slice over the figure) costs little early in the search, so that
// it can pass through such layouts, and more than any route at its end.
constexpr int kOperandWeight = 2;
constexpr int kLargestWeight = 60;
constexpr int kRuleWeightEarly = 2;
constexpr int kRuleWeightLate = 32;
constexpr int kRuleWeight = 100000;
// The search starts from the best chain layouts in turn; more starts or moves than these
// change the figures by a CLB or two at most.
constexpr std::size_t kRestarts = 3;
constexpr int kMovesPerUnit = 2500;
constexpr int kStartThreshold = 3;

class Placer {
  public:
    Placer(MultiplierNetlist& netlist, const PlacementGroups& groups, const PictureMarks& marks)
        : netlist_(netlist), budget_(marks.sliceBudget) {
        readGrid(marks);
        readUnits(groups);
        readNets();
    }

    void run() {
        int fewestSlices = static_cast<int>(looseUnits_.size() + 1) / 2;
        for (std::size_t chain = 0; chain < chainUnits_.size(); ++chain) {
            fewestSlices += chainSlices(static_cast<int>(chain));
        }
        if (fewestSlices > budget_) {
            throw std::runtime_error("the design needs " + std::to_string(fewestSlices) +
                                     " slices, the figure allows " + std::to_string(budget_));
        }
        const auto layouts = rankedChainLayouts(kRestarts);
        for (std::size_t restart = 0; restart < layouts.size(); ++restart) {
            Random random(0xC0EF6E7ULL + restart);
            startLayout(layouts[restart]);
            keepIfBest();
            anneal(random);
        }
        if (bestSlots_.empty()) {
            throw std::runtime_error("no layout occupies every marked CLB within " +
                                     std::to_string(budget_) + " slices");
        }
        unitSlot_ = bestSlots_;
        chainPlace_ = bestChains_;
        recount();
        for (std::size_t unit = 0; unit < units_.size(); ++unit) {
            const device::SliceSite& site = sites_[unitSlot_[unit] / 2].site;
            for (int instance : units_[unit]) {
                netlist_.instances.at(instance).site = site;
            }
        }
        for (const Instance& instance : netlist_.instances) {
            if (device::primitiveCell(instance.cell).occupiesSite && !instance.site) {
                throw std::runtime_error("instance without a site: " + instance.name);
            }
        }
    }

  private:
    struct SiteInfo {
        device::SliceSite site;
        int clb = 0;
    };
    struct ChainPlace {
        int column = 0;  // grid column, from 1
        int slice = 0;
        int bottom = 0;  // row of the slice that holds bits 0 and 1
    };
    struct Net {
        int driver = -1;         // unit
        std::vector<int> loads;  // units, each once
        int weight = 1;
    };

    void readGrid(const PictureMarks& marks) {
        for (std::size_t column = 0; column < marks.markedRows.size(); ++column) {
            for (int row : marks.markedRows[column]) {
                maxRow_ = std::max(maxRow_, row);
            }
        }
        columns_ = static_cast<int>(marks.markedRows.size());
        siteIndex_.assign(static_cast<std::size_t>((maxRow_ + 1) * (columns_ + 1) * 2), -1);
        int clbs = 0;
        for (int row = 1; row <= maxRow_; ++row) {
            for (int column = 1; column <= columns_; ++column) {
                const auto& rows = marks.markedRows[column - 1];
                if (std::find(rows.begin(), rows.end(), row) == rows.end()) {
                    continue;
                }
                for (int slice = 0; slice < 2; ++slice) {
                    siteIndex_[key(row, column, slice)] = static_cast<int>(sites_.size());
                    sites_.push_back({{row, column, slice}, clbs});
                }
                ++clbs;
            }
        }
        clbCount_ = clbs;
    }

    std::size_t key(int row, int column, int slice) const {
        return static_cast<std::size_t>((row * (columns_ + 1) + column) * 2 + slice);
    }

    int siteAt(int row, int column, int slice) const {
        if (row < 1 || row > maxRow_ || column < 1 || column > columns_) {
            return -1;
        }
        return siteIndex_[key(row, column, slice)];
    }

    void readUnits(const PlacementGroups& groups) {
        for (const auto& chain : groups.chains) {
            std::vector<int> bits;
            for (const SliceHalf& bit : chain) {
                bits.push_back(addUnit(bit));
            }
            chainUnits_.push_back(std::move(bits));
        }
        for (const SliceHalf& half : groups.loose) {
            looseUnits_.push_back(addUnit(half));
        }
        chainPlace_.resize(chainUnits_.size());
        for (std::size_t chain = 0; chain < chainUnits_.size(); ++chain) {
            chainCandidates_.push_back(placesFor(chainSlices(static_cast<int>(chain))));
            if (chainCandidates_.back().empty()) {
                throw std::runtime_error("a carry chain is longer than any slice column");
            }
        }
    }

    int addUnit(const SliceHalf& instances) {
        units_.push_back(instances);
        return static_cast<int>(units_.size()) - 1;
    }

    int chainSlices(int chain) const {
        return (static_cast<int>(chainUnits_[chain].size()) + 1) / 2;
    }

    // Every slice column position where `slices` marked CLBs stand one above the other.
    std::vector<ChainPlace> placesFor(int slices) const {
        std::vector<ChainPlace> places;
        for (int column = 1; column <= columns_; ++column) {
            for (int slice = 0; slice < 2; ++slice) {
                for (int bottom = maxRow_; bottom >= slices; --bottom) {
                    bool marked = true;
                    for (int k = 0; k < slices && marked; ++k) {
                        marked = siteAt(bottom - k, column, slice) >= 0;
                    }
                    if (marked) {
                        places.push_back({column, slice, bottom});
                    }
                }
            }
        }
        return places;
    }

    void readNets() {
        std::vector<int> unitOf(netlist_.instances.size(), -1);
        for (std::size_t unit = 0; unit < units_.size(); ++unit) {
            for (int instance : units_[unit]) {
                unitOf.at(instance) = static_cast<int>(unit);
            }
        }
        nets_.assign(netlist_.netNames.size(), {});
        for (std::size_t i = 0; i < netlist_.instances.size(); ++i) {
            const Instance& instance = netlist_.instances[i];
            if (unitOf[i] < 0 && device::primitiveCell(instance.cell).occupiesSite) {
                throw std::logic_error("instance in no placement group: " + instance.name);
            }
            if (unitOf[i] >= 0) {
                nets_[instance.output.net].driver = unitOf[i];
            }
        }
        for (std::size_t i = 0; i < netlist_.instances.size(); ++i) {
            const Instance& instance = netlist_.instances[i];
            for (const Pin& pin : instance.inputs) {
                Net& net = nets_[pin.net];
                if (unitOf[i] < 0 || net.driver < 0 || !isGeneralInput(instance, pin)) {
                    continue;
                }
                if (std::find(net.loads.begin(), net.loads.end(), unitOf[i]) == net.loads.end()) {
                    net.loads.push_back(unitOf[i]);
                }
                const bool halfSumOperand =
                    instance.cell == CellKind::kLut4 && !instance.initIsPlaceholder;
                if (halfSumOperand) {
                    net.weight = kOperandWeight;
                }
            }
        }
        unitNets_.assign(units_.size(), {});
        for (std::size_t n = 0; n < nets_.size(); ++n) {
            if (nets_[n].driver < 0 || nets_[n].loads.empty()) {
                continue;
            }
            measured_.push_back(static_cast<int>(n));
            auto touch = [&](int unit) {
                auto& list = unitNets_[unit];
                if (list.empty() || list.back() != static_cast<int>(n)) {
                    list.push_back(static_cast<int>(n));
                }
            };
            touch(nets_[n].driver);
            for (int load : nets_[n].loads) {
                touch(load);
            }
        }
    }

    // The nets between chain bits alone (one adder's sum bits into the next adder) have
    // spans that only the chains' places decide: the layouts of all chains, the best first
    // by those spans, at most `count` of them.
    std::vector<std::vector<ChainPlace>> rankedChainLayouts(std::size_t count) {
        std::vector<int> chainOf(units_.size(), -1);
        std::vector<int> bitOf(units_.size(), -1);
        for (std::size_t chain = 0; chain < chainUnits_.size(); ++chain) {
            for (std::size_t bit = 0; bit < chainUnits_[chain].size(); ++bit) {
                chainOf[chainUnits_[chain][bit]] = static_cast<int>(chain);
                bitOf[chainUnits_[chain][bit]] = static_cast<int>(bit);
            }
        }
        std::vector<int> between;
        for (int net : measured_) {
            bool chained = chainOf[nets_[net].driver] >= 0;
            for (int load : nets_[net].loads) {
                chained = chained && chainOf[load] >= 0;
            }
            if (chained) {
                between.push_back(net);
            }
        }
        auto siteOf = [&](const std::vector<ChainPlace>& layout, int unit) {
            const ChainPlace& place = layout[chainOf[unit]];
            return device::SliceSite{place.bottom - bitOf[unit] / 2, place.column, place.slice};
        };
        auto layoutCost = [&](const std::vector<ChainPlace>& layout) {
            long long total = 0;
            int largest = 0;
            for (int net : between) {
                const device::SliceSite from = siteOf(layout, nets_[net].driver);
                int span = 0;
                for (int load : nets_[net].loads) {
                    span = std::max(span, device::clbDistance(from, siteOf(layout, load)));
                }
                total += static_cast<long long>(nets_[net].weight) * span;
                largest = std::max(largest, span);
            }
            return total + static_cast<long long>(kLargestWeight) * largest;
        };
        std::vector<int> order(chainUnits_.size());
        for (std::size_t k = 0; k < order.size(); ++k) {
            order[k] = static_cast<int>(k);
        }
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return chainSlices(a) > chainSlices(b); });
        std::vector<std::pair<long long, std::vector<ChainPlace>>> best;
        std::vector<ChainPlace> layout(chainUnits_.size());
        chainOwner_.assign(sites_.size(), -1);
        auto search = [&](auto& self, std::size_t depth) -> void {
            if (depth == order.size()) {
                const long long value = layoutCost(layout);
                auto at = std::upper_bound(
                    best.begin(), best.end(), value,
                    [](long long v, const auto& entry) { return v < entry.first; });
                if (static_cast<std::size_t>(at - best.begin()) < count) {
                    best.insert(at, {value, layout});
                    if (best.size() > count) {
                        best.pop_back();
                    }
                }
                return;
            }
            const int chain = order[depth];
            for (const ChainPlace& place : chainCandidates_[chain]) {
                if (!chainFits(chain, place)) {
                    continue;
                }
                layout[chain] = place;
                setChainOwner(chain, place, chain);
                self(self, depth + 1);
                setChainOwner(chain, place, -1);
            }
        };
        search(search, 0);
        if (best.empty()) {
            throw std::runtime_error("the carry chains do not fit the picture's columns");
        }
        std::vector<std::vector<ChainPlace>> layouts;
        for (auto& entry : best) {
            layouts.push_back(std::move(entry.second));
        }
        return layouts;
    }

    // A first layout that keeps every rule: the chains where `layout` puts them, one loose
    // bit in every CLB that no chain reached, then the loose bits in pairs.
    void startLayout(const std::vector<ChainPlace>& layout) {
        unitSlot_.assign(units_.size(), -1);
        chainOwner_.assign(sites_.size(), -1);
        for (std::size_t chain = 0; chain < layout.size(); ++chain) {
            putChain(static_cast<int>(chain), layout[chain]);
        }
        std::vector<int> slotUnit(sites_.size() * 2, -1);
        for (std::size_t unit = 0; unit < units_.size(); ++unit) {
            if (unitSlot_[unit] >= 0) {
                slotUnit[unitSlot_[unit]] = static_cast<int>(unit);
            }
        }
        std::vector<bool> clbTaken(clbCount_, false);
        for (std::size_t site = 0; site < sites_.size(); ++site) {
            if (chainOwner_[site] >= 0) {
                clbTaken[sites_[site].clb] = true;
            }
        }
        std::size_t next = 0;
        auto putLoose = [&](int slot) {
            if (next >= looseUnits_.size()) {
                return false;
            }
            unitSlot_[looseUnits_[next]] = slot;
            slotUnit[slot] = looseUnits_[next++];
            return true;
        };
        for (std::size_t site = 0; site < sites_.size(); ++site) {
            if (chainOwner_[site] < 0 && !clbTaken[sites_[site].clb]) {
                if (!putLoose(static_cast<int>(site) * 2)) {
                    throw std::runtime_error("too few slices to occupy every marked CLB");
                }
                clbTaken[sites_[site].clb] = true;
            }
        }
        for (std::size_t site = 0; site < sites_.size(); ++site) {
            if (slotUnit[site * 2] >= 0 && slotUnit[site * 2 + 1] < 0 && chainOwner_[site] < 0) {
                putLoose(static_cast<int>(site) * 2 + 1);
            }
        }
        for (std::size_t site = 0; site < sites_.size(); ++site) {
            if (slotUnit[site * 2] < 0 && chainOwner_[site] < 0) {
                putLoose(static_cast<int>(site) * 2);
                putLoose(static_cast<int>(site) * 2 + 1);
            }
        }
        if (next != looseUnits_.size()) {
            throw std::runtime_error("more slices than the marked CLBs hold");
        }
        recount();
    }

    bool chainFits(int chain, const ChainPlace& place) const {
        for (int k = 0; k < chainSlices(chain); ++k) {
            int owner = chainOwner_[siteAt(place.bottom - k, place.column, place.slice)];
            if (owner >= 0 && owner != chain) {
                return false;
            }
        }
        return true;
    }

    int chainSite(const ChainPlace& place, int bit) const {
        return siteAt(place.bottom - bit / 2, place.column, place.slice);
    }

    void putChain(int chain, const ChainPlace& place) {
        chainPlace_[chain] = place;
        const auto& bits = chainUnits_[chain];
        for (std::size_t bit = 0; bit < bits.size(); ++bit) {
            const int site = chainSite(place, static_cast<int>(bit));
            chainOwner_[site] = chain;
            unitSlot_[bits[bit]] = site * 2 + static_cast<int>(bit % 2);
        }
        if (bits.size() % 2 == 1) {
            chainOwner_[chainSite(place, static_cast<int>(bits.size()))] = chain;
        }
    }

    // Rebuilds every count from the units' slots.
    void recount() {
        slotUnit_.assign(sites_.size() * 2, -1);
        siteUnits_.assign(sites_.size(), 0);
        clbUnits_.assign(clbCount_, 0);
        chainOwner_.assign(sites_.size(), -1);
        for (std::size_t chain = 0; chain < chainUnits_.size(); ++chain) {
            putChain(static_cast<int>(chain), chainPlace_[chain]);
        }
        usedSlices_ = 0;
        emptyClbs_ = clbCount_;
        for (std::size_t unit = 0; unit < units_.size(); ++unit) {
            occupy(static_cast<int>(unit), unitSlot_[unit]);
        }
        netSpan_.assign(nets_.size(), 0);
        spanCount_.assign(static_cast<std::size_t>(maxRow_ + columns_ + 1), 0);
        weightedSpans_ = 0;
        for (int net : measured_) {
            netSpan_[net] = spanOf(net);
            weightedSpans_ += static_cast<long long>(nets_[net].weight) * netSpan_[net];
            ++spanCount_[netSpan_[net]];
        }
    }

    void occupy(int unit, int slot) {
        unitSlot_[unit] = slot;
        slotUnit_[slot] = unit;
        const int site = slot / 2;
        if (siteUnits_[site]++ == 0) {
            ++usedSlices_;
        }
        if (clbUnits_[sites_[site].clb]++ == 0) {
            --emptyClbs_;
        }
    }

    void vacate(int unit) {
        const int slot = unitSlot_[unit];
        slotUnit_[slot] = -1;
        const int site = slot / 2;
        if (--siteUnits_[site] == 0) {
            --usedSlices_;
        }
        if (--clbUnits_[sites_[site].clb] == 0) {
            ++emptyClbs_;
        }
    }

    int spanOf(int net) const {
        const device::SliceSite& from = sites_[unitSlot_[nets_[net].driver] / 2].site;
        int span = 0;
        for (int load : nets_[net].loads) {
            span = std::max(span, device::clbDistance(from, sites_[unitSlot_[load] / 2].site));
        }
        return span;
    }

    int largestSpan() const {
        for (int span = static_cast<int>(spanCount_.size()) - 1; span > 0; --span) {
            if (spanCount_[span] > 0) {
                return span;
            }
        }
        return 0;
    }

    long long routeCost() const {
        return weightedSpans_ + static_cast<long long>(kLargestWeight) * largestSpan();
    }

    int brokenRules() const { return emptyClbs_ + std::max(0, usedSlices_ - budget_); }

    // Remembers the layout when it keeps every rule and routes shorter than any before.
    void keepIfBest() {
        if (brokenRules() == 0 && (bestSlots_.empty() || routeCost() < bestCost_)) {
            bestCost_ = routeCost();
            bestSlots_ = unitSlot_;
            bestChains_ = chainPlace_;
        }
    }

    // Moves units to new slots (every unit out first, then every one in) and brings the
    // spans of their nets up to date.
    void apply(const std::vector<std::pair<int, int>>& moves) {
        for (const auto& [unit, slot] : moves) {
            (void)slot;
            vacate(unit);
        }
        for (const auto& [unit, slot] : moves) {
            occupy(unit, slot);
        }
        touched_.clear();
        for (const auto& [unit, slot] : moves) {
            (void)slot;
            for (int net : unitNets_[unit]) {
                touched_.push_back(net);
            }
        }
        std::sort(touched_.begin(), touched_.end());
        touched_.erase(std::unique(touched_.begin(), touched_.end()), touched_.end());
        for (int net : touched_) {
            const int span = spanOf(net);
            weightedSpans_ += static_cast<long long>(nets_[net].weight) * (span - netSpan_[net]);
            --spanCount_[netSpan_[net]];
            ++spanCount_[span];
            netSpan_[net] = span;
        }
    }

    // One loose bit to another slot (a swap when that slot holds a loose bit), most often
    // one near it.
    bool proposeSwap(Random& random, std::vector<std::pair<int, int>>& moves) {
        const int unit = looseUnits_[random.below(static_cast<int>(looseUnits_.size()))];
        const int from = unitSlot_[unit];
        int target = -1;
        if (random.below(2) == 0) {
            target = random.below(static_cast<int>(slotUnit_.size()));
        } else {
            const device::SliceSite& here = sites_[from / 2].site;
            // One statement per draw, slice first: the order the shipped templates were
            // made with, which a call's arguments would leave to the compiler.
            const int slice = random.below(2);
            const int column = here.column + random.below(3) - 1;
            const int row = here.row + random.below(5) - 2;
            const int site = siteAt(row, column, slice);
            target = site < 0 ? -1 : site * 2 + random.below(2);
        }
        if (target < 0 || target == from || chainOwner_[target / 2] >= 0) {
            return false;
        }
        if (random.below(4) == 0) {
            // The whole slice: two bits that belong together move as one.
            const int here = from / 2;
            const int there = target / 2;
            if (here == there) {
                return false;
            }
            for (int half = 0; half < 2; ++half) {
                if (slotUnit_[here * 2 + half] >= 0) {
                    moves.push_back({slotUnit_[here * 2 + half], there * 2 + half});
                }
                if (slotUnit_[there * 2 + half] >= 0) {
                    moves.push_back({slotUnit_[there * 2 + half], here * 2 + half});
                }
            }
            return true;
        }
        moves.push_back({unit, target});
        if (slotUnit_[target] >= 0) {
            moves.push_back({slotUnit_[target], from});
        }
        return true;
    }

    // A chain to another place in some slice column; the loose bits there take the slots
    // it leaves.
    bool proposeChainMove(Random& random, std::vector<std::pair<int, int>>& moves, int& movedChain,
                          ChainPlace& oldPlace) {
        const int chain = random.below(static_cast<int>(chainUnits_.size()));
        const auto& candidates = chainCandidates_[chain];
        const ChainPlace place = candidates[random.below(static_cast<int>(candidates.size()))];
        const ChainPlace current = chainPlace_[chain];
        if ((place.column == current.column && place.slice == current.slice &&
             place.bottom == current.bottom) ||
            !chainFits(chain, place)) {
            return false;
        }
        std::vector<int> newSites;
        std::vector<int> oldSites;
        for (int k = 0; k < chainSlices(chain); ++k) {
            newSites.push_back(siteAt(place.bottom - k, place.column, place.slice));
            oldSites.push_back(siteAt(current.bottom - k, current.column, current.slice));
        }
        std::vector<int> entered;
        std::vector<int> left;
        for (int site : newSites) {
            if (std::find(oldSites.begin(), oldSites.end(), site) == oldSites.end()) {
                entered.push_back(site);
            }
        }
        for (int site : oldSites) {
            if (std::find(newSites.begin(), newSites.end(), site) == newSites.end()) {
                left.push_back(site);
            }
        }
        for (std::size_t k = 0; k < entered.size(); ++k) {
            for (int half = 0; half < 2; ++half) {
                const int unit = slotUnit_[entered[k] * 2 + half];
                if (unit >= 0) {
                    moves.push_back({unit, left[k] * 2 + half});
                }
            }
        }
        const auto& bits = chainUnits_[chain];
        for (std::size_t bit = 0; bit < bits.size(); ++bit) {
            moves.push_back({bits[bit], chainSite(place, static_cast<int>(bit)) * 2 +
                                            static_cast<int>(bit % 2)});
        }
        movedChain = chain;
        oldPlace = current;
        setChainOwner(chain, current, -1);
        setChainOwner(chain, place, chain);
        chainPlace_[chain] = place;
        return true;
    }

    void setChainOwner(int chain, const ChainPlace& place, int owner) {
        for (int k = 0; k < chainSlices(chain); ++k) {
            chainOwner_[siteAt(place.bottom - k, place.column, place.slice)] = owner;
        }
    }

    // Threshold accepting: a move is kept when it costs at most the threshold, which falls
    // to zero over the run, so that the search ends in a local minimum. The last tenth of
    // the run holds every rule of the picture.
    void anneal(Random& random) {
        const long long totalMoves =
            static_cast<long long>(kMovesPerUnit) * static_cast<long long>(units_.size());
        const long long softMoves = totalMoves - totalMoves / 10;
        std::vector<std::pair<int, int>> moves;
        std::vector<std::pair<int, int>> undo;
        for (long long step = 0; step < totalMoves; ++step) {
            const long long threshold = kStartThreshold * (totalMoves - step - 1) / totalMoves;
            const long long ruleWeight =
                step < softMoves
                    ? kRuleWeightEarly + (kRuleWeightLate - kRuleWeightEarly) * step / softMoves
                    : kRuleWeight;
            const long long current = routeCost() + ruleWeight * brokenRules();
            moves.clear();
            int movedChain = -1;
            ChainPlace oldPlace;
            const bool proposed = !chainUnits_.empty() && random.below(40) == 0
                                      ? proposeChainMove(random, moves, movedChain, oldPlace)
                                      : proposeSwap(random, moves);
            if (!proposed) {
                continue;
            }
            undo.clear();
            for (const auto& [unit, slot] : moves) {
                (void)slot;
                undo.push_back({unit, unitSlot_[unit]});
            }
            apply(moves);
            const long long next = routeCost() + ruleWeight * brokenRules();
            if (next - current <= threshold) {
                keepIfBest();
                continue;
            }
            apply(undo);
            if (movedChain >= 0) {
                setChainOwner(movedChain, chainPlace_[movedChain], -1);
                setChainOwner(movedChain, oldPlace, movedChain);
                chainPlace_[movedChain] = oldPlace;
            }
        }
    }

    MultiplierNetlist& netlist_;
    int budget_;
    int maxRow_ = 0;
    int columns_ = 0;
    int clbCount_ = 0;
    std::vector<SiteInfo> sites_;
    std::vector<int> siteIndex_;  // by key(): a marked site's index, or -1

    std::vector<SliceHalf> units_;
    std::vector<std::vector<int>> chainUnits_;  // per chain, its bits' units from bit 0
    std::vector<int> looseUnits_;
    std::vector<std::vector<ChainPlace>> chainCandidates_;

    std::vector<Net> nets_;
    std::vector<int> measured_;               // nets with a placed driver and loads
    std::vector<std::vector<int>> unitNets_;  // per unit, the measured nets it touches

    std::vector<int> unitSlot_;  // slot = site * 2 + half
    std::vector<int> slotUnit_;
    std::vector<ChainPlace> chainPlace_;
    std::vector<int> chainOwner_;  // per site, the chain that holds it, or -1
    std::vector<int> siteUnits_;
    std::vector<int> clbUnits_;
    int usedSlices_ = 0;
    int emptyClbs_ = 0;

    long long bestCost_ = 0;
    std::vector<int> bestSlots_;  // empty until a layout keeps every rule
    std::vector<ChainPlace> bestChains_;

    std::vector<int> netSpan_;
    std::vector<int> spanCount_;  // nets per span
    long long weightedSpans_ = 0;
    std::vector<int> touched_;
};

}  // namespace

void placeGroups(MultiplierNetlist& netlist, const PlacementGroups& groups,
                 const PictureMarks& marks) {
    Placer(netlist, groups, marks).run();
}

}  // namespace coefgen::templategen
