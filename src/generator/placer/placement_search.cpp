#include "generator/placer/placement_search.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>

#include "generator/placer/layout_cost.h"

namespace coefgen::generator {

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
    bool oneIn(int odds) { return below(odds) == 0; }

  private:
    std::uint64_t state_;
};

class Search {
  public:
    Search(const SliceGrid& grid, const PlacementUnits& units, const PlacerSettings& settings,
           PathTiming& timing)
        : grid_(grid),
          units_(units),
          settings_(settings),
          timing_(grid.promisedTime() > 0 && settings.timingWeight > 0 ? &timing : nullptr),
          layout_(grid, units, settings, &timing),
          best_(grid, units, settings, &timing) {
        for (std::size_t chain = 0; chain < units.chains.size(); ++chain) {
            chainCandidates_.push_back(
                grid.chainPlaces(units.chainSlices(static_cast<int>(chain))));
            if (chainCandidates_.back().empty()) {
                throw std::runtime_error("a carry chain is longer than any slice column");
            }
        }
    }

    std::vector<int> run() {
        const auto chainLayouts = rankedChainLayouts(settings_.starts);
        for (std::size_t start = 0; start < chainLayouts.size(); ++start) {
            searchFrom(start, {chainLayouts[start], startingSlots(chainLayouts[start])});
        }
        return best();
    }

    std::vector<int> runFrom(const LayoutStart& start) {
        searchFrom(0, start);
        return best();
    }

  private:
    void searchFrom(std::size_t start, const LayoutStart& layout) {
        Random random(settings_.seed + start);
        layout_.reset(layout.chainPlaces, layout.unitSlots);
        measureTiming();
        keepIfBest();
        anneal(random);
    }

    std::vector<int> best() const {
        if (bestSlots_.empty()) {
            throw std::runtime_error("no layout occupies every marked CLB within " +
                                     std::to_string(grid_.sliceBudget()) + " slices");
        }
        return bestSlots_;
    }

