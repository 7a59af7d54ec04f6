// The placer on small pictures: every marked CLB gets an instance, nothing lands outside
// the marks, chains climb one slice column, a layout that cannot meet the picture is
// refused, and operands end up beside the adder bits they feed.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "templategen/placement.h"
#include "templategen/route_spans.h"

namespace coefgen::templategen {
namespace {

// One LUT4 per half slice, so each group is one instance.
struct Fixture {
    MultiplierNetlist netlist;
    PlacementGroups groups;

    // Appends a LUT4 and returns its index in netlist.instances, which is how the groups refer to
    // it. A half-sum LUT counts as having fixed contents; the others are marked as placeholders.
    int addLut(const std::string& name, bool halfSum) {
        Instance lut;
        lut.name = name;
        lut.cell = CellKind::kLut4;
        lut.initIsPlaceholder = !halfSum;
        // The net number is read before the name is pushed, so it is the index that name is about
        // to get: the first LUT drives net 0. With the steps swapped, each output would point one
        // past its own name.
        lut.output = {"O", static_cast<int>(netlist.netNames.size())};
        netlist.netNames.push_back(name + "_o");
        netlist.instances.push_back(lut);
        return static_cast<int>(netlist.instances.size()) - 1;
    }
};

// Chain LUTs are created before loose ones, so a single chain of 8 bits owns instances 0 to 7 in
// bit order. The operand test below relies on this when it indexes instances by bit.
Fixture groupsFor(const std::vector<int>& chainBits, int looseHalves) {
    Fixture fixture;
    for (int bits : chainBits) {
        std::vector<SliceHalf> chain;
        for (int bit = 0; bit < bits; ++bit) {
            chain.push_back(
                {fixture.addLut("h" + std::to_string(fixture.netlist.instances.size()), true)});
        }
        fixture.groups.chains.push_back(chain);
    }
    for (int i = 0; i < looseHalves; ++i) {
        fixture.groups.loose.push_back(
            {fixture.addLut("l" + std::to_string(fixture.netlist.instances.size()), false)});
    }
    return fixture;
}

struct PackingCase {
    std::string title;
    std::vector<std::string_view> picture;  // two grid columns
    std::vector<int> chainBits;
    int looseHalves;
    bool fits;
};

TEST(Placer, FillsEveryMarkOrRefuses) {
    // Counts are in halves: two to a slice, two slices to a CLB. Four marks thus hold 16 halves,
    // which 4 + 12 fills exactly and 4 + 13 exceeds even though nine slices are allowed. With a
    // figure of 5, 4 + 8 halves need six slices and must be refused. Six chain bits need three
    // rows where the column has two.
    const std::vector<PackingCase> cases = {
        {"exact fill", {"       * *   (8 slices)", "       * *"}, {4}, 12, true},
        {"one slice per CLB", {"       * *   (4 slices)", "       * *"}, {}, 4, true},
        {"two chains side by side", {"       * *   (8 slices)", "       * *"}, {4, 4}, 8, true},
        {"odd chain keeps its top slice",
         {"       * *   (6 slices)", "       * *", "         *"},
         {5},
         6,
         true},
        {"too few to occupy every mark", {"       * *   (8 slices)", "       * *"}, {4}, 1, false},
        {"more than the marks hold", {"       * *   (9 slices)", "       * *"}, {4}, 13, false},
        {"over the slice figure", {"       * *   (5 slices)", "       * *"}, {4}, 8, false},
        {"chain taller than a column", {"       * *   (8 slices)", "       * *"}, {6}, 4, false},
    };
    for (const PackingCase& c : cases) {
        Fixture fixture = groupsFor(c.chainBits, c.looseHalves);
        const PictureMarks marks = readPictureMarks(c.picture, 2);
        if (!c.fits) {
            EXPECT_THROW(placeGroups(fixture.netlist, fixture.groups, marks), std::runtime_error)
                << c.title;
            continue;
        }
        ASSERT_NO_THROW(placeGroups(fixture.netlist, fixture.groups, marks)) << c.title;
        std::set<std::pair<int, int>> markedClbs;
        for (std::size_t column = 0; column < marks.markedRows.size(); ++column) {
            for (int row : marks.markedRows[column]) {
                // The outer index of markedRows starts at 0, while site columns start at 1.
                markedClbs.insert({row, static_cast<int>(column) + 1});
            }
        }
        std::set<std::pair<int, int>> occupied;
        std::map<device::SliceSite, int> lutsPerSlice;
        for (const Instance& instance : fixture.netlist.instances) {
            // Fatal, because the lines below dereference the site.
            ASSERT_TRUE(instance.site) << c.title;
            occupied.insert({instance.site->row, instance.site->column});
            EXPECT_LE(++lutsPerSlice[*instance.site], 2) << c.title << ": slice overfull";
        }
        // Equality checks both directions: a mark left empty and an instance outside the marks
        // each fail.
        EXPECT_EQ(occupied, markedClbs) << c.title;
        EXPECT_LE(static_cast<int>(lutsPerSlice.size()), marks.sliceBudget) << c.title;
        for (const auto& chain : fixture.groups.chains) {
            const device::SliceSite bottom = *fixture.netlist.instances[chain.front().front()].site;
            for (std::size_t bit = 0; bit < chain.size(); ++bit) {
                const device::SliceSite& site = *fixture.netlist.instances[chain[bit].front()].site;
                // Rows count downwards, so climbing lowers the row by one for every two bits. Bits
                // 0 to 4 of a chain starting in row 3 sit in rows 3, 3, 2, 2 and 1.
                EXPECT_EQ(site, (device::SliceSite{bottom.row - static_cast<int>(bit) / 2,
                                                   bottom.column, bottom.slice}))
                    << c.title << ": bit " << bit << " off its slice column";
            }
            const auto& rows = marks.markedRows[bottom.column - 1];
            EXPECT_EQ(bottom.row, rows.back()) << c.title << ": chain not from the bottom";
        }
    }
}

// Eight adder bits, each fed by its own operand LUT, and eight LUTs that feed nothing: the
// operands belong in the other slice column of the chain's CLBs, the rest in the other
// grid column, so that no route leaves its CLB.
TEST(Placer, PutsEveryOperandBesideItsAdderBit) {
    Fixture fixture = groupsFor({8}, 8);
    for (int bit = 0; bit < 8; ++bit) {
        const int feeder = fixture.addLut("f" + std::to_string(bit), false);
        // The feeder is added before this element is accessed, since growing the instance vector
        // may move its elements.
        fixture.netlist.instances[bit].inputs = {
            {"I0", fixture.netlist.instances[feeder].output.net}};
        fixture.groups.loose.push_back({feeder});
    }
    // The figure leaves no spare slice: 24 halves fill all twelve. Chain and operands take both
    // slices of four CLBs, and the eight idle LUTs then cover the other four CLBs with one slice
    // each.
    const PictureMarks marks =
        readPictureMarks({"       * *   (12 slices)", "       * *", "       * *", "       * *"}, 2);
    placeGroups(fixture.netlist, fixture.groups, marks);
    EXPECT_EQ(placedSpans(fixture.netlist).total, 0);
    EXPECT_EQ(placedSpans(fixture.netlist).largest, 0);
}

}  // namespace
}  // namespace coefgen::templategen
