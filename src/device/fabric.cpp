#include "device/fabric.h"

#include <cstdlib>

#include "device/delays.h"

namespace coefgen::device::fabric {

namespace {

// `lower` sits in the slice directly below `upper`: the next CLB down, same slice index.
bool directlyBelow(const SliceSite& lower, const SliceSite& upper) {
    return lower.column == upper.column && lower.slice == upper.slice && lower.row == upper.row + 1;
}

}  // namespace

DedicatedWire dedicatedWire(CellKind driver, CellKind load, std::string_view loadPin) {
    if (loadPin == "CI" && (load == CellKind::kCarryMux || load == CellKind::kCarryXor)) {
        return driver == CellKind::kCarryMux ? DedicatedWire::kCarry : DedicatedWire::kNone;
    }
    if ((loadPin == "S" && load == CellKind::kCarryMux) ||
        (loadPin == "LI" && load == CellKind::kCarryXor)) {
        return driver == CellKind::kLut4 ? DedicatedWire::kSameSlice : DedicatedWire::kNone;
    }
    if (loadPin == "D" && load == CellKind::kDff &&
        (driver == CellKind::kLut4 || driver == CellKind::kCarryXor)) {
        return DedicatedWire::kSameSlice;
    }
    return DedicatedWire::kNone;
}

bool isDedicatedPath(const PlacedDriver& driver, const PlacedLoad& load) {
    switch (dedicatedWire(driver.kind, load.kind, load.pin)) {
        case DedicatedWire::kCarry:
            // Carry climbs: from the slice below only out of its upper bit, into a mux.
            return driver.site == load.site ||
                   (directlyBelow(driver.site, load.site) &&
                    (load.kind == CellKind::kCarryXor || driver.upperCarryBit));
        case DedicatedWire::kSameSlice:
            return driver.site == load.site;
        case DedicatedWire::kNone:
            break;
    }
    return false;
}

int connectionDelay(const PlacedDriver& driver, const PlacedLoad& load) {
    return isDedicatedPath(driver, load) ? 0
                                         : delays::routeDelay(clbDistance(driver.site, load.site));
}

int inputPortDelay(int column) {
    return delays::routeDelay(column);
}

int outputPortDelay(int column, int width) {
    return delays::routeDelay(std::abs(width + 1 - column));
}

}  // namespace coefgen::device::fabric