    // The nets between chain bits alone (one adder's sum bits into the next adder) have
    // spans that only the chains' places decide: the layouts of all chains, the best first
    // by those spans, at most `count` of them. The chains are placed one after the other
    // (chainOrder); of the partial layouts, the chainLayoutBeam cheapest go on at each
    // step (all of them where there are no more, and then the ranking is exact).
    std::vector<std::vector<ChainPlace>> rankedChainLayouts(std::size_t count) const {
        std::vector<int> chainOf(units_.units.size(), -1);
        std::vector<int> bitOf(units_.units.size(), -1);
        for (std::size_t chain = 0; chain < units_.chains.size(); ++chain) {
            for (std::size_t bit = 0; bit < units_.chains[chain].size(); ++bit) {
                chainOf[units_.chains[chain][bit]] = static_cast<int>(chain);
                bitOf[units_.chains[chain][bit]] = static_cast<int>(bit);
            }
        }
        std::vector<int> between;
        for (int net : units_.routedNets) {
            bool chained = chainOf[units_.nets[net].driver] >= 0;
            for (int load : units_.nets[net].loads) {
                chained = chained && chainOf[load] >= 0;
            }
            if (chained) {
                between.push_back(net);
            }
        }
        // The timed routes between chains (a carry out into the next chain's carry in,
        // say), with their paths measured as if every route were of no length.
        std::vector<int> timedBetween;
        if (timing_ != nullptr) {
            timing_->measure(std::vector<device::SliceSite>(units_.units.size(), grid_.site(0)));
            for (std::size_t route = 0; route < timing_->routes().size(); ++route) {
                const TimedRoute& timed = timing_->routes()[route];
                if (timed.driver >= 0 && timed.load >= 0 && chainOf[timed.driver] >= 0 &&
                    chainOf[timed.load] >= 0) {
                    timedBetween.push_back(static_cast<int>(route));
                }
            }
        }
        std::vector<std::pair<int, int>> links;  // chain, chain
        for (int net : between) {
            for (int load : units_.nets[net].loads) {
                links.push_back({chainOf[units_.nets[net].driver], chainOf[load]});
            }
        }
        for (int route : timedBetween) {
            const TimedRoute& timed = timing_->routes()[route];
            links.push_back({chainOf[timed.driver], chainOf[timed.load]});
        }
        const std::vector<int> order = chainOrder(links);
        // Per step, the nets whose chains are all placed once that step's chain is.
        std::vector<int> stepOf(units_.chains.size());
        for (std::size_t step = 0; step < order.size(); ++step) {
            stepOf[order[step]] = static_cast<int>(step);
        }
        std::vector<std::vector<int>> completedAt(order.size());
        for (int net : between) {
            int last = stepOf[chainOf[units_.nets[net].driver]];
            for (int load : units_.nets[net].loads) {
                last = std::max(last, stepOf[chainOf[load]]);
            }
            completedAt[last].push_back(net);
        }
        std::vector<std::vector<int>> timedAt(order.size());
        for (int route : timedBetween) {
            const TimedRoute& timed = timing_->routes()[route];
            timedAt[std::max(stepOf[chainOf[timed.driver]], stepOf[chainOf[timed.load]])].push_back(
                route);
        }
        auto siteOf = [&](const std::vector<ChainPlace>& layout, int unit) {
            const ChainPlace& place = layout[chainOf[unit]];
            return device::SliceSite{place.bottom - bitOf[unit] / kSlotsPerSite, place.column,
                                     place.slice};
        };
        struct Partial {
            std::vector<ChainPlace> layout;  // by chain; those not yet placed stay default
            long long total = 0;             // weighted spans of the completed nets
            int largest = 0;
            long long excess = 0;  // of the completed timed routes
        };
        auto cost = [&](const Partial& partial) {
            return routeCost(partial.total, partial.largest, settings_) +
                   timingCost(partial.excess, settings_);
        };
        std::vector<Partial> partials = {{std::vector<ChainPlace>(units_.chains.size()), 0, 0, 0}};
        ChainOwners owners(grid_);
        for (std::size_t step = 0; step < order.size(); ++step) {
            const int chain = order[step];
            const int slices = units_.chainSlices(chain);
            std::vector<Partial> next;
            for (const Partial& partial : partials) {
                for (std::size_t placed = 0; placed < step; ++placed) {
                    const int other = order[placed];
                    owners.assign(other, partial.layout[other], units_.chainSlices(other));
                }
                for (const ChainPlace& place : chainCandidates_[chain]) {
                    if (!owners.fits(chain, place, slices)) {
                        continue;
                    }
                    Partial child = partial;
                    child.layout[chain] = place;
                    for (int net : completedAt[step]) {
                        const UnitNet& routed = units_.nets[net];
                        const device::SliceSite from = siteOf(child.layout, routed.driver);
                        int span = 0;
                        for (int load : routed.loads) {
                            span = std::max(span,
                                            device::clbDistance(from, siteOf(child.layout, load)));
                        }
                        child.total += static_cast<long long>(netWeight(routed, settings_)) * span;
                        child.largest = std::max(child.largest, span);
                    }
                    for (int route : timedAt[step]) {
                        const TimedRoute& timed = timing_->routes()[route];
                        child.excess += timingExcess(timed, siteOf(child.layout, timed.driver),
                                                     siteOf(child.layout, timed.load), *timing_,
                                                     grid_, settings_);
                    }
                    next.push_back(std::move(child));
                }
                for (std::size_t placed = 0; placed < step; ++placed) {
                    const int other = order[placed];
                    owners.assign(-1, partial.layout[other], units_.chainSlices(other));
                }
            }
            // The cheapest go on, in the order they were found, so that equal costs keep
            // the order of an exhaustive search.
            const std::size_t keep = step + 1 == order.size() ? count : settings_.chainLayoutBeam;
            if (next.size() > keep) {
                std::vector<std::pair<long long, std::size_t>> ranked;
                for (std::size_t k = 0; k < next.size(); ++k) {
                    ranked.push_back({cost(next[k]), k});
                }
                std::nth_element(ranked.begin(), ranked.begin() + static_cast<long>(keep),
                                 ranked.end());
                ranked.resize(keep);
                std::sort(ranked.begin(), ranked.end(),
                          [](const auto& a, const auto& b) { return a.second < b.second; });
                std::vector<Partial> kept;
                for (const auto& entry : ranked) {
                    kept.push_back(std::move(next[entry.second]));
                }
                next = std::move(kept);
            }
            partials = std::move(next);
        }
        if (partials.empty()) {
            throw std::runtime_error("the carry chains do not fit the picture's columns");
        }
        std::stable_sort(partials.begin(), partials.end(),
                         [&](const Partial& a, const Partial& b) { return cost(a) < cost(b); });
        std::vector<std::vector<ChainPlace>> layouts;
        for (auto& partial : partials) {
            layouts.push_back(std::move(partial.layout));
        }
        return layouts;
    }

