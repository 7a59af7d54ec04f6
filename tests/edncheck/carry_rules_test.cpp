// The carry rules on the 8-bit fixture, whose one chain climbs R6C2.S1 ... R1C2.S1 two
// bits a slice (mux0, mux1 at the bottom): each case breaks one rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>

#include "edncheck/check_helpers.h"
#include "edncheck/fixture_netlist.h"

namespace coefgen::edncheck::test {
namespace {

// Every instance placed in `from` moves to `to`.
void moveSlice(FixtureNetlist& netlist, const std::string& from, const std::string& to) {
    // The match is on the whole place string, so every cell of the slice moves together and stays
    // consistent inside it; only the relations to the slices above and below change. A place that
    // no instance has leaves the netlist as it was, without an error.
    for (auto& instance : netlist.instances) {
        if (instance.place == from) {
            instance.place = to;
        }
    }
}

struct CarryCase {
    // Also serves as the test name, so it must be unique in the suite and hold only characters
    // gtest accepts there.
    const char* label;
    // Receives a freshly built fixture and edits it in place, so no case sees the damage of
    // another.
    std::function<void(FixtureNetlist&)> mutate;
    // The failure's text through to its end, without the newline; the test appends that before
    // searching.
    const char* message;  // one of the failures
};

class CarryRuleViolations : public ::testing::TestWithParam<CarryCase> {};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of CarryCase.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const CarryCase& c, std::ostream* out) {
    *out << c.label;
}

TEST_P(CarryRuleViolations, AreNamedWithCellPlaceAndRule) {
    FixtureNetlist netlist = combinatorial8();
    GetParam().mutate(netlist);
    const std::string failures = joined(checkText(netlist.text()).failures);
    // One mutation can break a rule at several places: with R5C2.S1 moved to R5C1.S1, both mux2
    // entering the slice and mux4 leaving it cross columns. So the expected failure is searched
    // for among all of them, and the newline ensures that the message matches to the end of its
    // line.
    EXPECT_NE(failures.find(std::string(GetParam().message) + "\n"), std::string::npos) << failures;
}

// The places in the messages follow from the bit number: mux b stands in row 6 - b / 2, so mux2
// and mux3 are in R5 and mux4 is in R4. The half-sum LUT of bit b is lut(24 + b), as lut26 is for
// mux2.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, CarryRuleViolations,
    ::testing::Values(
        CarryCase{"ChainRunsDown",
                  [](FixtureNetlist& n) {
                      // The chain's slices in the reverse order: bit 0 at the top.
                      for (auto& instance : n.instances) {
                          const auto& p = instance.place;
                          if (p.size() == 7 && p.substr(2) == "C2.S1") {
                              // Rows 1 to 6 are mirrored: R6 becomes R1 and R5 becomes R2, which
                              // puts mux1 at R1 and mux2 at R2. The new string is complete before
                              // it is assigned, so reading the row through p, a reference to the
                              // same place, is sound.
                              instance.place = "R" + std::to_string(7 - (p[1] - '0')) + "C2.S1";
                          }
                      }
                  },
                  "CARRY_MUX mux2 at R2C2.S1 takes its carry from CARRY_MUX mux1 at R1C2.S1, "
                  "above it: a chain climbs from its lowest bit at the bottom, it never runs "
                  "down"},
        CarryCase{"ChainMovesSideways",
                  [](FixtureNetlist& n) { moveSlice(n, "R5C2.S1", "R5C1.S1"); },
                  "CARRY_MUX mux2 at R5C1.S1 takes its carry from CARRY_MUX mux1 at R6C2.S1, in "
                  "another column: carry never moves sideways"},
        CarryCase{"ChainHopsBetweenSlices",
                  [](FixtureNetlist& n) { moveSlice(n, "R5C2.S1", "R5C2.S0"); },
                  "CARRY_MUX mux4 at R4C2.S1 takes its carry from CARRY_MUX mux3 at R5C2.S0, in "
                  "the other slice: carry never moves between slice 0 and slice 1"},
        CarryCase{"ChainSkipsARow", [](FixtureNetlist& n) { moveSlice(n, "R6C2.S1", "R7C2.S1"); },
                  "CARRY_MUX mux2 at R5C2.S1 takes its carry from CARRY_MUX mux1 at R7C2.S1, "
                  "not the CLB directly below: a chain fills adjacent slices of one slice "
                  "column"},
        CarryCase{"CarryLeavesFromTheLowerBit",
                  [](FixtureNetlist& n) {
                      // Bit 0 moved out, so mux1 is the lower bit of R6C2.S1.
                      for (const char* name : {"mux0", "lut24", "xor0"}) {
                          // The mux, LUT and XOR of bit 0 move together, so the bit stays whole in
                          // its new slice.
                          n.instance(name).place = "R6C1.S1";
                      }
                  },
                  "CARRY_MUX mux2 at R5C2.S1 takes its carry from CARRY_MUX mux1 at R6C2.S1, the "
                  "lower bit of its slice: carry leaves a slice from its upper bit only"},
        CarryCase{"TwoUnrelatedBitsInASlice",
                  [](FixtureNetlist& n) {
                      // mux3 and mux6 trade places, so both slices still hold two CARRY_MUX. What
                      // changes is the pairing: mux2 with mux6 in R5, mux3 with mux7 in R3.
                      n.instance("mux3").place = "R3C2.S1";
                      n.instance("mux6").place = "R5C2.S1";
                  },
                  "CARRY_MUX mux2 at R5C2.S1 shares its slice with CARRY_MUX mux6, which is not "
                  "the next bit of its chain: the two CARRY_MUX of a slice are consecutive bits "
                  "of one chain"},
        CarryCase{
            "CarryForks",
            [](FixtureNetlist& n) {
                n.instances.push_back({"spur", "CARRY_MUX", "", "", "R4C1.S1"});
                // The net from mux1 to the CI of mux2 gains a second CI, which is the fork.
                n.netJoining(instancePin("O", "mux1")).pins.push_back(instancePin("CI", "spur"));
                // The spur's S and DI are tied to ground so that they are not left unconnected.
                auto& ground = n.netJoining(instancePin("G", "gnd0"));
                ground.pins.push_back(instancePin("S", "spur"));
                ground.pins.push_back(instancePin("DI", "spur"));
            },
            "CARRY_MUX mux1 at R6C2.S1 drives the CI of 2 CARRY_MUX (mux2, spur): a carry "
            "goes on to one bit only, it never forks"},
        CarryCase{"XorOutsideItsSlice",
                  [](FixtureNetlist& n) { n.instance("xor3").place = "R5C1.S1"; },
                  "CARRY_XOR xor3 at R5C1.S1 is outside the slice of its bit's CARRY_MUX mux3 at "
                  "R5C2.S1: a sum bit sits in the slice of its carry"},
        CarryCase{"HalfSumLutOutsideItsSlice",
                  [](FixtureNetlist& n) { n.instance("lut26").place = "R5C1.S1"; },
                  "CARRY_MUX mux2 at R5C2.S1 takes S from LUT4 lut26 at R5C1.S1, outside its "
                  "slice: it comes from the bit's half-sum LUT4 in its slice"},
        CarryCase{
            "SumInputNotFromALut",
            [](FixtureNetlist& n) {
                auto& local = n.netJoining(instancePin("LI", "xor5")).pins;
                // The pin leaves its old net before it joins the net of mux0, since a pin on two
                // nets would have two drivers.
                local.erase(std::find(local.begin(), local.end(), instancePin("LI", "xor5")));
                n.netJoining(instancePin("O", "mux0")).pins.push_back(instancePin("LI", "xor5"));
            },
            "CARRY_XOR xor5 at R4C2.S1 takes LI from CARRY_MUX mux0 at R6C2.S1: it comes "
            "from the bit's half-sum LUT4 in its slice"}),
    [](const auto& info) { return std::string(info.param.label); });

