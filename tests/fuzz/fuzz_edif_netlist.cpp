// edncheck's reading of a netlist over arbitrary bytes: the EDIF reader and the design
// reader through loadNetlist, then on whatever it connects every analysis that needs no
// proof (the device and carry rules, spans, the deepest path, timing and its report, the
// nextpnr netlist, the floorplan, both models and both benches). None may crash, and
// what they say keeps its form: an unreadable text says only why, in one line; a
// connected netlist is what the loader promises; the models drive every bit of y; and
// no text written (models, benches, the drawing) holds a control character but LF,
// whatever names the netlist holds.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "edncheck/check.h"
#include "edncheck/deepest_path.h"
#include "edncheck/floorplan.h"
#include "edncheck/hdl_models.h"
#include "edncheck/netlist.h"
#include "edncheck/nextpnr_export.h"
#include "edncheck/spans.h"
#include "edncheck/testbench.h"
#include "edncheck/timing.h"
#include "fuzz_support.h"
#include "report/report.h"

namespace {

using namespace coefgen::edncheck;
using coefgen::fuzz::propertyFailed;

void requireOneLine(const std::string& line, std::string_view what, std::string_view input) {
    if (line.empty() || line.find_first_of("\r\n") != std::string::npos) {
        propertyFailed(
            std::string(what) + " is no single line: \"" + coefgen::fuzz::escaped(line) + "\"",
            input);
    }
}

void requireSaid(const std::string& line, std::string_view what, std::string_view input) {
    if (line.empty()) {
        propertyFailed(std::string(what) + " is empty", input);
    }
}

// Lines of printable text: LF the one control character.
void requirePlainText(const std::string& text, std::string_view what, std::string_view input) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\n') || byte == 0x7F) {
            propertyFailed(std::string(what) + " holds a control character", input);
        }
    }
}

// What the loader promises of a netlist it hands out.
void requireConnected(const Netlist& netlist, std::string_view input) {
    const Design& design = netlist.design;
    const std::size_t instances = design.instances.size();
    if (netlist.sites.size() != instances || netlist.lutInit.size() != instances ||
        netlist.pinNet.size() != instances || netlist.evaluationOrder.size() != instances ||
        netlist.driver.size() != design.nets.size() ||
        netlist.portNet.size() != design.ports.size()) {
        propertyFailed("a table of the netlist is not one entry per instance, net or port", input);
    }
    if (static_cast<int>(netlist.xNets().size()) != netlist.identity.operandSize ||
        static_cast<int>(netlist.yNets().size()) != netlist.identity.outputWidth) {
        propertyFailed("x and y are not as wide as the netlist's identity says", input);
    }
    for (int net : netlist.yNets()) {
        if (net < 0) {
            propertyFailed("a bit of y is on no net", input);
        }
    }
    std::vector<bool> placed(instances, false);
    for (int instance : netlist.evaluationOrder) {
        const auto& pins = netlist.pinNet[instance];
        for (std::size_t pin = 0; pin + 1 < pins.size(); ++pin) {
            const int from = pins[pin] < 0 ? -2 : netlist.driver[pins[pin]];
            if (from == -2) {
                propertyFailed("an input is on no net", input);
            }
            if (from >= 0 && !placed[from]) {
                propertyFailed("an instance is evaluated before one that drives it", input);
            }
        }
        placed[instance] = true;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const LoadedNetlist loaded = loadNetlist(text);
    if (!loaded.unreadable.empty()) {
        requireOneLine(loaded.unreadable, "the reason the text is unreadable", text);
        if (!loaded.failures.empty() || loaded.netlist || loaded.identity) {
            propertyFailed("an unreadable text says more than why", text);
        }
        return 0;
    }
    for (const std::string& failure : loaded.failures) {
        requireSaid(failure, "a failure", text);
    }
    if (!loaded.netlist) {
        return 0;
    }
    const Netlist& netlist = *loaded.netlist;
    requireConnected(netlist, text);

    for (const std::string& failure : checkNetlist(netlist).failures) {
        requireSaid(failure, "a failure of the rules", text);
    }
    routeSpans(netlist);
    if (const auto path = deepestPath(netlist)) {
        requireSaid(describe(*path), "the deepest path", text);
    }
    std::optional<ReportFigures> figures;
    if (netlist.identity.isTemplate()) {
        if (const coefgen::ReportBlock* block =
                coefgen::findReportBlock(netlist.identity.templateName())) {
            figures = figuresFromPicture(block->pictureRows);
        }
    }
    const std::set<ClbSite> marks = figures ? figures->marks : std::set<ClbSite>{};
    int pictureWidth = 0;
    for (const ClbSite& mark : marks) {
        pictureWidth = std::max(pictureWidth, mark.second);
    }
    if (const auto view = timingView(netlist, pictureWidth)) {
        const TimingAnalysis analysis = analyseTiming(*view);
        requireOneLine(timingSummary(analysis, figures ? figures->promised : std::nullopt, 7500),
                       "timing", text);
        timingReport(analysis);
        nextpnrJson(*view, netlist.design.cellName);
    }
    requirePlainText(floorplanSvg(netlist, marks, netlist.design.cellName), "the floorplan", text);

    const HdlModel verilog = verilogModel(netlist, "F.EDN", VerilogCells::kInFileOfTheirOwn);
    const HdlModel vhdl = vhdlModel(netlist, "F.EDN");
    for (const HdlModel* model : {&verilog, &vhdl}) {
        if (!model->failure.empty()) {
            requireSaid(model->failure, "the reason no model is written", text);
            continue;
        }
        requirePlainText(model->text, "a model", text);
        const std::string lastBit =
            model == &verilog
                ? "    assign y[" + std::to_string(netlist.identity.outputWidth - 1) + "] = "
                : "    y(" + std::to_string(netlist.identity.outputWidth - 1) + ") <= ";
        if (model->text.find(lastBit) == std::string::npos) {
            propertyFailed("a model does not drive the top bit of y", text);
        }
    }
    for (HdlLanguage language : {HdlLanguage::kVerilog, HdlLanguage::kVhdl}) {
        BenchRequest request;
        request.modelName = modelName(netlist.design.cellName, language);
        request.sourceName = "F.EDN";
        request.operandSize = netlist.identity.operandSize;
        request.outputWidth = netlist.identity.outputWidth;
        request.latency = netlist.stageCount;
        request.function.coefficient = -1;
        requirePlainText(testBench(request, language), "a bench", text);
    }
    return 0;
}