    // The order in which rankedChainLayouts places the chains: the widest first, then each
    // time the widest of those linked (by a pair of `links`) to a chain already chosen (the
    // widest of the rest where none is), the earlier of equals first.
    std::vector<int> chainOrder(const std::vector<std::pair<int, int>>& links) const {
        const std::size_t chains = units_.chains.size();
        std::vector<std::vector<bool>> linked(chains, std::vector<bool>(chains, false));
        for (const auto& [from, to] : links) {
            linked[from][to] = true;
            linked[to][from] = true;
        }
        std::vector<int> order;
        std::vector<bool> chosen(chains, false);
        while (order.size() < chains) {
            int best = -1;
            bool bestLinked = false;
            for (std::size_t chain = 0; chain < chains; ++chain) {
                if (chosen[chain]) {
                    continue;
                }
                bool link = false;
                for (int other : order) {
                    link = link || linked[chain][other];
                }
                const int slices = units_.chainSlices(static_cast<int>(chain));
                if (best < 0 || (link && !bestLinked) ||
                    (link == bestLinked && slices > units_.chainSlices(best))) {
                    best = static_cast<int>(chain);
                    bestLinked = link;
                }
            }
            chosen[best] = true;
            order.push_back(best);
        }
        return order;
    }

    // A first layout that keeps every rule: the chains where `chainLayout` puts them, one
    // loose unit in every CLB that no chain reached, then the loose units in pairs. The
    // slots by unit; the chain bits' are left to LayoutCost::reset.
    std::vector<int> startingSlots(const std::vector<ChainPlace>& chainLayout) const {
        ChainOwners owners(grid_);
        for (std::size_t chain = 0; chain < chainLayout.size(); ++chain) {
            owners.assign(static_cast<int>(chain), chainLayout[chain],
                          units_.chainSlices(static_cast<int>(chain)));
        }
        std::vector<int> unitSlot(units_.units.size(), -1);
        std::vector<bool> taken(grid_.slotCount(), false);
        std::vector<bool> clbTaken(grid_.clbCount(), false);
        for (int site = 0; site < grid_.siteCount(); ++site) {
            if (owners.at(site) >= 0) {
                clbTaken[grid_.clbOf(site)] = true;
            }
        }
        std::size_t next = 0;
        auto putLoose = [&](int slot) {
            if (next >= units_.loose.size()) {
                return false;
            }
            unitSlot[units_.loose[next++]] = slot;
            taken[slot] = true;
            return true;
        };
        for (int site = 0; site < grid_.siteCount(); ++site) {
            if (owners.at(site) < 0 && !clbTaken[grid_.clbOf(site)]) {
                if (!putLoose(slotOf(site, 0))) {
                    throw std::runtime_error("too few slices to occupy every marked CLB");
                }
                clbTaken[grid_.clbOf(site)] = true;
            }
        }
        for (int site = 0; site < grid_.siteCount(); ++site) {
            if (taken[slotOf(site, 0)] && !taken[slotOf(site, 1)] && owners.at(site) < 0) {
                putLoose(slotOf(site, 1));
            }
        }
        for (int site = 0; site < grid_.siteCount(); ++site) {
            if (!taken[slotOf(site, 0)] && owners.at(site) < 0) {
                putLoose(slotOf(site, 0));
                putLoose(slotOf(site, 1));
            }
        }
        if (next != units_.loose.size()) {
            throw std::runtime_error("more slices than the marked CLBs hold");
        }
        return unitSlot;
    }

    // Remembers the layout when it keeps every rule and routes shorter than any before.
    void keepIfBest() {
        if (layout_.brokenRules() == 0 && (bestSlots_.empty() || layout_.routeCost() < bestCost_)) {
            bestCost_ = layout_.routeCost();
            bestSlots_ = layout_.unitSlots();
            bestChains_.clear();
            for (std::size_t chain = 0; chain < units_.chains.size(); ++chain) {
                bestChains_.push_back(layout_.chainPlace(static_cast<int>(chain)));
            }
        }
    }

    // Measures the paths on the current layout and costs the best one by them too, so that
    // the two stay comparable.
    void measureTiming() {
        layout_.measureTiming();
        if (!bestSlots_.empty()) {
            best_.reset(bestChains_, bestSlots_);
            bestCost_ = best_.routeCost();
        }
    }

    // One loose unit to another slot (a swap when that slot holds a loose unit), most often
    // one near it, or its whole slice with it. False when the draw gives no move.
    bool moveLoose(Random& random) {
        if (units_.loose.empty()) {
            return false;
        }
        const int unit = units_.loose[random.below(static_cast<int>(units_.loose.size()))];
        const int from = layout_.unitSlot(unit);
        int target = -1;
        if (random.oneIn(settings_.anywhereOneIn)) {
            target = random.below(grid_.slotCount());
        } else {
            const device::SliceSite& here = grid_.site(siteOfSlot(from));
            // One statement per draw, slice first: the order the shipped templates were
            // made with, which a call's arguments would leave to the compiler.
            const int slice = random.below(kSlicesPerClb);
            const int column =
                here.column + random.below(2 * settings_.nearColumns + 1) - settings_.nearColumns;
            const int row =
                here.row + random.below(2 * settings_.nearRows + 1) - settings_.nearRows;
            const int site = grid_.siteAt(row, column, slice);
            target = site < 0 ? -1 : slotOf(site, random.below(kSlotsPerSite));
        }
        if (target < 0 || target == from || layout_.heldByChain(siteOfSlot(target))) {
            return false;
        }
        if (random.oneIn(settings_.wholeSliceOneIn)) {
            if (siteOfSlot(from) == siteOfSlot(target)) {
                return false;
            }
            layout_.swapSites(siteOfSlot(from), siteOfSlot(target));
            return true;
        }
        layout_.swapSlots(from, target);
        return true;
    }