struct TopSumCase {
    const char* label;
    const char* place;  // of the sum bit above the last carry, and of its half-sum LUT4
    bool passes;
};

class TopSumBit : public ::testing::TestWithParam<TopSumCase> {};

void PrintTo(const TopSumCase& c, std::ostream* out) {
    *out << c.label;
}

// The sum bit above a chain's last CARRY_MUX may stand in that slice or in the one
// directly above it, nowhere else. The fixture in one column of CLBs puts its chain at
// R64C1.S1 ... R59C1.S1; without mux11, xor11 is the sum bit above mux10 at R59C1.S1.
TEST_P(TopSumBit, SitsInOrDirectlyAboveTheLastCarrySlice) {
    FixtureNetlist netlist = kcmFixture({8, false, 100, true, {}});
    ASSERT_EQ(netlist.instance("mux10").place, "R59C1.S1");
    netlist.instances.erase(std::find_if(netlist.instances.begin(), netlist.instances.end(),
                                         [](const auto& i) { return i.name == "mux11"; }));
    for (auto& net : netlist.nets) {
        std::erase_if(net.pins, [](const std::string& p) {
            return p.find("(instanceRef mux11)") != std::string::npos;
        });
    }
    netlist.instance("xor11").place = GetParam().place;
    netlist.instance("lut35").place = GetParam().place;
    const std::string rule = "CARRY_XOR xor11 at " + std::string(GetParam().place) +
                             " takes the carry of CARRY_MUX mux10 at R59C1.S1, the last bit of "
                             "its chain, but sits neither in that slice nor in the slice "
                             "directly above it\n";
    const std::string failures = joined(checkText(netlist.text()).failures);
    if (GetParam().passes) {
        EXPECT_EQ(failures, "");
    } else {
        EXPECT_NE(failures.find(rule), std::string::npos) << failures;
    }
}

