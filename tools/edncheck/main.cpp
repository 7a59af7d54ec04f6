// edncheck: reads a generated EDIF netlist, checks the Corvana device rules and the
// report's figures, proves the multiplier's function, and writes HDL models of it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "edncheck/check.h"
#include "edncheck/deepest_path.h"
#include "edncheck/floorplan.h"
#include "edncheck/hdl_models.h"
#include "edncheck/infer.h"
#include "edncheck/netlist.h"
#include "edncheck/nextpnr_export.h"
#include "edncheck/spans.h"
#include "edncheck/testbench.h"
#include "edncheck/timing.h"
#include "report/report.h"

namespace {

using namespace coefgen::edncheck;

constexpr const char* kUsage =
    "usage: edncheck [options] FILE.EDN\n"
    "Checks a Corvana KCM netlist: device rules, ports, resources against the report.\n"
    "  --coefficient K  expect y = x * K (needs --mode); without it K and the mode are read\n"
    "                   from the netlist, and y = x * K is proved for every x either way\n"
    "  --mode S|U       x is read signed (S) or unsigned (U)\n"
    "  --seed N         seed of the random input stream of a pipelined design (default 1)\n"
    "  --clocks N       clocks of that stream (default 2000)\n"
    "  --quiet          print only failures\n"
    "  --verilog        write a structural Verilog model (cells in corvana_primitives.v)\n"
    "  --with-primitives\n"
    "                   with --verilog: the cells' modules follow in the model's own file\n"
    "  --vhdl           write a structural VHDL model (cells in corvana_primitives.vhd)\n"
    "  --testbench vhdl|verilog\n"
    "                   write a self-checking test bench of the model\n"
    "  -o FILE          write the model or bench to FILE instead of standard output\n"
    "  --floorplan FILE.svg\n"
    "                   draw the placed macro: each used slice with its cells, the carry\n"
    "                   chains as arrows, the longest routes labelled with their span\n"
    "  --timing         print the critical path under the device model, every cell and\n"
    "                   route with its delay and the running total, and the next worst\n"
    "                   endpoints\n"
    "  --period NS      style R: a clock period longer than NS ns is a failure\n"
    "  --max-delay NS   style C: a delay from x to y longer than NS ns is a failure\n"
    "  --nextpnr-json FILE\n"
    "                   write the placed netlist for nextpnr-generic, every cell bound to\n"
    "                   its site and the ports as cells at the macro's edges\n";

struct Options {
    std::string file;
    std::optional<long long> coefficient;
    std::optional<bool> signedInput;
    std::uint64_t seed = 1;
    int clocks = 2000;
    bool quiet = false;
    bool verilog = false;
    bool vhdl = false;
    bool withPrimitives = false;
    std::optional<HdlLanguage> testbench;
    std::string outputFile;
    std::string floorplanFile;
    bool timingReport = false;
    std::optional<int> period;    // ps
    std::optional<int> maxDelay;  // ps
    std::string nextpnrFile;
    bool help = false;

    // A model or bench goes to -o or to standard output.
    bool writesText() const { return verilog || vhdl || testbench; }
};

// A command line that asks for nothing this program does; main prints it with the usage.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

template <typename Number>
Number parseNumber(const std::string& option, const std::string& text) {
    Number value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        throw UsageError(option + " needs a whole number, not \"" + text + "\"");
    }
    return value;
}

// A time in ns ("7.5"), positive and at most a microsecond, to the picosecond.
int parseNanoseconds(const std::string& option, const std::string& text) {
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        !(value > 0 && value <= 1000)) {
        throw UsageError(option + " needs a time in ns above 0 and at most 1000, not \"" + text +
                         "\"");
    }
    return static_cast<int>(std::lround(value * 1000));
}

