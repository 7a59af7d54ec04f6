/*
 * Sizes a rectangular region for a set of units and builds a first layout on a grid by greedy
 * placement, without random draws. The chains go first, widest first, each to the place where its
 * nets to already placed units are cheapest. The loose units follow, working outwards from the
 * chains, each to the free slot nearest its placed neighbours. Each step reads the sites that
 * earlier steps recorded, so the order of placement shapes the result. Nothing placed is moved
 * again, and a unit that finds no room ends the attempt with an exception.
 */
#include "generator/placer/region.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "generator/placer/layout_cost.h"

namespace coefgen::generator {

namespace {

// Room for the search to move units around: the region holds this much more than the
// fewest slices (numerator / denominator).
constexpr int kRoomNumerator = 5;
constexpr int kRoomDenominator = 4;

// Holds the state of one greedy pass. run() fills the owners, sites and taken slots as it goes and
// never clears them, so an object serves for one run. The grid, units and settings are held by
// reference and must outlive it.
class FirstLayout {
  public:
    FirstLayout(const SliceGrid& grid, const PlacementUnits& units, const PlacerSettings& settings)
        : grid_(grid),
          units_(units),
          settings_(settings),
          owners_(grid),
          unitSite_(units.units.size(), -1),
          taken_(grid.slotCount(), false) {}

    LayoutStart run() {
        LayoutStart start;
        start.chainPlaces.resize(units_.chains.size());
        start.unitSlots.assign(units_.units.size(), -1);
        for (int chain : widestFirst()) {
            const ChainPlace place = bestPlace(chain);
            start.chainPlaces[chain] = place;
            // Claims whole slices, so the spare half of a chain with an odd number of bits is not
            // offered to loose units later.
            owners_.assign(chain, place, units_.chainSlices(chain));
            const auto& bits = units_.chains[chain];
            for (std::size_t bit = 0; bit < bits.size(); ++bit) {
                const int slot = grid_.chainBitSlot(place, static_cast<int>(bit));
                unitSite_[bits[bit]] = siteOfSlot(slot);
                start.unitSlots[bits[bit]] = slot;
            }
        }
        // The chains must all be down by now: a loose unit may take any slot they leave, and has
        // no way to make room for them.
        for (int unit : looseInOrder()) {
            const int slot = nearestFreeSlot(unit);
            taken_[slot] = true;
            unitSite_[unit] = siteOfSlot(slot);
            start.unitSlots[unit] = slot;
        }
        return start;
    }

  private:
    std::vector<int> widestFirst() const {
        std::vector<int> order(units_.chains.size());
        for (std::size_t chain = 0; chain < order.size(); ++chain) {
            order[chain] = static_cast<int>(chain);
        }
        // Wide chains have the fewest places to fit, so they choose while the columns are still
        // empty. The stable sort keeps chains of equal width in their given order, which keeps the
        // layout repeatable.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return units_.chainSlices(a) > units_.chainSlices(b);
        });
        return order;
    }

    // The weighted spans of the nets between the chain's bits, at the place, and units
    // already placed.
    long long costAt(int chain, const ChainPlace& place) const {
        const auto& bits = units_.chains[chain];
        // The trial sites live in a local table that overrides unitSite_, so places can be
        // compared without recording any of them.
        std::vector<int> siteOfBit(units_.units.size(), -1);
        for (std::size_t bit = 0; bit < bits.size(); ++bit) {
            // Bits share slices in pairs: bits 0 and 1 sit in the chain's lowest slice, bit 4 in
            // the one at height 4 / 2 = 2.
            siteOfBit[bits[bit]] = grid_.siteAbove(place, static_cast<int>(bit) / kSlotsPerSite);
        }
        auto siteOf = [&](int unit) {
            return siteOfBit[unit] >= 0 ? siteOfBit[unit] : unitSite_[unit];
        };
        long long cost = 0;
        std::vector<int> seen;
        for (int unit : bits) {
            for (int net : units_.netsOfUnit[unit]) {
                // A net can touch several bits of the chain but is charged once.
                if (std::find(seen.begin(), seen.end(), net) != seen.end()) {
                    continue;
                }
                seen.push_back(net);
                const UnitNet& routed = units_.nets[net];
                const int from = siteOf(routed.driver);
                // A net whose driver has no site yet has no span to measure; unplaced loads are
                // likewise passed over below.
                if (from < 0) {
                    continue;
                }
                int span = 0;
                for (int load : routed.loads) {
                    if (siteOf(load) >= 0) {
                        span = std::max(
                            span, device::clbDistance(grid_.site(from), grid_.site(siteOf(load))));
                    }
                }
                // The span is the distance from the driver to its farthest placed load, not a sum
                // over the loads: loads 1 and 3 CLBs away at weight 2 add 6.
                cost += static_cast<long long>(netWeight(routed, settings_)) * span;
            }
        }
        return cost;
    }

    ChainPlace bestPlace(int chain) const {
        const int slices = units_.chainSlices(chain);
        long long bestCost = std::numeric_limits<long long>::max();
        ChainPlace best;
        for (const ChainPlace& place : grid_.chainPlaces(slices)) {
            if (!owners_.fits(chain, place, slices)) {
                continue;
            }
            const long long cost = costAt(chain, place);
            // Strictly less, so the first of equally cheap places wins.
            if (cost < bestCost) {
                bestCost = cost;
                best = place;
            }
        }
        // The cost is still at its starting value only when no place was free for the chain.
        if (bestCost == std::numeric_limits<long long>::max()) {
            throw std::runtime_error("a carry chain finds no slice column in the region");
        }
        return best;
    }

