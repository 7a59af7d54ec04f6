// The slice packer on small pictures: every marked CLB gets an instance, nothing lands
// outside the marks, and a layout that cannot meet the picture is refused, not written.
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "placement.h"

namespace coefgen::templategen {
namespace {

// Hands small groups of one-LUT slices and a text picture to the packer, then compares the sites
// stored in the instances with the picture's marks. A case table drives the main test: each row is
// turned into a fixture and a floorplan, and is either expected to throw or checked site by site.
// Groups hold indices into the design's instances, so the two must be built together. A separate
// test covers the reading of the picture itself.
struct PackingCase {
    std::string title;
    std::vector<std::string_view> picture;  // two grid columns
    std::vector<int> chainSlices;
    int looseSlices;
    bool fits;
};

// One LUT per slice, so each slice group is one instance.
struct Fixture {
    Design design;
    PlacementGroups groups;
};

Fixture groupsFor(const std::vector<int>& chainSlices, int looseSlices) {
    Fixture fixture;
    auto addSlice = [&] {
        Instance lut;
        lut.name = "l" + std::to_string(fixture.design.instances.size());
        lut.cell = CellKind::kLut4;
        fixture.design.instances.push_back(lut);
        // The index is taken after the push, so it names the LUT just added.
        return SliceGroup{static_cast<int>(fixture.design.instances.size()) - 1};
    };
    for (int length : chainSlices) {
        std::vector<SliceGroup> chain;
        for (int i = 0; i < length; ++i) {
            chain.push_back(addSlice());
        }
        fixture.groups.chains.push_back(chain);
    }
    for (int i = 0; i < looseSlices; ++i) {
        fixture.groups.loose.push_back(addSlice());
    }
    return fixture;
}

TEST(SlicePacker, FillsEveryMarkOrRefuses) {
    // A marked CLB offers two slices, so four marks hold eight: 4 + 5 is refused although the
    // figure allows nine. In the odd case, six slices on five marks leave exactly one CLB with
    // both slices used. A chain of 5 fails because a column of two marks has only four slices,
    // even though 5 + 2 is within the figure of 8.
    const std::vector<PackingCase> cases = {
        {"exact fill", {"       * *   (8 slices)", "       * *"}, {4}, 4, true},
        {"one slice per CLB", {"       * *   (4 slices)", "       * *"}, {}, 4, true},
        {"odd chain shares a CLB",
         {"       * *   (6 slices)", "       * *", "         *"},
         {3},
         3,
         true},
        {"too few to occupy every mark", {"       * *   (8 slices)", "       * *"}, {4}, 1, false},
        {"more than the marks hold", {"       * *   (9 slices)", "       * *"}, {4}, 5, false},
        {"over the slice figure", {"       * *   (5 slices)", "       * *"}, {2}, 4, false},
        {"chain longer than a column", {"       * *   (8 slices)", "       * *"}, {5}, 2, false},
    };
    for (const PackingCase& c : cases) {
        Fixture fixture = groupsFor(c.chainSlices, c.looseSlices);
        const Floorplan floorplan = readFloorplan(c.picture, 2);
        if (!c.fits) {
            EXPECT_THROW(placeGroups(fixture.design, fixture.groups, floorplan), std::runtime_error)
                << c.title;
            continue;
        }
        ASSERT_NO_THROW(placeGroups(fixture.design, fixture.groups, floorplan)) << c.title;
        std::set<std::pair<int, int>> marks;
        for (std::size_t column = 0; column < floorplan.markedRows.size(); ++column) {
            for (int row : floorplan.markedRows[column]) {
                marks.insert({row, static_cast<int>(column) + 1});
            }
        }
        std::set<std::pair<int, int>> occupied;
        std::set<Site> sites;
        for (const Instance& instance : fixture.design.instances) {
            ASSERT_TRUE(instance.site) << c.title;
            occupied.insert({instance.site->row, instance.site->column});
            // With one LUT per slice, a site that is already in the set means two groups were put
            // in the same slice.
            EXPECT_TRUE(sites.insert(*instance.site).second) << c.title << ": slice used twice";
        }
        EXPECT_EQ(occupied, marks) << c.title;
    }
}

TEST(SlicePacker, ReadsMarksOnlyInTheGridColumnsAndTheFigureInAnyCase) {
    // The third asterisk of the first row belongs to the legend, beyond grid column 2, and must
    // not count as a mark. The second row has its only mark in column 2, which gives rows {1} and
    // {1, 2}.
    const Floorplan floorplan = readFloorplan(
        {"       * *             * indicates occupied CLB.", "         *   (42 Slices)"}, 2);
    EXPECT_EQ(floorplan.sliceBudget, 42);
    EXPECT_EQ(floorplan.markedRows, (std::vector<std::vector<int>>{{1}, {1, 2}}));
    // A picture without a slice figure is refused, since there would be no budget to place
    // against.
    EXPECT_THROW(readFloorplan({"       * *"}, 2), std::runtime_error);
}

}  // namespace
}  // namespace coefgen::templategen
