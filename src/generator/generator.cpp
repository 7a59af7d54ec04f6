#include "generator/generator.h"

#include <algorithm>
#include <set>

#include "generator/architecture.h"
#include "generator/edif_writer.h"
#include "generator/model_timing.h"
#include "generator/placement.h"

namespace coefgen::generator {

GeneratedMultiplier generateMultiplier(const GenerationRequest& request,
                                       std::string_view designName) {
    Architecture built = buildArchitecture(
        designName, {request.inputBits, request.coefficientBits, request.pipelined},
        TableContents{request.coefficient, request.signedInput});
    placeInOwnRegion(built.netlist, built.groups, generatedDesignSettings());
    const MultiplierNetlist& netlist = built.netlist;
    GeneratedMultiplier result;
    result.outputBits = static_cast<int>(netlist.yNets.size());
    result.stages = netlist.stages;
    std::set<std::pair<int, int>> clbs;
    std::set<device::SliceSite> slices;
    int width = 0;
    for (const Instance& instance : netlist.instances) {
        if (instance.site) {
            clbs.insert({instance.site->row, instance.site->column});
            slices.insert(*instance.site);
            width = std::max(width, instance.site->column);
        }
    }
    result.occupiedClbs.assign(clbs.begin(), clbs.end());
    result.slices = static_cast<int>(slices.size());
    // The ports stand beside the picture, which is as wide as the CLBs occupied.
    result.timing = timing::analyseTiming(timingViewOf(netlist, width)).figure();
    result.edifText = edifText(netlist, kNetlistForm);
    return result;
}

}  // namespace coefgen::generator
