#include "generator/arithmetic/pipeline_plan.h"

#include <algorithm>
#include <numeric>
#include <string_view>

#include "device/delays.h"
#include "device/primitive_cells.h"

namespace coefgen::generator {

namespace {

namespace delays = device::delays;

// Two CLBs apart: a placed stage keeps most of its routes that short.
constexpr int kEstimatedRoute = delays::routeDelay(2);

int arrivalAtPin(const EstimatedInput& input) {
    return input.arrival + (input.dedicated ? 0 : kEstimatedRoute);
}

}  // namespace

int estimatedOutput(device::CellKind cell, const std::vector<EstimatedInput>& inputs) {
    if (cell == device::CellKind::kDff) {
        return delays::kClockToQ;
    }
    int arrival = kUntimed;
    for (std::size_t pin = 0; pin < inputs.size(); ++pin) {
        if (inputs[pin].arrival != kUntimed) {
            arrival = std::max(
                arrival,
                arrivalAtPin(inputs[pin]) +
                    delays::arcDelay(cell, device::primitiveCell(cell).inputs[pin]).value_or(0));
        }
    }
    return arrival;
}

int estimatedCapture(const EstimatedInput& data) {
    return data.arrival == kUntimed ? kUntimed : arrivalAtPin(data) + delays::kSetup;
}

int estimatedShortestStage() {
    const EstimatedInput registered{delays::kClockToQ, false};
    const EstimatedInput halfSum{estimatedOutput(device::CellKind::kLut4, {registered}), true};
    return estimatedCapture(
        {estimatedOutput(device::CellKind::kCarryMux, {halfSum, registered, registered}), false});
}

int estimateResolution() {
    int resolution = std::gcd(std::gcd(delays::kClockToQ, delays::kSetup),
                              std::gcd(delays::kRegisteredInput, kEstimatedRoute));
    for (const device::PrimitiveCell& cell : device::kPrimitiveCells) {
        for (std::string_view pin : cell.inputs) {
            resolution = std::gcd(resolution, delays::arcDelay(cell.kind, pin).value_or(0));
        }
    }
    return resolution;
}

}  // namespace coefgen::generator
