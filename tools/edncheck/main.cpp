// edncheck: reads a generated EDIF netlist, checks the Corvana device rules and the
// report's figures, proves the multiplier's function, and writes HDL models of it.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "edncheck/check.h"
#include "edncheck/command_line.h"
#include "edncheck/deepest_path.h"
#include "edncheck/floorplan.h"
#include "edncheck/hdl_models.h"
#include "edncheck/infer.h"
#include "edncheck/json_output.h"
#include "edncheck/netlist.h"
#include "edncheck/nextpnr_export.h"
#include "edncheck/report_file.h"
#include "edncheck/simulate.h"
#include "edncheck/spans.h"
#include "edncheck/testbench.h"
#include "edncheck/timing.h"
#include "options/exit_status.h"
#include "options/named_file.h"
#include "options/option_parser.h"
#include "report/report.h"

namespace {

using namespace coefgen::edncheck;
using coefgen::kExitFailure;
using coefgen::kExitNormal;
using coefgen::kExitUsage;

// Far beyond any netlist coefgen writes; an endless file (/dev/zero, say) is no netlist.
constexpr std::size_t kLargestNetlist = std::size_t{256} << 20;

// The clock edges from x to y where they are known: the netlist's own count, or a
// template's from the catalogue when its netlist does not connect.
std::optional<int> knownStageCount(const LoadedNetlist& loaded) {
    if (loaded.netlist) {
        return loaded.netlist->stageCount;
    }
    if (loaded.identity && loaded.identity->isTemplate()) {
        return loaded.identity->templateStageCount();
    }
    return std::nullopt;
}

class Run {
  public:
    explicit Run(const Options& options) : options_(options) {}

    int execute() {
        const coefgen::options::NamedFile file =
            coefgen::options::readNamedFile(options_.file, kLargestNetlist);
        if (file.tooLong) {
            fail(options_.file + ": longer than " + std::to_string(kLargestNetlist >> 20) +
                 " MiB, no netlist");
            return kExitUsage;
        }
        if (file.error != 0) {
            fail(options_.file + ": cannot read: " + std::strerror(file.error));
            return kExitUsage;
        }
        std::optional<coefgen::options::NamedFile> report;
        if (!options_.reportFile.empty()) {
            report = coefgen::options::readNamedFile(options_.reportFile);
            if (report->error != 0) {
                fail(options_.reportFile + ": cannot read: " + std::strerror(report->error));
                return kExitUsage;
            }
        }
        const LoadedNetlist loaded = loadNetlist(file.text, options_.lowestBit.value_or(0));
        checked_.ran.insert(Check::kNetlist);
        if (!loaded.unreadable.empty()) {
            failIn(Check::kNetlist, options_.file + ": " + loaded.unreadable);
            return finish(loaded);
        }
        failAll(Check::kNetlist, loaded.failures);
        failConstraintOfTheOtherStyle(loaded.identity);
        CheckResult checked;
        if (loaded.netlist) {
            checked = checkNetlist(*loaded.netlist);
            checked_.ran.insert(Check::kRules);
            failAll(Check::kRules, checked.failures);
        }
        describeDesign(loaded);
        const std::optional<ReportFigures> figures =
            report ? capturedFigures(loaded, report->text) : reportedFigures(loaded.identity);
        reportTemplate(loaded, checked, figures);
        if (loaded.netlist) {
            analyse(*loaded.netlist, figures);
        } else {
            refuseOutputs();
        }
        return finish(loaded);
    }

  private:
    // Every failure on a line of its own, then the verdict, and the exit status.
    int finish(const LoadedNetlist& loaded) {
        for (const Failure& failure : checked_.failures) {
            fail(failure.text);
        }
        if (checked_.failures.empty()) {
            info("all checks hold");
        }
        if (options_.json) {
            describeForJson(loaded);
            std::cout << checkJsonLine(checked_) << std::flush;
        }
        return checked_.failures.empty() ? kExitNormal : kExitFailure;
    }

    // The check's own lines go to standard output unless a model, a bench or the JSON is
    // written there.
    bool showInfo() const {
        return !options_.quiet && !options_.json &&
               !(options_.writesText() && options_.outputFile.empty());
    }

    void failIn(Check check, std::string text) {
        checked_.failures.push_back({check, std::move(text)});
    }

    void failAll(Check check, const std::vector<std::string>& texts) {
        for (const std::string& text : texts) {
            failIn(check, text);
        }
    }