    // The units that share a net with `unit`.
    std::vector<int> neighbours(int unit) const {
        std::vector<int> found;
        for (int net : units_.netsOfUnit[unit]) {
            const UnitNet& routed = units_.nets[net];
            if (routed.driver != unit) {
                found.push_back(routed.driver);
            }
            for (int load : routed.loads) {
                if (load != unit) {
                    found.push_back(load);
                }
            }
        }
        return found;
    }

    // The loose units, breadth first from the chains over shared nets, then any that no
    // net joins to them, each in the order of units.loose.
    std::vector<int> looseInOrder() const {
        std::vector<bool> reached(units_.units.size(), false);
        std::vector<int> frontier;
        for (const auto& bits : units_.chains) {
            for (int unit : bits) {
                reached[unit] = true;
                frontier.push_back(unit);
            }
        }
        std::vector<int> order;
        // The frontier grows while it is walked, hence the index instead of iterators. A unit
        // enters `order` after the one that reached it, so when its turn comes at least one
        // neighbour already has a site to aim for.
        for (std::size_t next = 0; next < frontier.size(); ++next) {
            for (int other : neighbours(frontier[next])) {
                if (!reached[other]) {
                    reached[other] = true;
                    frontier.push_back(other);
                    order.push_back(other);
                }
            }
        }
        for (int unit : units_.loose) {
            if (!reached[unit]) {
                order.push_back(unit);
            }
        }
        return order;
    }

    // The free slot outside the chains nearest to the placed units that share a net with
    // `unit` (their mean CLB); the first free slot where none is placed.
    int nearestFreeSlot(int unit) const {
        double row = 0;
        double column = 0;
        int placed = 0;
        for (int other : neighbours(unit)) {
            if (unitSite_[other] >= 0) {
                row += grid_.site(unitSite_[other]).row;
                column += grid_.site(unitSite_[other]).column;
                ++placed;
            }
        }
        // Neighbours in rows 2 and 5 give a mean of 3.5, rounded to row 4. With none placed, the
        // target is row 1, column 1.
        const int targetRow = placed > 0 ? static_cast<int>(std::lround(row / placed)) : 1;
        const int targetColumn = placed > 0 ? static_cast<int>(std::lround(column / placed)) : 1;
        int best = -1;
        int bestDistance = std::numeric_limits<int>::max();
        for (int slot = 0; slot < grid_.slotCount(); ++slot) {
            const int site = siteOfSlot(slot);
            // A slice owned by a chain is barred as a whole, while a slice with one loose unit
            // still offers its other slot.
            if (taken_[slot] || owners_.at(site) >= 0) {
                continue;
            }
            const device::SliceSite& at = grid_.site(site);
            const int distance = std::abs(at.row - targetRow) + std::abs(at.column - targetColumn);
            // Equal distances go to the lowest slot number.
            if (distance < bestDistance) {
                bestDistance = distance;
                best = slot;
            }
        }
        if (best < 0) {
            throw std::runtime_error("the region has no slot left for a unit");
        }
        return best;
    }

    const SliceGrid& grid_;
    const PlacementUnits& units_;
    const PlacerSettings& settings_;
    ChainOwners owners_;
    std::vector<int> unitSite_;  // by unit: its site once placed, else -1
    std::vector<bool> taken_;    // by slot: held by a loose unit
};

}  // namespace

// The height is that of the tallest chain, so a chain can stand in one slice column; the width
// then follows from the number of chains and the room wanted.
PictureMarks regionFor(const PlacementUnits& units) {
    int rows = 0;
    for (std::size_t chain = 0; chain < units.chains.size(); ++chain) {
        rows = std::max(rows, units.chainSlices(static_cast<int>(chain)));
    }
    // Integer division drops the fraction and the added slice makes up for it: 17 slices give 85 /
    // 4 = 21, then 22.
    const int slices = units.fewestSlices() * kRoomNumerator / kRoomDenominator + 1;
    if (rows == 0) {
        // Without chains the region is made roughly square. `slices` is at least 1, so `rows` is
        // too, and the division by it below is sound.
        rows = static_cast<int>(std::ceil(std::sqrt(slices / double{kSlicesPerClb})));
    }
    const int chainColumns =
        static_cast<int>(units.chains.size() + kSlicesPerClb - 1) / kSlicesPerClb;
    // Both widths round up and the larger wins. At two slices to a CLB, for instance, 22 slices in
    // 4 rows need (22 + 7) / 8 = 3 columns.
    const int columns =
        std::max({1, chainColumns, (slices + kSlicesPerClb * rows - 1) / (kSlicesPerClb * rows)});
    PictureMarks region;
    // The region has more room than the units fill, so CLBs may stay empty, and the budget covers
    // all its slices and restricts nothing.
    region.everyMarkOccupied = false;
    region.sliceBudget = rows * columns * kSlicesPerClb;
    for (int column = 1; column <= columns; ++column) {
        std::vector<int>& marked = region.markedRows.emplace_back();
        for (int row = 1; row <= rows; ++row) {
            marked.push_back(row);
        }
    }
    return region;
}

LayoutStart firstLayout(const SliceGrid& grid, const PlacementUnits& units,
                        const PlacerSettings& settings) {
    return FirstLayout(grid, units, settings).run();
}

}  // namespace coefgen::generator
