// The placer on small pictures: every marked CLB gets an instance, nothing lands outside
// the marks, chains climb one slice column, a layout that cannot meet the picture is
// refused, operands end up beside the adder bits they feed, and the settings change the
// layout but never its rules.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "generator/lut_netlist.h"
#include "generator/placer/placement.h"
#include "generator/placer/route_spans.h"

namespace coefgen::generator {
namespace {

using test::lutNetlist;
using test::LutNetlist;

struct PackingCase {
    std::string title;
    std::vector<std::string_view> picture;  // two grid columns
    std::vector<int> chainBits;
    int looseHalves;
    bool fits;
};

// Every instance placed, exactly the marked CLBs occupied, no slice overfull, at most
// the slice figure in use, and every chain up one slice column, here as tall as the chain.
void expectKeepsThePicture(const LutNetlist& luts, const PictureMarks& marks,
                           const std::string& title) {
    std::set<std::pair<int, int>> markedClbs;
    for (std::size_t column = 0; column < marks.markedRows.size(); ++column) {
        for (int row : marks.markedRows[column]) {
            markedClbs.insert({row, static_cast<int>(column) + 1});
        }
    }
    std::set<std::pair<int, int>> occupied;
    std::map<device::SliceSite, int> lutsPerSlice;
    for (const Instance& instance : luts.netlist.instances) {
        ASSERT_TRUE(instance.site) << title;
        occupied.insert({instance.site->row, instance.site->column});
        EXPECT_LE(++lutsPerSlice[*instance.site], 2) << title << ": slice overfull";
    }
    EXPECT_EQ(occupied, markedClbs) << title;
    EXPECT_LE(static_cast<int>(lutsPerSlice.size()), marks.sliceBudget) << title;
    for (const auto& chain : luts.groups.chains) {
        const device::SliceSite bottom = *luts.netlist.instances[chain.front().front()].site;
        for (std::size_t bit = 0; bit < chain.size(); ++bit) {
            const device::SliceSite& site = *luts.netlist.instances[chain[bit].front()].site;
            EXPECT_EQ(site, (device::SliceSite{bottom.row - static_cast<int>(bit) / 2,
                                               bottom.column, bottom.slice}))
                << title << ": bit " << bit << " off its slice column";
        }
        const auto& rows = marks.markedRows[bottom.column - 1];
        EXPECT_EQ(bottom.row, rows.back()) << title << ": chain not from the bottom";
    }
}

TEST(Placer, FillsEveryMarkOrRefuses) {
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
        LutNetlist luts = lutNetlist(c.chainBits, c.looseHalves);
        const PictureMarks marks = readPictureMarks(c.picture, 2);
        if (!c.fits) {
            EXPECT_THROW(placeGroups(luts.netlist, luts.groups, marks), std::runtime_error)
                << c.title;
            continue;
        }
        ASSERT_NO_THROW(placeGroups(luts.netlist, luts.groups, marks)) << c.title;
        expectKeepsThePicture(luts, marks, c.title);
    }
}

// Eight adder bits, each fed by its own operand LUT, and eight LUTs that feed nothing: the
// operands belong in the other slice column of the chain's CLBs, the rest in the other
// grid column, so that no route leaves its CLB.
TEST(Placer, PutsEveryOperandBesideItsAdderBit) {
    LutNetlist luts = lutNetlist({8}, 8);
    for (int bit = 0; bit < 8; ++bit) {
        const int feeder = luts.addLut("f" + std::to_string(bit), false);
        luts.feed(bit, {feeder});
        luts.groups.loose.push_back({feeder});
    }
    const PictureMarks marks =
        readPictureMarks({"       * *   (12 slices)", "       * *", "       * *", "       * *"}, 2);
    placeGroups(luts.netlist, luts.groups, marks);
    EXPECT_EQ(placedSpans(luts.netlist).total, 0);
    EXPECT_EQ(placedSpans(luts.netlist).largest, 0);
}

// Eight one-slice chains on eight CLBs: more chain layouts (16^8) than a ranking could go
// through one by one; the ranking carries only the cheapest partial layouts on.
TEST(Placer, RanksTheLayoutsOfManyChains) {
    LutNetlist luts = lutNetlist({2, 2, 2, 2, 2, 2, 2, 2}, 8);
    const PictureMarks marks =
        readPictureMarks({"       * *   (12 slices)", "       * *", "       * *", "       * *"}, 2);
    ASSERT_NO_THROW(placeGroups(luts.netlist, luts.groups, marks));
    for (const auto& chain : luts.groups.chains) {
        EXPECT_EQ(*luts.netlist.instances[chain[0].front()].site,
                  *luts.netlist.instances[chain[1].front()].site);
    }
}

// The settings steer the search, never the rules: another seed, a short run, one start or
// no moves at all still give a layout that keeps the picture, and the same settings give
// the same layout again.
TEST(Placer, KeepsThePictureUnderAnySettingsAndRepeatsItself) {
    PlacerSettings otherSeed;
    otherSeed.seed = 7;
    PlacerSettings shortRun;
    shortRun.starts = 1;
    shortRun.movesPerUnit = 20;
    PlacerSettings noMoves;
    noMoves.movesPerUnit = 0;
    PlacerSettings chainsOften;
    chainsOften.chainMoveOneIn = 2;
    chainsOften.wholeSliceOneIn = 1;
    const std::vector<std::pair<std::string, PlacerSettings>> cases = {
        {"defaults", {}},
        {"other seed", otherSeed},
        {"short run", shortRun},
        {"no moves", noMoves},
        {"chains and whole slices often", chainsOften},
    };
    const PictureMarks marks = readPictureMarks({"       * * *   (10 slices)", "       * * *"}, 3);
    for (const auto& [title, settings] : cases) {
        std::vector<std::vector<device::SliceSite>> runs;
        for (int run = 0; run < 2; ++run) {
            LutNetlist luts = lutNetlist({4, 3}, 10);
            for (int bit = 0; bit < 7; ++bit) {
                luts.feed(bit, {7 + bit, 7 + (bit + 3) % 10});
            }
            luts.feed(16, {0, 6});
            placeGroups(luts.netlist, luts.groups, marks, settings);
            expectKeepsThePicture(luts, marks, title);
            runs.emplace_back();
            for (const Instance& instance : luts.netlist.instances) {
                runs.back().push_back(instance.site.value_or(device::SliceSite{}));
            }
        }
        EXPECT_EQ(runs[0], runs[1]) << title;
    }
}

}  // namespace
}  // namespace coefgen::generator
