// The README's walk-through, run as it stands: every command block marked for it, in
// order, in a copy of examples/, once with an installed kit first on PATH and once with
// the build folder; the output it shows and the example files it quotes are checked
// against the real ones.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"

namespace coefgen::test {
namespace {

namespace fs = std::filesystem;

const fs::path kSourceDir = COEFGEN_SOURCE_DIR;

struct Block {
    std::string marker;  // the text of the comment line before the fence
    std::string text;    // the lines inside the fence, each ended
};

// Every fenced block that follows a line "<!-- ... -->", with that comment's text.
std::vector<Block> markedBlocks(const std::string& markdown) {
    std::vector<Block> blocks;
    std::istringstream lines(markdown);
    std::string line, marker;
    while (std::getline(lines, line)) {
        if (line.starts_with("<!-- ") && line.ends_with(" -->")) {
            marker = line.substr(5, line.size() - 9);
            continue;
        }
        if (line.starts_with("```") && !marker.empty()) {
            Block block{marker, ""};
            while (std::getline(lines, line) && line != "```") {
                block.text += line + "\n";
            }
            blocks.push_back(block);
        }
        marker.clear();
    }
    return blocks;
}

// The README's marked blocks, sorted by what they are for.
struct Walkthrough {
    std::string script;  // the command blocks, in order
    int commandBlocks = 0;
    std::vector<Block> outputs;  // "output of: COMMAND"
    std::vector<Block> quoted;   // an example file, by its path
};

Walkthrough readmeWalkthrough() {
    Walkthrough walkthrough;
    walkthrough.script = "set -eu\n";
    for (const Block& block : markedBlocks(readFile(kSourceDir / "README.md"))) {
        if (block.marker == "walk-through") {
            walkthrough.script += block.text;
            ++walkthrough.commandBlocks;
        } else if (block.marker.starts_with("output of: ")) {
            walkthrough.outputs.push_back(block);
        } else if (block.marker.starts_with("examples/")) {
            walkthrough.quoted.push_back(block);
        }
    }
    return walkthrough;
}

// Runs the walk-through in a copy of examples/ with `kitBin` first on PATH: both benches
// pass in both simulators, and each command whose output the README shows prints it.
void runWalkthrough(const fs::path& kitBin) {
    const Walkthrough walkthrough = readmeWalkthrough();
    ASSERT_GE(walkthrough.commandBlocks, 5)
        << "the README's walk-through blocks are no longer marked";
    TempDir work;
    fs::copy(kSourceDir / "examples", work.path(), fs::copy_options::recursive);

    RunOptions options;
    options.workDir = work.path();
    options.timeout = std::chrono::minutes(3);
    const char* path = std::getenv("PATH");
    options.extraEnvironment = {"PATH=" + kitBin.string() + ":" +
                                (path != nullptr ? path : "/usr/bin:/bin")};
    const RunResult run = runPiped({"/bin/bash", "-c", walkthrough.script}, "", options);
    ASSERT_EQ(run.exitStatus, 0) << walkthrough.script << "\n" << run.output;
    for (const char* report :
         {"SCALE_bench: 256 products checked, all right", "filter_tap_bench: 256 samples"}) {
        // Once from GHDL and once from Icarus Verilog.
        const std::size_t first = run.output.find(report);
        ASSERT_NE(first, std::string::npos) << run.output;
        EXPECT_NE(run.output.find(report, first + 1), std::string::npos) << run.output;
    }

    for (const Block& output : walkthrough.outputs) {
        const std::string command = output.marker.substr(std::string("output of: ").size());
        RunOptions quiet = options;
        quiet.mergeStandardError = false;
        const RunResult shown = runPiped({"/bin/bash", "-c", command}, "", quiet);
        EXPECT_EQ(shown.output, output.text) << command;
    }
}

TEST(ReadmeWalkthrough, QuotesTheExampleFilesAsTheyAre) {
    const Walkthrough walkthrough = readmeWalkthrough();
    EXPECT_GE(walkthrough.quoted.size(), 1u);
    for (const Block& block : walkthrough.quoted) {
        EXPECT_EQ(block.text, readFile(kSourceDir / block.marker)) << block.marker;
    }
}

TEST(ReadmeWalkthrough, RunsWithAnInstalledKit) {
    TempDir prefix;
    const RunResult install = runPiped({COEFGEN_CMAKE_COMMAND, "--install", binaryDir().string(),
                                        "--prefix", prefix.path().string()},
                                       "");
    ASSERT_EQ(install.exitStatus, 0) << install.output;
    runWalkthrough(prefix / "bin");
}

// The build copies the templates and the cell models beside the programs, so the build
// folder serves as the kit before anything is installed.
TEST(ReadmeWalkthrough, RunsFromTheBuildFolder) {
    runWalkthrough(binaryDir());
}

}  // namespace
}  // namespace coefgen::test
