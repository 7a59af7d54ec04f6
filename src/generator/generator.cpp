#include "generator/generator.h"

#include <algorithm>
#include <optional>
#include <set>

#include "generator/architecture.h"
#include "generator/edif_writer.h"
#include "generator/model_timing.h"
#include "generator/placement.h"
#include "generator/sized_multiplier.h"

namespace coefgen::generator {

namespace {

struct Placed {
    Architecture architecture;
    int width = 0;   // of the picture: the grid columns the CLBs occupied reach
    int timing = 0;  // ps, as GeneratedMultiplier::timing
};

Placed placed(Architecture built) {
    Placed result{std::move(built)};
    MultiplierNetlist& netlist = result.architecture.netlist;
    placeInOwnRegion(netlist, result.architecture.groups, generatedDesignSettings());
    for (const Instance& instance : netlist.instances) {
        if (instance.site) {
            result.width = std::max(result.width, instance.site->column);
        }
    }
    // The ports stand beside the picture, which is as wide as the CLBs occupied.
    result.timing = timing::analyseTiming(timingViewOf(netlist, result.width)).figure();
    return result;
}

// The sized multiplier: of the ways that cost least, the one placed with the shortest
// period or delay.
Placed placedToFit(const GenerationRequest& request, std::string_view designName) {
    std::vector<Architecture> candidates =
        sizedCandidates(designName, {request.inputBits, request.coefficient, request.signedInput,
                                     request.pipelined, request.lowestBit, request.rounding});
    const SizedCost least = costOf(candidates.front());
    std::optional<Placed> best;
    for (Architecture& candidate : candidates) {
        if (costOf(candidate) != least) {
            break;
        }
        Placed next = placed(std::move(candidate));
        if (!best || next.timing < best->timing) {
            best = std::move(next);
        }
    }
    return std::move(*best);
}

}  // namespace

GeneratedMultiplier generateMultiplier(const GenerationRequest& request,
                                       std::string_view designName) {
    // Only the multiplier sized to K keeps some bits of the product, rounded, or meets a
    // period.
    const bool sized = request.fitCoefficient || request.lowestBit > 0 ||
                       request.rounding != Rounding::kDown || request.targetPeriod != 0;
    const Placed made =
        sized ? placedToFit(request, designName)
              : placed(buildArchitecture(
                    designName, {request.inputBits, request.coefficientBits, request.pipelined},
                    TableContents{request.coefficient, request.signedInput}));
    const MultiplierNetlist& netlist = made.architecture.netlist;
    GeneratedMultiplier result;
    result.outputBits = static_cast<int>(netlist.yNets.size());
    result.stages = netlist.stages;
    std::set<std::pair<int, int>> clbs;
    std::set<device::SliceSite> slices;
    for (const Instance& instance : netlist.instances) {
        if (instance.site) {
            clbs.insert({instance.site->row, instance.site->column});
            slices.insert(*instance.site);
        }
    }
    result.occupiedClbs.assign(clbs.begin(), clbs.end());
    result.slices = static_cast<int>(slices.size());
    result.timing = made.timing;
    result.edifText = edifText(netlist, kNetlistForm);
    return result;
}

}  // namespace coefgen::generator
