// The fabric's connections and delays against the device model's timing table: every
// cell arc, every dedicated path and its near misses (the slice two rows up, the other
// slice index, the next column, the slice below), general routes and the port routes.
#include "device/fabric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "device/delays.h"

namespace coefgen::device::fabric {
namespace {

int picoseconds(double ns) {
    return static_cast<int>(std::lround(ns * 1000));
}

std::string cellName(CellKind kind) {
    return std::string(primitiveCell(kind).name);
}

TEST(FabricDelays, AreTheTimingTable) {
    struct Arc {
        CellKind kind;
        std::string_view pin;
        std::optional<double> ns;  // nothing where no arc runs to the output
    };
    const Arc arcs[] = {
        {CellKind::kLut4, "I0", 0.8},        {CellKind::kLut4, "I1", 0.8},
        {CellKind::kLut4, "I2", 0.8},        {CellKind::kLut4, "I3", 0.8},
        {CellKind::kCarryMux, "S", 0.6},     {CellKind::kCarryMux, "DI", 0.5},
        {CellKind::kCarryMux, "CI", 0.1},    {CellKind::kCarryXor, "LI", 0.6},
        {CellKind::kCarryXor, "CI", 0.6},    {CellKind::kDff, "D", std::nullopt},
        {CellKind::kDff, "C", std::nullopt},
    };
    for (const Arc& arc : arcs) {
        const std::optional<int> expected =
            arc.ns ? std::optional(picoseconds(*arc.ns)) : std::nullopt;
        EXPECT_EQ(delays::arcDelay(arc.kind, arc.pin), expected)
            << cellName(arc.kind) << "." << arc.pin;
    }
    EXPECT_EQ(delays::kClockToQ, picoseconds(1.3));
    EXPECT_EQ(delays::kSetup, picoseconds(0.9));
    EXPECT_EQ(delays::kRegisteredInput, picoseconds(1.0));
    for (int d : {0, 1, 2, 7}) {
        EXPECT_EQ(delays::routeDelay(d), picoseconds(0.7 + 0.25 * d)) << d << " CLBs";
    }
}

TEST(FabricPorts, RouteFromTheLeftEdgeAndToTheRightEdge) {
    for (int column : {1, 2, 5}) {
        EXPECT_EQ(inputPortDelay(column), picoseconds(0.7 + 0.25 * column)) << column;
    }
    struct Out {
        int column, width;
        double ns;
    };
    for (const Out& out : {Out{2, 2, 0.95}, Out{1, 2, 1.2}, Out{1, 5, 1.95}, Out{0, 3, 1.7}}) {
        EXPECT_EQ(outputPortDelay(out.column, out.width), picoseconds(out.ns))
            << "column " << out.column << " of " << out.width;
    }
}

// Every connection from the slice at R5C3.S0: dedicated where the silicon has the wire,
// else a general route by CLB distance.
TEST(FabricConnections, AreDedicatedExactlyWhereTheSiliconHasTheWire) {
    const SliceSite here{5, 3, 0};
    const SliceSite above{4, 3, 0};
    struct Case {
        std::string rule;
        PlacedDriver driver;
        CellKind load;
        std::string_view pin;
        SliceSite at;
        double ns;
    };
    const PlacedDriver upperMux{CellKind::kCarryMux, here, true};
    const PlacedDriver lowerMux{CellKind::kCarryMux, here, false};
    const PlacedDriver lut{CellKind::kLut4, here};
    const PlacedDriver sum{CellKind::kCarryXor, here};
    const PlacedDriver reg{CellKind::kDff, here};
    const Case cases[] = {
        // Carry into a CARRY_MUX.
        {"carry to the upper bit of its slice", lowerMux, CellKind::kCarryMux, "CI", here, 0},
        {"carry out of the upper bit up one slice", upperMux, CellKind::kCarryMux, "CI", above, 0},
        {"carry out of the lower bit up one slice", lowerMux, CellKind::kCarryMux, "CI", above,
         0.95},
        {"carry two slices up", upperMux, CellKind::kCarryMux, "CI", {3, 3, 0}, 1.2},
        {"carry up into the other slice index",
         upperMux,
         CellKind::kCarryMux,
         "CI",
         {4, 3, 1},
         0.95},
        {"carry up into the next column", upperMux, CellKind::kCarryMux, "CI", {4, 4, 0}, 1.2},
        {"carry down one slice", upperMux, CellKind::kCarryMux, "CI", {6, 3, 0}, 0.95},
        {"carry sideways in its CLB", upperMux, CellKind::kCarryMux, "CI", {5, 3, 1}, 0.7},
        // Carry into a CARRY_XOR.
        {"carry to a sum bit of its slice", upperMux, CellKind::kCarryXor, "CI", here, 0},
        {"carry of the lower bit to the sum above", lowerMux, CellKind::kCarryXor, "CI", above, 0},
        {"carry to a sum two slices up", lowerMux, CellKind::kCarryXor, "CI", {3, 3, 0}, 1.2},
        {"carry to a sum in the other slice", lowerMux, CellKind::kCarryXor, "CI", {5, 3, 1}, 0.7},
        {"carry to a sum below", lowerMux, CellKind::kCarryXor, "CI", {6, 3, 0}, 0.95},
        {"a LUT into a CI", lut, CellKind::kCarryXor, "CI", here, 0.7},
        {"a sum bit into a CI", sum, CellKind::kCarryMux, "CI", here, 0.7},
        // Half sums.
        {"half sum to S in its slice", lut, CellKind::kCarryMux, "S", here, 0},
        {"half sum to S in the other slice", lut, CellKind::kCarryMux, "S", {5, 3, 1}, 0.7},
        {"half sum to S a CLB up", lut, CellKind::kCarryMux, "S", above, 0.95},
        {"half sum to LI in its slice", lut, CellKind::kCarryXor, "LI", here, 0},
        {"half sum to LI a CLB up", lut, CellKind::kCarryXor, "LI", above, 0.95},
        {"a register into S", reg, CellKind::kCarryMux, "S", here, 0.7},
        {"a LUT into DI", lut, CellKind::kCarryMux, "DI", here, 0.7},
        // Register data.
        {"LUT to D in its slice", lut, CellKind::kDff, "D", here, 0},
        {"sum bit to D in its slice", sum, CellKind::kDff, "D", here, 0},
        {"sum bit to D in the other slice", sum, CellKind::kDff, "D", {5, 3, 1}, 0.7},
        {"carry to D in its slice", upperMux, CellKind::kDff, "D", here, 0.7},
        {"register to D in its slice", reg, CellKind::kDff, "D", here, 0.7},
        // General routes.
        {"LUT to LUT in its slice", lut, CellKind::kLut4, "I0", here, 0.7},
        {"LUT to LUT three CLBs away", lut, CellKind::kLut4, "I2", {5, 6, 1}, 1.45},
        {"register to LUT five CLBs away", reg, CellKind::kLut4, "I1", {3, 6, 0}, 1.95},
    };
    for (const Case& c : cases) {
        const PlacedLoad load{c.load, c.pin, c.at};
        EXPECT_EQ(connectionDelay(c.driver, load), picoseconds(c.ns)) << c.rule;
        EXPECT_EQ(isDedicatedPath(c.driver, load), c.ns == 0) << c.rule;
    }
}

// Before placement: the connections that some placement makes dedicated, by kind, and
// every one of them dedicated when both cells share a slice.
TEST(FabricConnections, MayBeDedicatedByKindsAlone) {
    struct Wire {
        CellKind driver, load;
        std::string_view pin;
        DedicatedWire wire;
    };
    const Wire wires[] = {
        {CellKind::kCarryMux, CellKind::kCarryMux, "CI", DedicatedWire::kCarry},
        {CellKind::kCarryMux, CellKind::kCarryXor, "CI", DedicatedWire::kCarry},
        {CellKind::kLut4, CellKind::kCarryMux, "S", DedicatedWire::kSameSlice},
        {CellKind::kLut4, CellKind::kCarryXor, "LI", DedicatedWire::kSameSlice},
        {CellKind::kLut4, CellKind::kDff, "D", DedicatedWire::kSameSlice},
        {CellKind::kCarryXor, CellKind::kDff, "D", DedicatedWire::kSameSlice},
    };
    const SliceSite site{2, 2, 1};
    for (const PrimitiveCell& driver : kPrimitiveCells) {
        for (const PrimitiveCell& load : kPrimitiveCells) {
            for (std::string_view pin : load.inputs) {
                DedicatedWire expected = DedicatedWire::kNone;
                for (const Wire& w : wires) {
                    if (w.driver == driver.kind && w.load == load.kind && w.pin == pin) {
                        expected = w.wire;
                    }
                }
                const std::string name = std::string(driver.name) + " to " +
                                         std::string(load.name) + "." + std::string(pin);
                EXPECT_EQ(dedicatedWire(driver.kind, load.kind, pin), expected) << name;
                EXPECT_EQ(isDedicatedPath({driver.kind, site, false}, {load.kind, pin, site}),
                          expected != DedicatedWire::kNone)
                    << name;
            }
        }
    }
}

}  // namespace
}  // namespace coefgen::device::fabric