    // The fields that coefgen prints too, as the netlist shows them.
    void describeForJson(const LoadedNetlist& loaded) {
        coefgen::facts::NetlistFacts& facts = checked_.facts;
        facts.file = options_.file;
        if (loaded.identity) {
            const Identity& identity = *loaded.identity;
            if (identity.isTemplate()) {
                facts.templateName = identity.templateName();
            }
            facts.operandSize = identity.operandSize;
            facts.pipelined = identity.pipelined;
            facts.stages = knownStageCount(loaded);
        }
        if (loaded.netlist) {
            facts.design = loaded.netlist->design.cellName;
            for (const Port& port : loaded.netlist->design.ports) {
                facts.ports.push_back({port.name,
                                       port.direction == Direction::kInput    ? "in"
                                       : port.direction == Direction::kOutput ? "out"
                                                                              : "inout",
                                       port.width});
            }
        }
        if (loaded.unreadable.empty()) {
            facts.cells = loaded.resources.cellCounts;
            facts.slices = loaded.resources.slices;
            facts.clbs = static_cast<int>(loaded.resources.occupiedClbs.size());
        }
    }

    // Every line printed stays one line, whatever name or value of the netlist or the
    // command line it repeats.
    void info(const std::string& line) {
        if (showInfo()) {
            std::cout << coefgen::options::printable(line) << "\n";
        }
    }

    static void fail(const std::string& message) {
        std::cout.flush();
        std::cerr << "edncheck: " << coefgen::options::printable(message) << "\n";
    }

    // The report's figures in the JSON facts.
    void claimFigures(const ReportFigures& figures) {
        checked_.facts.report =
            coefgen::facts::ReportClaim{figures.clbCount, figures.sliceCount,
                                        figures.promised ? figures.promised->text : std::string()};
    }

    // What the report that coefgen printed claims: its figures, its component compared
    // with the ports.
    std::optional<ReportFigures> capturedFigures(const LoadedNetlist& loaded,
                                                 const std::string& text) {
        auto read = readCapturedReport(text, loaded.designName);
        if (auto* reason = std::get_if<std::string>(&read)) {
            failIn(Check::kReport, options_.reportFile + ": " + *reason);
            return std::nullopt;
        }
        const CapturedReport& captured = std::get<CapturedReport>(read);
        info("report: " + options_.reportFile + ", " + captured.declaration + " " +
             captured.component);
        if (loaded.identity) {
            failAll(Check::kReport,
                    compareComponent(captured, *loaded.identity, loaded.designName));
        }
        claimFigures(captured.figures);
        return captured.figures;
    }

    // What the report of the identified template claims, if it has one; a generated
    // design has none.
    std::optional<ReportFigures> reportedFigures(const std::optional<Identity>& identity) {
        if (!identity || !identity->isTemplate()) {
            return std::nullopt;
        }
        const coefgen::ReportBlock* block = coefgen::findReportBlock(identity->templateName());
        if (block == nullptr) {
            failIn(Check::kReport, "there is no template " + identity->templateName());
            return std::nullopt;
        }
        auto figures = figuresFromPicture(block->pictureRows);
        if (figures) {
            claimFigures(*figures);
        }
        return figures;
    }

    // The template or the generated multiplier that the ports describe.
    void describeDesign(const LoadedNetlist& loaded) {
        if (loaded.identity) {
            info(options_.file + ": " +
                 loaded.identity->describe(knownStageCount(loaded).value_or(-1)));
        }
    }

    void reportTemplate(const LoadedNetlist& loaded, const CheckResult& checked,
                        const std::optional<ReportFigures>& figures) {
        const Resources& r = loaded.resources;
        info("cells: " + std::to_string(r.count(CellKind::kLut4)) + " LUT4, " +
             std::to_string(r.count(CellKind::kDff)) + " DFF, " +
             std::to_string(r.count(CellKind::kCarryMux)) + " CARRY_MUX, " +
             std::to_string(r.count(CellKind::kCarryXor)) + " CARRY_XOR, " +
             std::to_string(r.count(CellKind::kGnd)) + " GND, " +
             std::to_string(r.count(CellKind::kVcc)) + " VCC");
        if (!figures) {
            info("slices: " + std::to_string(r.slices) +
                 " used; CLBs: " + std::to_string(r.occupiedClbs.size()) + " occupied");
        } else {
            info("slices: " + std::to_string(r.slices) + " used, the report allows " +
                 std::to_string(figures->sliceCount) + " (" + std::to_string(figures->clbCount) +
                 " CLB)");
            info("CLBs: " + std::to_string(r.occupiedClbs.size()) +
                 " occupied, the picture marks " + std::to_string(figures->marks.size()));
            checked_.ran.insert(Check::kReport);
            failAll(Check::kReport, compareWithReport(r, *figures));
        }
        if (checked.pipelineBalanced) {
            info("pipeline: every path from x to y crosses " +
                 std::to_string(loaded.netlist->stageCount) + " DFFs");
        }
    }

