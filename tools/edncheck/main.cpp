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
#include <vector>

#include "edncheck/check.h"
#include "edncheck/command_line.h"
#include "edncheck/deepest_path.h"
#include "edncheck/floorplan.h"
#include "edncheck/hdl_models.h"
#include "edncheck/infer.h"
#include "edncheck/netlist.h"
#include "edncheck/nextpnr_export.h"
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

class Run {
  public:
    explicit Run(const Options& options) : options_(options) {}

    int execute() {
        const coefgen::options::NamedFile file = coefgen::options::readNamedFile(options_.file);
        if (file.error != 0) {
            fail(options_.file + ": cannot read: " + std::strerror(file.error));
            return kExitUsage;
        }
        const LoadedNetlist loaded = loadNetlist(file.text);
        if (!loaded.unreadable.empty()) {
            fail(options_.file + ": " + loaded.unreadable);
            return kExitFailure;
        }
        failures_ = loaded.failures;
        failConstraintOfTheOtherStyle(loaded.identity);
        CheckResult checked;
        if (loaded.netlist) {
            checked = checkNetlist(*loaded.netlist);
            failures_.insert(failures_.end(), checked.failures.begin(), checked.failures.end());
        }
        const std::optional<ReportFigures> figures = reportedFigures(loaded.identity);
        reportTemplate(loaded, checked, figures);
        if (loaded.netlist) {
            analyse(*loaded.netlist, figures);
        } else {
            refuseOutputs();
        }
        for (const std::string& failure : failures_) {
            fail(failure);
        }
        if (failures_.empty()) {
            info("all checks hold");
        }
        return failures_.empty() ? kExitNormal : kExitFailure;
    }

  private:
    // The check's own lines go to standard output unless a model or bench is written there.
    bool showInfo() const {
        return !options_.quiet && !(options_.writesText() && options_.outputFile.empty());
    }

    void info(const std::string& line) {
        if (showInfo()) {
            std::cout << line << "\n";
        }
    }

    static void fail(const std::string& message) {
        std::cout.flush();
        std::cerr << "edncheck: " << message << "\n";
    }

    // What the report of the identified template claims, if it has one.
    std::optional<ReportFigures> reportedFigures(const std::optional<Identity>& identity) {
        if (!identity) {
            return std::nullopt;
        }
        const coefgen::ReportBlock* block = coefgen::findReportBlock(identity->templateName());
        if (block == nullptr) {
            failures_.push_back("there is no template " + identity->templateName());
            return std::nullopt;
        }
        return figuresFromPicture(block->pictureRows);
    }

    void reportTemplate(const LoadedNetlist& loaded, const CheckResult& checked,
                        const std::optional<ReportFigures>& figures) {
        const Resources& r = loaded.resources;
        if (loaded.identity) {
            const Identity& id = *loaded.identity;
            info(options_.file + ": template " + id.templateName() + " (" +
                 std::to_string(id.operandSize) + "-bit x, " +
                 (id.pipelined ? "pipelined, " + std::to_string(id.stageCount()) + " stages"
                               : std::string("combinatorial")) +
                 ")");
        }
        info("cells: " + std::to_string(r.count(CellKind::kLut4)) + " LUT4, " +
             std::to_string(r.count(CellKind::kDff)) + " DFF, " +
             std::to_string(r.count(CellKind::kCarryMux)) + " CARRY_MUX, " +
             std::to_string(r.count(CellKind::kCarryXor)) + " CARRY_XOR, " +
             std::to_string(r.count(CellKind::kGnd)) + " GND, " +
             std::to_string(r.count(CellKind::kVcc)) + " VCC");
        if (!figures) {
            info("slices: " + std::to_string(r.slices) +
                 " used; CLBs: " + std::to_string(r.occupiedClbs.size()) + " occupied");
            return;
        }
        info("slices: " + std::to_string(r.slices) + " used, the report allows " +
             std::to_string(figures->sliceCount) + " (" + std::to_string(figures->clbCount) +
             " CLB)");
        info("CLBs: " + std::to_string(r.occupiedClbs.size()) + " occupied, the picture marks " +
             std::to_string(figures->marks.size()));
        for (std::string& failure : compareWithReport(r, *figures)) {
            failures_.push_back(std::move(failure));
        }
        if (checked.pipelineBalanced) {
            info("pipeline: every path from x to y crosses " +
                 std::to_string(loaded.identity->stageCount()) + " DFFs");
        }
    }

