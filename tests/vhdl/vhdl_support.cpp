/*
 * Builds the console answers and template name for a Request, cuts the printed declaration out of
 * coefgen's output, and runs each ghdl step as a child process. The ghdl steps are separate
 * processes that share only the library in the folder, so each gets the same --std and --workdir,
 * and a unit must be analysed before it is elaborated. Failed steps come back as their RunResult,
 * so the caller has to look at exitStatus.
 */
#include "vhdl/vhdl_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

namespace coefgen::test::vhdl {

namespace fs = std::filesystem;

std::string templateNameFor(const Request& request) {
    return "KCM" + std::to_string(request.operandSize) + request.style;
}

std::string answersFor(const Request& request, std::string_view fileName) {
    std::ostringstream answers;
    answers << request.operandSize << '\n';
    if (request.operandSize != 20) {
        answers << request.style << '\n';
    }
    answers << request.coefficient << '\n' << request.mode << '\n' << fileName << '\n';
    return answers.str();
}

std::string componentDeclaration(std::string_view consoleOutput) {
    std::string declaration;
    bool inside = false;
    std::size_t begin = 0;
    while (begin < consoleOutput.size()) {
        std::size_t end = consoleOutput.find("\r\n", begin);
        // A last line without CR LF still counts; begin then passes the end and stops the loop.
        if (end == std::string_view::npos) {
            end = consoleOutput.size();
        }
        const std::string_view line = consoleOutput.substr(begin, end - begin);
        begin = end + 2;
        if (!inside && line.starts_with("component ")) {
            inside = true;
        }
        if (inside) {
            declaration.append(line).append("\n");
            // The match is exact, indent included. Without this line the collected text is dropped
            // and the result is empty.
            if (line == "   end component;") {
                return declaration;
            }
        }
    }
    return {};
}

fs::path findOnPath(std::string_view program) {
    const char* path = std::getenv("PATH");
    std::string_view folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    while (!folders.empty()) {
        const std::size_t colon = folders.find(':');
        const std::string_view folder = folders.substr(0, colon);
        folders = colon == std::string_view::npos ? std::string_view{} : folders.substr(colon + 1);
        // An empty PATH entry is skipped, not taken as the current folder.
        if (folder.empty()) {
            continue;
        }
        fs::path candidate = fs::path(folder) / program;
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return {};
}

Ghdl::Ghdl(const fs::path& folder, std::string standard)
    : program_(findOnPath("ghdl")), folder_(folder), standard_(std::move(standard)) {
    // This records a failure but does not stop the caller, so run() has to cope with an empty
    // program_.
    EXPECT_FALSE(program_.empty())
        << "ghdl is not installed (tools/install-test-tools installs it)";
}

RunResult Ghdl::run(const std::vector<std::string>& arguments) const {
    if (program_.empty()) {
        return {};
    }
    std::vector<std::string> argv{program_.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    RunOptions options;
    options.workDir = folder_;
    options.timeout = std::chrono::seconds(300);
    return runPiped(argv, "", options);
}

RunResult Ghdl::analyse(const fs::path& file, const std::vector<std::string>& options) const {
    std::vector<std::string> arguments{"-a", "--std=" + standard_, "--workdir=" + folder_.string()};
    // Extra options such as --work go before the file name.
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(file.string());
    return run(arguments);
}

RunResult Ghdl::elaborateAndRun(std::string_view unit) const {
    const std::string workdir = "--workdir=" + folder_.string();
    RunResult elaborated = run({"-e", "--std=" + standard_, workdir, std::string(unit)});
    if (elaborated.exitStatus != 0) {
        return elaborated;
    }
    return run({"-r", "--std=" + standard_, workdir, std::string(unit)});
}

}  // namespace coefgen::test::vhdl
