// A layout of the placement units on the grid and its cost, kept up to date move by
// move. A move is a transaction: it changes the layout and the cost at once, and then
// commit() keeps it or revert() restores the layout and the cost exactly as they were.
#pragma once

#include <utility>
#include <vector>

#include "generator/placer/path_timing.h"
#include "generator/placer/placement_units.h"
#include "generator/placer/placer_settings.h"
#include "generator/placer/slice_grid.h"

namespace coefgen::generator {

// The cost of routes whose weighted spans add up to `weightedSpans`, the largest being
// `largestSpan`.
long long routeCost(long long weightedSpans, int largestSpan, const PlacerSettings& settings);

// How far the longest path through the route runs beyond the promise less the margin, in
// ps, its units on these sites (a port's is not read).
int timingExcess(const TimedRoute& route, const device::SliceSite& driver,
                 const device::SliceSite& load, const PathTiming& timing, const SliceGrid& grid,
                 const PlacerSettings& settings);

// The cost of routes whose paths run `excess` ps beyond the promise, summed over them.
long long timingCost(long long excess, const PlacerSettings& settings);

// How many times the net's span counts.
int netWeight(const UnitNet& net, const PlacerSettings& settings);

class LayoutCost {
  public:
    // The grid, the units, the settings and the timing must outlive the layout. It starts
    // empty: reset() gives it its first layout. With `timing` and a picture that promises a
    // speed, every route on a path longer than the promise costs timingWeight per 50 ps
    // of the excess, by the times last measured (measureTiming).
    LayoutCost(const SliceGrid& grid, const PlacementUnits& units, const PlacerSettings& settings,
               PathTiming* timing = nullptr);

    // Puts every chain at its place and its bits in their slots there, every loose unit in
    // its slot of `unitSlots` (by unit; the chain bits' entries are ignored), and counts
    // everything anew. Ends a move that was under way without reverting it.
    void reset(const std::vector<ChainPlace>& chainPlaces, const std::vector<int>& unitSlots);

    int unitSlot(int unit) const { return unitSlot_[unit]; }
    // Per unit, its slot.
    const std::vector<int>& unitSlots() const { return unitSlot_; }
    const ChainPlace& chainPlace(int chain) const { return chainPlace_[chain]; }
    bool heldByChain(int site) const { return owners_.at(site) >= 0; }
    // True when the chain could stand at the place: no other chain holds its sites.
    bool chainFits(int chain, const ChainPlace& place) const;

    // The cost of the routes: see routeCost(), and the timing's.
    long long routeCost() const;
    // The site of every unit (by unit).
    std::vector<device::SliceSite> unitSites() const;
    // Measures the paths on this layout (PathTiming::measure) and costs the routes anew by
    // them. Returns the longest path in ps. Ends a move that was under way without
    // reverting it.
    int measureTiming();
    // The routes' delay beyond the promise, summed over the routes, in ps: kept up to date
    // move by move.
    long long timingExcess() const { return excessTotal_; }
    // The same counted afresh on this layout, route by route.
    long long recountedTimingExcess() const;
    // Marked CLBs left empty where the grid wants every one occupied, plus slices in use
    // beyond the figure.
    int brokenRules() const;

    // The moves; one at a time, each followed by commit() or revert(). Throws
    // std::logic_error when a move is still open.
    //
    // Exchanges the units of two slots, either of which may be empty.
    void swapSlots(int slot, int other);
    // Exchanges the units of two sites, half for half.
    void swapSites(int site, int other);
    // Moves the chain to a place where it fits (chainFits) other than its own; the loose
    // units in the sites it enters take the slots it leaves.
    void moveChain(int chain, const ChainPlace& place);

    void commit();
    void revert();

  private:
    struct UnitMove {
        int unit = 0;
        int slot = 0;
    };
    void beginMove();
    // Moves the units to their new slots (every one out first, then every one in) and
    // brings the spans of their nets up to date, remembering what they were.
    void apply(const std::vector<UnitMove>& moves);
    void occupy(int unit, int slot);
    void vacate(int unit);
    void setSpan(int net, int span);
    // The route's path beyond the promise, in ps, on this layout.
    int excessOf(int route) const;
    void setExcess(int route, int excess);
    void countExcess();
    int spanOf(int net) const;
    int largestSpan() const;

    const SliceGrid& grid_;
    const PlacementUnits& units_;
    const PlacerSettings& settings_;
    std::vector<int> netWeight_;  // by net

    // The layout.
    std::vector<int> unitSlot_;  // by unit
    std::vector<int> slotUnit_;  // by slot: its unit, or -1
    std::vector<ChainPlace> chainPlace_;
    ChainOwners owners_;

    // Its counts: units per site and per CLB, and what breaks the picture's rules.
    std::vector<int> siteUnits_;
    std::vector<int> clbUnits_;
    int usedSlices_ = 0;
    int emptyClbs_ = 0;

    // Its routes.
    std::vector<int> netSpan_;    // by net; 0 for a net that is not routed
    std::vector<int> spanCount_;  // by span: how many routed nets have it
    long long weightedSpans_ = 0;

    // Its timing.
    PathTiming* timing_;
    std::vector<int> routeExcess_;  // by route of the timing
    long long excessTotal_ = 0;

    // The open move: what it changed, as it was before.
    bool moveOpen_ = false;
    std::vector<UnitMove> movedFrom_;
    std::vector<std::pair<int, int>> spansBefore_;   // net, span
    std::vector<std::pair<int, int>> excessBefore_;  // route, excess
    int movedChain_ = -1;
    ChainPlace chainBefore_;
    std::vector<int> touched_;  // scratch: the nets or routes of the moved units
};

}  // namespace coefgen::generator