    // The routes, the proof, and the files asked for.
    void analyse(const Netlist& netlist, const std::optional<ReportFigures>& figures) {
        const SpanReport spans = routeSpans(netlist);
        checked_.largestSpan = spans.largest;
        checked_.totalSpan = spans.total;
        info("spans: largest " + std::to_string(spans.largest) + ", total " +
             std::to_string(spans.total) + " (CLBs of general routing)");
        if (auto path = deepestPath(netlist)) {
            info("deepest path: " + describe(*path));
        }
        reportTiming(netlist, figures);
        FunctionProof proof =
            proveMultiplier(netlist, options_.expectedFunction(), options_.seed, options_.clocks);
        for (const std::string& line : proof.lines) {
            info(line);
        }
        checked_.ran.insert(Check::kFunction);
        failAll(Check::kFunction, proof.failures);
        if (proof.function) {
            checked_.facts.coefficient = proof.function->coefficient;
            checked_.facts.signedInput = proof.function->signedInput;
            checked_.lowestBit = proof.function->lowestBit;
            checked_.rounding = proof.function->rounding;
        }
        if (options_.verilog || options_.vhdl) {
            writeModel(netlist);
        }
        if (options_.testbench) {
            writeBench(netlist, proof.function);
        }
        if (!options_.floorplanFile.empty()) {
            const std::string title = netlist.design.cellName + " (" + options_.file + ")";
            writeText(options_.floorplanFile,
                      floorplanSvg(netlist, figures ? figures->marks : std::set<ClbSite>{}, title),
                      "floorplan");
        }
    }

    // A design that does not connect is no netlist to model, bench or draw.
    void refuseOutputs() {
        const std::string because = " of a netlist that fails its wiring or INIT checks";
        if (options_.verilog || options_.vhdl) {
            failIn(Check::kOutputs, "no model is written" + because);
        }
        if (options_.testbench) {
            failIn(Check::kOutputs, "no test bench is written" + because);
        }
        if (!options_.floorplanFile.empty()) {
            failIn(Check::kOutputs, "no floorplan is drawn" + because);
        }
        if (!options_.nextpnrFile.empty()) {
            failIn(Check::kOutputs, "no nextpnr netlist is written" + because);
        }
    }

    // A period bounds a pipelined design, a delay a combinatorial one.
    void failConstraintOfTheOtherStyle(const std::optional<Identity>& identity) {
        if (!identity) {
            return;
        }
        const std::string design =
            identity->isTemplate() ? identity->templateName() : "this generated multiplier";
        if (options_.period && !identity->pipelined) {
            failIn(Check::kTiming, "--period constrains a pipelined design; " + design +
                                       " is combinatorial: --max-delay");
        }
        if (options_.maxDelay && identity->pipelined) {
            failIn(Check::kTiming, "--max-delay constrains a combinatorial design; " + design +
                                       " is pipelined: --period");
        }
    }

    // The timing line, the critical path with --timing, the designer's constraint, and
    // the netlist for nextpnr.
    void reportTiming(const Netlist& netlist, const std::optional<ReportFigures>& figures) {
        int pictureWidth = 0;
        for (const ClbSite& mark : figures ? figures->marks : std::set<ClbSite>{}) {
            pictureWidth = std::max(pictureWidth, mark.second);
        }
        const std::optional<TimingView> view = timingView(netlist, pictureWidth);
        if (!view) {
            if (!options_.nextpnrFile.empty()) {
                failIn(Check::kOutputs,
                       "no nextpnr netlist is written of a netlist with a cell of no readable "
                       "PLACE");
            }
            return;
        }
        const TimingAnalysis analysis = analyseTiming(*view);
        checked_.timedPipelined = analysis.pipelined;
        checked_.timingFigure = analysis.figure();
        const std::optional<int> constraint = options_.period ? options_.period : options_.maxDelay;
        info(timingSummary(analysis, figures ? figures->promised : std::nullopt, constraint));
        if (options_.timingReport) {
            for (const std::string& line : timingReport(analysis)) {
                info(line);
            }
        }
        if (constraint) {
            checked_.ran.insert(Check::kTiming);
            if (auto failure = constraintFailure(analysis, *constraint)) {
                failIn(Check::kTiming, *failure);
            }
        }
        if (!options_.nextpnrFile.empty()) {
            writeText(options_.nextpnrFile, nextpnrJson(*view, netlist.design.cellName),
                      "nextpnr netlist");
        }
    }

