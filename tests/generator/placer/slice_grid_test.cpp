// The placer's grid: sites only in marked CLBs, and the places where a chain of so many
// slices climbs marked CLBs alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "generator/placer/slice_grid.h"

namespace coefgen::generator {
namespace {

// Column 1 marked in rows 1 to 3, column 2 in rows 1 and 3 (a gap in row 2).
SliceGrid gappedGrid() {
    return SliceGrid(readPictureMarks({"       * *   (8 slices)", "       *", "       * *"}, 2));
}

TEST(SliceGrid, HasSitesInTheMarkedClbsAlone) {
    const SliceGrid grid = gappedGrid();
    EXPECT_EQ(grid.clbCount(), 5);
    EXPECT_EQ(grid.siteCount(), 10);
    EXPECT_EQ(grid.slotCount(), 20);
    EXPECT_EQ(grid.sliceBudget(), 8);
    for (int site = 0; site < grid.siteCount(); ++site) {
        const device::SliceSite& at = grid.site(site);
        EXPECT_EQ(grid.siteAt(at.row, at.column, at.slice), site);
        EXPECT_EQ(grid.clbOf(site), site / kSlicesPerClb);
    }
    struct Off {
        int row;
        int column;
    };
    for (const Off& off : {Off{2, 2}, Off{0, 1}, Off{4, 1}, Off{1, 0}, Off{1, 3}}) {
        EXPECT_EQ(grid.siteAt(off.row, off.column, 0), -1) << off.row << " " << off.column;
    }
}

TEST(SliceGrid, OffersChainPlacesOnUnbrokenRunsOfMarks) {
    const SliceGrid grid = gappedGrid();
    struct Case {
        int slices;
        std::vector<ChainPlace> places;
    };
    const std::vector<Case> cases = {
        {1,
         {{1, 0, 3},
          {1, 0, 2},
          {1, 0, 1},
          {1, 1, 3},
          {1, 1, 2},
          {1, 1, 1},
          {2, 0, 3},
          {2, 0, 1},
          {2, 1, 3},
          {2, 1, 1}}},
        {2, {{1, 0, 3}, {1, 0, 2}, {1, 1, 3}, {1, 1, 2}}},
        {3, {{1, 0, 3}, {1, 1, 3}}},
        {4, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(grid.chainPlaces(c.slices), c.places) << c.slices << " slices";
    }
    // Bit b of a chain stands b / 2 slices up, even bits in half 0.
    const ChainPlace place{1, 1, 3};
    EXPECT_EQ(grid.chainBitSlot(place, 0), slotOf(grid.siteAt(3, 1, 1), 0));
    EXPECT_EQ(grid.chainBitSlot(place, 3), slotOf(grid.siteAt(2, 1, 1), 1));
    EXPECT_EQ(grid.chainBitSlot(place, 4), slotOf(grid.siteAt(1, 1, 1), 0));
}

TEST(ChainOwners, LetAChainOverlapOnlyItself) {
    const SliceGrid grid = gappedGrid();
    ChainOwners owners(grid);
    owners.assign(0, {1, 0, 3}, 2);
    EXPECT_EQ(owners.at(grid.siteAt(2, 1, 0)), 0);
    EXPECT_EQ(owners.at(grid.siteAt(1, 1, 0)), -1);
    EXPECT_TRUE(owners.fits(0, {1, 0, 2}, 2));
    EXPECT_FALSE(owners.fits(1, {1, 0, 2}, 2));
    EXPECT_TRUE(owners.fits(1, {1, 1, 3}, 3));
    owners.assign(-1, {1, 0, 3}, 2);
    EXPECT_TRUE(owners.fits(1, {1, 0, 2}, 2));
}

}  // namespace
}  // namespace coefgen::generator