    // A chain to another place in some slice column. False when the draw gives no move.
    bool moveChain(Random& random) {
        const int chain = random.below(static_cast<int>(units_.chains.size()));
        const auto& candidates = chainCandidates_[chain];
        const ChainPlace place = candidates[random.below(static_cast<int>(candidates.size()))];
        if (place == layout_.chainPlace(chain) || !layout_.chainFits(chain, place)) {
            return false;
        }
        layout_.moveChain(chain, place);
        return true;
    }

    // Threshold accepting: a move is kept when it costs at most the threshold, which falls
    // to zero over the run, so that the search ends in a local minimum. The last part of
    // the run holds every rule of the picture.
    void anneal(Random& random) {
        const long long totalMoves = static_cast<long long>(settings_.movesPerUnit) *
                                     static_cast<long long>(units_.units.size());
        const long long softMoves = totalMoves - totalMoves / settings_.strictPhaseDivisor;
        const long long measureEvery = totalMoves / (settings_.timingMeasures + 1) + 1;
        for (long long step = 0; step < totalMoves; ++step) {
            if (step > 0 && step % measureEvery == 0) {
                measureTiming();
            }
            const long long threshold =
                settings_.startThreshold * (totalMoves - step - 1) / totalMoves;
            const long long ruleWeight =
                step < softMoves
                    ? settings_.ruleWeightEarly +
                          (settings_.ruleWeightLate - settings_.ruleWeightEarly) * step / softMoves
                    : settings_.ruleWeightStrict;
            const long long current = layout_.routeCost() + ruleWeight * layout_.brokenRules();
            const bool moved = !units_.chains.empty() && random.oneIn(settings_.chainMoveOneIn)
                                   ? moveChain(random)
                                   : moveLoose(random);
            if (!moved) {
                continue;
            }
            const long long next = layout_.routeCost() + ruleWeight * layout_.brokenRules();
            if (next - current <= threshold) {
                layout_.commit();
                keepIfBest();
#ifndef NDEBUG
                checkEstimate();
#endif
            } else {
                layout_.revert();
            }
        }
    }

#ifndef NDEBUG
    // Debug builds hold the estimate the search steers by to the full analysis after every
    // move it keeps: the routes' excess kept move by move is the excess counted afresh,
    // and the placer's measure of the layout is the analysis's figure. Aborts, naming the
    // figures, where they part.
    void checkEstimate() const {
        if (timing_ == nullptr) {
            return;
        }
        const std::vector<device::SliceSite> sites = layout_.unitSites();
        PathTiming fresh = *timing_;  // the search goes on with the measures it has
        const long long estimate = fresh.measure(sites);
        const long long analysed = timing::analyseTiming(fresh.timingView(sites)).figure();
        const long long kept = layout_.timingExcess();
        const long long recounted = layout_.recountedTimingExcess();
        if (estimate != analysed || kept != recounted) {
            std::fprintf(stderr,
                         "placement search: the timing estimate parted from the analysis: "
                         "%lld ps estimated, %lld ps analysed; route excess %lld ps kept, "
                         "%lld ps recounted\n",
                         estimate, analysed, kept, recounted);
            std::abort();
        }
    }
#endif

    const SliceGrid& grid_;
    const PlacementUnits& units_;
    const PlacerSettings& settings_;
    PathTiming* timing_;                                    // null when nothing is timed
    std::vector<std::vector<ChainPlace>> chainCandidates_;  // per chain, where it may stand
    LayoutCost layout_;
    LayoutCost best_;  // the best layout again, to cost it by new measures of the paths
    long long bestCost_ = 0;
    std::vector<int> bestSlots_;  // empty until a layout keeps every rule
    std::vector<ChainPlace> bestChains_;
};

}  // namespace

std::vector<int> searchLayout(const SliceGrid& grid, const PlacementUnits& units,
                              const PlacerSettings& settings, PathTiming& timing) {
    return Search(grid, units, settings, timing).run();
}

std::vector<int> searchLayoutFrom(const SliceGrid& grid, const PlacementUnits& units,
                                  const PlacerSettings& settings, PathTiming& timing,
                                  const LayoutStart& start) {
    return Search(grid, units, settings, timing).runFrom(start);
}

}  // namespace coefgen::generator