// The options of a command line; --help stops the reading there. Throws UsageError for
// an option it does not know, a bad value or a missing netlist file.
Options parseOptions(int argc, char** argv) {
    Options options;
    std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::string value;
        bool hasValue = false;
        if (auto equals = arg.find('='); arg.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = arg.substr(equals + 1);
            arg = arg.substr(0, equals);
            hasValue = true;
        }
        auto next = [&]() {
            if (hasValue) {
                return value;
            }
            if (i + 1 >= args.size()) {
                throw UsageError(arg + " needs a value");
            }
            return args[++i];
        };
        if (arg == "--coefficient") {
            options.coefficient = parseNumber<long long>(arg, next());
        } else if (arg == "--mode") {
            std::string mode = next();
            if (mode == "S" || mode == "s") {
                options.signedInput = true;
            } else if (mode == "U" || mode == "u") {
                options.signedInput = false;
            } else {
                throw UsageError("--mode is S or U, not \"" + mode + "\"");
            }
        } else if (arg == "--seed") {
            options.seed = parseNumber<std::uint64_t>(arg, next());
        } else if (arg == "--clocks") {
            options.clocks = parseNumber<int>(arg, next());
            if (options.clocks < 1 || options.clocks > 10000000) {
                throw UsageError("--clocks is 1 ... 10000000");
            }
        } else if (arg == "--quiet" || arg == "-q") {
            options.quiet = true;
        } else if (arg == "--verilog") {
            options.verilog = true;
        } else if (arg == "--vhdl") {
            options.vhdl = true;
        } else if (arg == "--with-primitives") {
            options.withPrimitives = true;
        } else if (arg == "--testbench") {
            std::string language = next();
            if (language == "vhdl") {
                options.testbench = HdlLanguage::kVhdl;
            } else if (language == "verilog") {
                options.testbench = HdlLanguage::kVerilog;
            } else {
                throw UsageError("--testbench is vhdl or verilog, not \"" + language + "\"");
            }
        } else if (arg == "--floorplan") {
            options.floorplanFile = next();
        } else if (arg == "--timing") {
            options.timingReport = true;
        } else if (arg == "--period") {
            options.period = parseNanoseconds(arg, next());
        } else if (arg == "--max-delay") {
            options.maxDelay = parseNanoseconds(arg, next());
        } else if (arg == "--nextpnr-json") {
            options.nextpnrFile = next();
        } else if (arg == "-o" || arg == "--output") {
            options.outputFile = next();
        } else if (arg == "--help" || arg == "-h") {
            options.help = true;
            return options;
        } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
            throw UsageError("unknown option " + arg);
        } else if (options.file.empty()) {
            options.file = arg;
        } else {
            throw UsageError("only one netlist file at a time");
        }
    }
    if (options.file.empty()) {
        throw UsageError("no netlist file given");
    }
    if (options.coefficient.has_value() != options.signedInput.has_value()) {
        throw UsageError("--coefficient and --mode go together");
    }
    if (int(options.verilog) + int(options.vhdl) + int(options.testbench.has_value()) > 1) {
        throw UsageError("one file at a time: --verilog, --vhdl or --testbench");
    }
    if (!options.outputFile.empty() && !options.writesText()) {
        throw UsageError("-o names the file of a --verilog or --vhdl model or a --testbench");
    }
    if (options.withPrimitives && !options.verilog) {
        throw UsageError("--with-primitives goes with --verilog");
    }
    if (options.period && options.maxDelay) {
        throw UsageError("--period (style R) and --max-delay (style C) exclude each other");
    }
    return options;
}

std::optional<std::string> readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        return std::nullopt;
    }
    return text.str();
}

class Run {
  public:
    explicit Run(const Options& options) : options_(options) {}

    int execute() {
        refuseToOverwrite(options_.file);
        auto text = readWholeFile(options_.file);
        if (!text) {
            fail(options_.file + ": cannot read: " + std::strerror(errno));
            return 2;
        }
        const LoadedNetlist loaded = loadNetlist(*text);
        if (!loaded.unreadable.empty()) {
            fail(options_.file + ": " + loaded.unreadable);
            return 1;
        }
        failures_ = loaded.failures;
        refuseConstraintOfTheOtherStyle(loaded.identity);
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
        return failures_.empty() ? 0 : 1;
    }

  private:
    // The check's own lines go to standard output unless a model or bench is written there.
    bool showInfo() const {
        return !options_.quiet && !(options_.writesText() && options_.outputFile.empty());
    }