INSTANTIATE_TEST_SUITE_P(Places, TopSumBit,
                         ::testing::Values(TopSumCase{"InTheLastSlice", "R59C1.S1", true},
                                           TopSumCase{"DirectlyAbove", "R58C1.S1", true},
                                           TopSumCase{"DirectlyBelow", "R60C1.S1", false},
                                           TopSumCase{"TwoAbove", "R57C1.S1", false},
                                           TopSumCase{"BesideInSliceZero", "R59C1.S0", false},
                                           TopSumCase{"AboveInSliceZero", "R58C1.S0", false}),
                         [](const auto& info) { return std::string(info.param.label); });

// A LUT4 at `place` on x(0), and a CARRY_XOR beside it whose LI it drives and whose CI
// is on GND, like the first bit of every chain.
void addSumOnGround(FixtureNetlist& netlist, const std::string& name, const std::string& place) {
    netlist.instances.push_back({name + "_h", "LUT4", "init", "5555", place});
    netlist.instances.push_back({name, "CARRY_XOR", "", "", place});
    netlist.netJoining("(portRef (member x 7))").pins.push_back(instancePin("I0", name + "_h"));
    auto& ground = netlist.netJoining(instancePin("G", "gnd0")).pins;
    for (const char* pin : {"I1", "I2", "I3"}) {
        ground.push_back(instancePin(pin, name + "_h"));
    }
    ground.push_back(instancePin("CI", name));
    netlist.nets.push_back(
        {name + "_li", {instancePin("O", name + "_h"), instancePin("LI", name)}});
}

// GND is one net that every chain's first bit shares, so it names no bit: a CARRY_XOR on
// it belongs to the chain whose first CARRY_MUX takes S from the LUT4 on its LI.
TEST(ConstantCarry, ASumWithNoCarryMuxOfItsOwnStandsAlone) {
    FixtureNetlist netlist = combinatorial8();
    ASSERT_EQ(netlist.instance("mux0").place, "R6C2.S1");
    addSumOnGround(netlist, "solo", "R9C9.S1");
    EXPECT_EQ(joined(checkText(netlist.text()).failures), "");
}

TEST(ConstantCarry, ASumStaysWithTheChainOfItsHalfSumLutNotAnotherOnGround) {
    FixtureNetlist netlist = combinatorial8();
    // Another chain's first bit on GND at R9C9.S0, and bit 0's sum moved into its slice.
    addSumOnGround(netlist, "other", "R9C9.S0");
    netlist.instances.push_back({"other_c", "CARRY_MUX", "", "", "R9C9.S0"});
    netlist.netJoining(instancePin("O", "other_h")).pins.push_back(instancePin("S", "other_c"));
    auto& ground = netlist.netJoining(instancePin("G", "gnd0")).pins;
    ground.push_back(instancePin("DI", "other_c"));
    ground.push_back(instancePin("CI", "other_c"));
    netlist.instance("xor0").place = "R9C9.S0";
    const std::string failures = joined(checkText(netlist.text()).failures);
    EXPECT_NE(failures.find("CARRY_XOR xor0 at R9C9.S0 is outside the slice of its bit's "
                            "CARRY_MUX mux0 at R6C2.S1: a sum bit sits in the slice of its "
                            "carry\n"),
              std::string::npos)
        << failures;
}

}  // namespace
}  // namespace coefgen::edncheck::test
