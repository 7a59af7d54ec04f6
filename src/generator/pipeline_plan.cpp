#include "generator/pipeline_plan.h"

#include <algorithm>

#include "device/delays.h"

namespace coefgen::generator {

namespace {

namespace delays = device::delays;

// Two CLBs apart: a placed stage keeps most of its routes that short.
constexpr int kEstimatedRoute = delays::kRouteBase + 2 * delays::kRoutePerClb;

int arrivalAtPin(const EstimatedInput& input) {
    return input.arrival + (input.dedicated ? 0 : kEstimatedRoute);
}

// The delay from the input to the output of the cell.
int cellDelay(device::CellKind cell, std::size_t pin) {
    switch (cell) {
        case device::CellKind::kLut4:
            return delays::kLut;
        case device::CellKind::kCarryMux: {
            constexpr int kByPin[] = {delays::kMuxSelect, delays::kMuxData, delays::kMuxCarry};
            return kByPin[std::min<std::size_t>(pin, 2)];
        }
        case device::CellKind::kCarryXor:
            return delays::kXor;
        default:
            return 0;
    }
}

}  // namespace

int estimatedOutput(device::CellKind cell, const std::vector<EstimatedInput>& inputs) {
    if (cell == device::CellKind::kDff) {
        return delays::kClockToQ;
    }
    int arrival = kUntimed;
    for (std::size_t pin = 0; pin < inputs.size(); ++pin) {
        if (inputs[pin].arrival != kUntimed) {
            arrival = std::max(arrival, arrivalAtPin(inputs[pin]) + cellDelay(cell, pin));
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

}  // namespace coefgen::generator