    // No file written (-o, --floorplan, --nextpnr-json) may name the netlist itself, by
    // whatever path or link: it would be lost. Nor may two of them name one file.
    void refuseToOverwrite(const std::string& netlist) const {
        const std::pair<const char*, std::string> written[] = {
            {"-o", options_.outputFile},
            {"--floorplan", options_.floorplanFile},
            {"--nextpnr-json", options_.nextpnrFile}};
        for (std::size_t k = 0; k < std::size(written); ++k) {
            const auto& [option, target] = written[k];
            if (target.empty()) {
                continue;
            }
            if (sameFile(netlist, target)) {
                throw UsageError(std::string(option) + " " + target + " is the netlist " + netlist +
                                 "; nothing is written over it");
            }
            for (std::size_t later = k + 1; later < std::size(written); ++later) {
                const auto& [otherOption, other] = written[later];
                if (!other.empty() && sameFile(target, other)) {
                    throw UsageError(std::string(option) + " " + target + " and " + otherOption +
                                     " " + other +
                                     " are one file; each would be written over the other");
                }
            }
        }
    }

    // The same file: one device and inode where both exist, else the same path once
    // resolved, since a file to be written may not exist yet.
    static bool sameFile(const std::string& a, const std::string& b) {
        struct stat first {
        }, second{};
        if (::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0) {
            return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
        }
        std::error_code error;
        auto resolved = [&](const std::string& path) {
            const auto absolute = std::filesystem::absolute(path, error);
            return error ? absolute : std::filesystem::weakly_canonical(absolute, error);
        };
        const auto resolvedA = resolved(a);
        const auto resolvedB = error ? resolvedA : resolved(b);
        return !error && resolvedA == resolvedB;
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

    // What the report of the identified template claims, if it has one; a generated
    // design has none.
    std::optional<ReportFigures> reportedFigures(const std::optional<Identity>& identity) {
        if (!identity || !identity->isTemplate()) {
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
            const int stages = loaded.netlist    ? loaded.netlist->stageCount
                               : id.isTemplate() ? id.templateStageCount()
                                                 : -1;
            info(options_.file + ": " + id.describe(stages));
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
        } else {
            info("slices: " + std::to_string(r.slices) + " used, the report allows " +
                 std::to_string(figures->sliceCount) + " (" + std::to_string(figures->clbCount) +
                 " CLB)");
            info("CLBs: " + std::to_string(r.occupiedClbs.size()) +
                 " occupied, the picture marks " + std::to_string(figures->marks.size()));
            for (std::string& failure : compareWithReport(r, *figures)) {
                failures_.push_back(std::move(failure));
            }
        }
        if (checked.pipelineBalanced) {
            info("pipeline: every path from x to y crosses " +
                 std::to_string(loaded.netlist->stageCount) + " DFFs");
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
    void refuseConstraintOfTheOtherStyle(const std::optional<Identity>& identity) const {
        if (!identity) {
            return;
        }
        const std::string design =
            identity->isTemplate() ? identity->templateName() : "this generated multiplier";
        if (options_.period && !identity->pipelined) {
            throw UsageError("--period constrains a pipelined design; " + design +
                             " is combinatorial: --max-delay");
        }
        if (options_.maxDelay && identity->pipelined) {
            throw UsageError("--max-delay constrains a combinatorial design; " + design +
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
                "--coefficient K --mode S|U says which");
            return;
        }
        BenchRequest request;
        request.modelName = modelName(netlist.design.cellName, *options_.testbench);
        request.sourceName = options_.file;
        request.operandSize = netlist.identity.operandSize;
        request.outputWidth = netlist.identity.outputWidth;
        request.latency = netlist.stageCount;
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
    try {
        Options options = parseOptions(argc, argv);
        if (options.help) {
            std::cout << kUsage;
            return 0;
        }
        return Run(options).execute();
    } catch (const UsageError& error) {
        std::cerr << "edncheck: " << error.what() << "\n" << kUsage;
        return 2;
    }
}
