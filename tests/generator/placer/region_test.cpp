// The region of a generated multiplier and its first layout: as tall as the tallest chain,
// wide enough with room to spare, a start that keeps the carry rules; and the whole
// placement of real multipliers in a region of their own.
#include "generator/placer/region.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "generator/arithmetic/architecture.h"
#include "generator/lut_netlist.h"
#include "generator/model_checks.h"
#include "generator/placer/placement.h"

namespace coefgen::generator {
namespace {

int columnsOf(const PictureMarks& region) {
    return static_cast<int>(region.markedRows.size());
}

TEST(Region, IsAsTallAsTheTallestChainAndHoldsTheSlicesWithRoom) {
    struct Case {
        std::vector<int> chainBits;
        int looseHalves;
        int rows;
        int columns;
    };
    const std::vector<Case> cases = {
        // 16 slices at the fewest, 21 with room: three columns of four rows.
        {{8, 3}, 20, 4, 3},
        // Five chains want three grid columns, though their 9 slices fit in two.
        {{6, 2, 2, 2, 2}, 0, 3, 3},
        // No chain: about square, 9 slices with room in 3 x 2 CLBs.
        {{}, 14, 3, 2},
    };
    for (const Case& c : cases) {
        const test::LutNetlist luts = test::lutNetlist(c.chainBits, c.looseHalves);
        const PictureMarks region = regionFor(readPlacementUnits(luts.netlist, luts.groups));
        EXPECT_FALSE(region.everyMarkOccupied);
        ASSERT_EQ(columnsOf(region), c.columns) << c.looseHalves;
        for (const auto& rows : region.markedRows) {
            std::vector<int> all(c.rows);
            for (int row = 1; row <= c.rows; ++row) {
                all[row - 1] = row;
            }
            EXPECT_EQ(rows, all);
        }
        EXPECT_EQ(region.sliceBudget, 2 * c.rows * c.columns);
    }
}

// The arithmetic weighs its forms by the slices of their groups, the placer budgets the
// slices of its units: the two counts agree, odd chains and odd loose counts included.
TEST(Region, UnitsNeedTheSlicesTheirGroupsCount) {
    const std::vector<std::pair<std::vector<int>, int>> cases = {
        {{}, 0}, {{}, 1}, {{1}, 0}, {{8, 3}, 20}, {{5, 5, 2}, 7}, {{6, 2, 2, 2, 2}, 0}};
    for (const auto& [chainBits, looseHalves] : cases) {
        const test::LutNetlist luts = test::lutNetlist(chainBits, looseHalves);
        EXPECT_EQ(readPlacementUnits(luts.netlist, luts.groups).fewestSlices(),
                  fewestSlices(luts.groups))
            << chainBits.size() << " chains, " << looseHalves << " loose";
    }
}

// Chains of four and three bits, loose units each feeding one chain bit: the start puts
// every chain up one slice column, every loose unit in a slot of its own outside them,
// beside the bit it feeds where there is room.
TEST(Region, FirstLayoutKeepsTheChainsWholeAndPutsOperandsBesideThem) {
    test::LutNetlist luts = test::lutNetlist({4, 3}, 0);
    for (int bit = 0; bit < 7; ++bit) {
        const int feeder = luts.addLut("f" + std::to_string(bit), false);
        luts.feed(bit, {feeder});
        luts.groups.loose.push_back({feeder});
    }
    const PlacementUnits units = readPlacementUnits(luts.netlist, luts.groups);
    const SliceGrid grid(regionFor(units));
    const LayoutStart start = firstLayout(grid, units, {});
    ASSERT_EQ(start.chainPlaces.size(), 2u);
    std::set<int> slots;
    for (std::size_t chain = 0; chain < units.chains.size(); ++chain) {
        for (std::size_t bit = 0; bit < units.chains[chain].size(); ++bit) {
            EXPECT_EQ(start.unitSlots[units.chains[chain][bit]],
                      grid.chainBitSlot(start.chainPlaces[chain], static_cast<int>(bit)));
        }
    }
    std::set<int> chainSites;
    for (std::size_t chain = 0; chain < units.chains.size(); ++chain) {
        for (int up = 0; up < units.chainSlices(static_cast<int>(chain)); ++up) {
            chainSites.insert(grid.siteAbove(start.chainPlaces[chain], up));
        }
    }
    for (int unit : units.loose) {
        const int slot = start.unitSlots[unit];
        ASSERT_GE(slot, 0);
        EXPECT_TRUE(slots.insert(slot).second) << "two units in slot " << slot;
        EXPECT_FALSE(chainSites.contains(siteOfSlot(slot))) << "a loose unit in a chain's slice";
    }
    placeInOwnRegion(luts.netlist, luts.groups, generatedDesignSettings());
    EXPECT_TRUE(test::keepsTheSliceAndCarryRules(luts.netlist));
}

struct PlacedCase {
    int inputBits;
    int coefficientBits;
    bool pipelined;
};

// Whole multipliers, placed where they please in their region: the slice and carry rules
// hold, the function stays, and the picture is no taller than the tallest chain.
TEST(Region, HoldsWholeMultipliersByTheRules) {
    for (const PlacedCase& c :
         {PlacedCase{4, 8, false}, PlacedCase{5, 12, true}, PlacedCase{10, 10, false},
          PlacedCase{13, 20, true}, PlacedCase{24, 8, false}}) {
        const TableContents contents{-(std::int64_t{1} << (c.coefficientBits - 1)) + 3, true};
        Architecture built =
            buildArchitecture("MULT", {c.inputBits, c.coefficientBits, c.pipelined}, contents);
        placeInOwnRegion(built.netlist, built.groups, generatedDesignSettings());
        const std::string title =
            std::to_string(c.inputBits) + "x" + std::to_string(c.coefficientBits);
        EXPECT_TRUE(test::keepsTheSliceAndCarryRules(built.netlist)) << title;
        EXPECT_TRUE(test::multiplies(built.netlist, contents, test::sampleInputs(c.inputBits)))
            << title;
        std::size_t tallest = 0;
        for (const auto& chain : built.groups.chains) {
            tallest = std::max(tallest, (chain.size() + 1) / 2);
        }
        int lowestRow = 0;
        for (const auto& [row, column] : test::occupiedClbs(built.netlist)) {
            lowestRow = std::max(lowestRow, row);
        }
        if (tallest > 0) {
            EXPECT_EQ(lowestRow, static_cast<int>(tallest)) << title;
        }
    }
}

}  // namespace
}  // namespace coefgen::generator