    void writeModel(const Netlist& netlist) {
        const HdlModel model =
            options_.verilog
                ? verilogModel(netlist, options_.file,
                               options_.withPrimitives ? VerilogCells::kIncluded
                                                       : VerilogCells::kInFileOfTheirOwn)
                : vhdlModel(netlist, options_.file);
        if (!model.failure.empty()) {
            failIn(Check::kOutputs, model.failure);
            return;
        }
        writeText(options_.outputFile, model.text, "model");
    }

    void writeBench(const Netlist& netlist, const std::optional<Multiplication>& function) {
        if (!function) {
            failIn(Check::kOutputs,
                   "no test bench is written: the netlist computes no product x * K to expect; "
                   "--coefficient K --input S|U says which");
            return;
        }
        BenchRequest request;
        request.modelName = modelName(netlist.design.cellName, *options_.testbench);
        request.sourceName = options_.file;
        request.operandSize = netlist.identity.operandSize;
        request.outputWidth = netlist.identity.outputWidth;
        request.latency = netlist.stageCount;
        request.function = *function;
        request.seed = options_.seed;
        writeText(options_.outputFile, testBench(request, *options_.testbench), "test bench");
    }

    // Every file this program writes: to `path`, or to standard output when it is empty.
    void writeText(const std::string& path, const std::string& text, const std::string& what) {
        int error = 0;
        if (path.empty()) {
            std::cout.flush();
            error = writeAll(STDOUT_FILENO, text);
        } else {
            int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
            error = fd < 0 ? errno : writeAll(fd, text);
            if (fd >= 0 && ::close(fd) != 0 && error == 0) {
                error = errno;
            }
        }
        if (error != 0) {
            failIn(Check::kOutputs, (path.empty() ? "standard output" : path) + ": the " + what +
                                        " cannot be written: " + std::strerror(error));
        } else if (!path.empty()) {
            info(what + ": " + path);
        }
        checked_.ran.insert(Check::kOutputs);
    }

    // All of `text` to the open file `fd`: 0, or the error that stopped it.
    static int writeAll(int fd, const std::string& text) {
        for (std::size_t written = 0; written < text.size();) {
            ssize_t n = ::write(fd, text.data() + written, text.size() - written);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                return n < 0 ? errno : EIO;
            }
            written += static_cast<std::size_t>(n);
        }
        return 0;
    }

    const Options& options_;
    CheckedNetlist checked_;  // what --json prints; its failures are every failure
};

// The text on standard output: status 0, or 1 and a line saying what could not be
// written and why.
int printText(std::string_view text, std::string_view what) {
    std::cout << text << std::flush;
    if (std::cout.good()) {
        return kExitNormal;
    }
    const int error = errno;
    std::cerr << "edncheck: cannot write " << what
              << " to standard output: " << std::strerror(error) << "\n";
    return kExitFailure;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    auto parsed = parseOptions(arguments);
    if (const auto* reason = std::get_if<std::string>(&parsed)) {
        std::cerr << coefgen::options::usageLine("edncheck", *reason);
        return kExitUsage;
    }
    const Options& options = std::get<Options>(parsed);
    switch (options.action) {
        case Options::Action::kHelp:
            return printText(helpText(), "the help");
        case Options::Action::kVersion:
            return printText(coefgen::options::versionLine("edncheck"), "the version");
        case Options::Action::kCheck:
            break;
    }
    // Found before the netlist is read, as every usage error is.
    if (const auto clash = outputClash(options)) {
        std::cerr << coefgen::options::usageLine("edncheck", *clash);
        return kExitUsage;
    }
    return Run(options).execute();
}