    // The routes, the proof, and the files asked for.
    void analyse(const Netlist& netlist, const std::optional<ReportFigures>& figures) {
        const SpanReport spans = routeSpans(netlist);
        info("spans: largest " + std::to_string(spans.largest) + ", total " +
             std::to_string(spans.total) + " (CLBs of general routing)");
        if (auto path = deepestPath(netlist)) {
            info("deepest path: " + describe(*path));
        }
        reportTiming(netlist, figures);
        std::optional<Multiplication> expected;
        if (options_.coefficient) {
            expected = Multiplication{*options_.coefficient, *options_.signedInput};
        }
        FunctionProof proof = proveMultiplier(netlist, expected, options_.seed, options_.clocks);
        for (const std::string& line : proof.lines) {
            info(line);
        }
        failures_.insert(failures_.end(), proof.failures.begin(), proof.failures.end());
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
            failures_.push_back("no model is written" + because);
        }
        if (options_.testbench) {
            failures_.push_back("no test bench is written" + because);
        }
        if (!options_.floorplanFile.empty()) {
            failures_.push_back("no floorplan is drawn" + because);
        }
        if (!options_.nextpnrFile.empty()) {
            failures_.push_back("no nextpnr netlist is written" + because);
        }
    }

    // A period bounds a pipelined design, a delay a combinatorial one.
    void failConstraintOfTheOtherStyle(const std::optional<Identity>& identity) {
        if (identity && options_.period && !identity->pipelined) {
            failures_.push_back("--period constrains a pipelined design; " +
                                identity->templateName() + " is combinatorial: --max-delay");
        }
        if (identity && options_.maxDelay && identity->pipelined) {
            failures_.push_back("--max-delay constrains a combinatorial design; " +
                                identity->templateName() + " is pipelined: --period");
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
                failures_.push_back(
                    "no nextpnr netlist is written of a netlist with a cell of no readable "
                    "PLACE");
            }
            return;
        }
        const TimingAnalysis analysis = analyseTiming(*view);
        const std::optional<int> constraint = options_.period ? options_.period : options_.maxDelay;
        info(timingSummary(analysis, figures ? figures->promised : std::nullopt, constraint));
        if (options_.timingReport) {
            for (const std::string& line : timingReport(analysis)) {
                info(line);
            }
        }
        if (constraint) {
            if (auto failure = constraintFailure(analysis, *constraint)) {
                failures_.push_back(*failure);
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
            failures_.push_back(model.failure);
            return;
        }
        writeText(options_.outputFile, model.text, "model");
    }

    void writeBench(const Netlist& netlist, const std::optional<Multiplication>& function) {
        if (!function) {
            failures_.push_back(
                "no test bench is written: the netlist computes no product x * K to expect; "
                "--coefficient K --input S|U says which");
            return;
        }
        const Identity& identity = netlist.identity;
        BenchRequest request;
        request.modelName = modelName(netlist.design.cellName, *options_.testbench);
        request.sourceName = options_.file;
        request.operandSize = identity.operandSize;
        request.latency = identity.pipelined ? identity.stageCount() : 0;
        request.coefficient = function->coefficient;
        request.signedInput = function->signedInput;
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
            failures_.push_back((path.empty() ? "standard output" : path) + ": the " + what +
                                " cannot be written: " + std::strerror(error));
        } else if (!path.empty()) {
            info(what + ": " + path);
        }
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
    std::vector<std::string> failures_;
};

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
            std::cout << helpText();
            return kExitNormal;
        case Options::Action::kVersion:
            std::cout << coefgen::options::versionLine("edncheck");
            return kExitNormal;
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
