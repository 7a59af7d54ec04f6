// Where edncheck writes a model, bench, floorplan or nextpnr netlist: never over the
// netlist it reads, and a file it cannot write is a failure that says why.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "edncheck/check_helpers.h"
#include "edncheck/edncheck_runs.h"
#include "edncheck/fixture_netlist.h"

namespace coefgen::edncheck::test {
namespace {

namespace fs = std::filesystem;
using coefgen::test::readFile;
using coefgen::test::writeFile;

// The netlist named by -o however the path reaches it: refused as a usage error, the
// netlist byte for byte as it was, for every kind of output.
TEST(OutputFile, NeverTheNetlistBeingRead) {
    TempDir dir;
    const std::string netlist = kcmFixture({8, false, 7, true, picturedClbs("KCM8C")}).text(true);
    writeFile(dir / "victim.EDN", netlist);
    fs::create_directory(dir / "sub");
    fs::create_symlink(dir / "victim.EDN", dir / "link.EDN");
    ASSERT_EQ(::link((dir / "victim.EDN").c_str(), (dir / "hard.EDN").c_str()), 0);
    const char* const sameFiles[] = {"victim.EDN", "./victim.EDN", "sub/../victim.EDN", "link.EDN",
                                     "hard.EDN"};
    const std::vector<std::vector<std::string>> outputs = {
        {"--vhdl"}, {"--verilog"}, {"--verilog", "--with-primitives"}, {"--testbench", "vhdl"}};
    for (const char* same : sameFiles) {
        for (const auto& output : outputs) {
            std::vector<std::string> args = {"victim.EDN"};
            args.insert(args.end(), output.begin(), output.end());
            args.insert(args.end(), {"-o", same});
            RunResult run = runEdncheck(args, dir.path());
            SCOPED_TRACE(std::string(same) + " " + output.front());
            EXPECT_EQ(run.exitStatus, 2) << run.output;
            EXPECT_EQ(run.output, "edncheck: -o '" + std::string(same) +
                                      "': that is the netlist victim.EDN, never written over; "
                                      "try 'edncheck --help'\n");
            EXPECT_EQ(readFile(dir / "victim.EDN"), netlist);
        }
    }
    // The floorplan's file and nextpnr's likewise.
    for (const std::string option : {"--floorplan", "--nextpnr-json"}) {
        for (const char* same : sameFiles) {
            RunResult run = runEdncheck({"victim.EDN", option, same}, dir.path());
            EXPECT_EQ(run.exitStatus, 2) << run.output;
            EXPECT_EQ(run.output, "edncheck: " + option + " '" + same +
                                      "': that is the netlist victim.EDN, never written over; "
                                      "try 'edncheck --help'\n");
            EXPECT_EQ(readFile(dir / "victim.EDN"), netlist);
        }
    }
    // Another file of the same name elsewhere is no conflict.
    RunResult elsewhere =
        runEdncheck({"victim.EDN", "--vhdl", "-o", "sub/victim.EDN", "-q"}, dir.path());
    EXPECT_EQ(elsewhere.exitStatus, 0) << elsewhere.output;
    EXPECT_NE(readFile(dir / "sub" / "victim.EDN").find("entity TEST is"), std::string::npos);
}

// -o and --floorplan naming one file, which need not exist yet: the model would be lost
// under the drawing. Refused as a usage error, nothing written.
TEST(OutputFile, ModelAndFloorplanNeverShareAFile) {
    TempDir dir;
    writeFile(dir / "TEST.EDN", kcmFixture({8, false, 7, true, picturedClbs("KCM8C")}).text());
    fs::create_directory(dir / "sub");
    const struct {
        const char* model;
        const char* floorplan;
    } cases[] = {{"out.txt", "out.txt"}, {"./out.txt", "out.txt"}, {"sub/../out.txt", "out.txt"}};
    for (const auto& c : cases) {
        RunResult run = runEdncheck(
            {"TEST.EDN", "--vhdl", "-o", c.model, "--floorplan", c.floorplan}, dir.path());
        SCOPED_TRACE(c.model);
        EXPECT_EQ(run.exitStatus, 2) << run.output;
        EXPECT_EQ(run.output, "edncheck: -o '" + std::string(c.model) + "' and --floorplan '" +
                                  c.floorplan +
                                  "' name one file, and each would be written over the other; "
                                  "try 'edncheck --help'\n");
        EXPECT_FALSE(fs::exists(dir / "out.txt"));
    }
    RunResult drawingAndNextpnr = runEdncheck(
        {"TEST.EDN", "--floorplan", "out.txt", "--nextpnr-json", "./out.txt"}, dir.path());
    EXPECT_EQ(drawingAndNextpnr.exitStatus, 2);
    EXPECT_EQ(drawingAndNextpnr.output,
              "edncheck: --floorplan 'out.txt' and --nextpnr-json './out.txt' name one file, and "
              "each would be written over the other; try 'edncheck --help'\n");
    EXPECT_FALSE(fs::exists(dir / "out.txt"));
}

TEST(OutputFile, AFileThatCannotBeWrittenSaysWhy) {
    TempDir dir;
    writeFile(dir / "TEST.EDN", kcmFixture({8, false, 7, true, picturedClbs("KCM8C")}).text());
    fs::create_directory(dir / "folder");
    struct Case {
        std::string output;
        const char* reason;
    };
    const Case cases[] = {{"missing/model.vhd", "No such file or directory"},
                          {"folder", "Is a directory"},
                          {"/dev/full", "No space left on device"}};
    for (const Case& c : cases) {
        RunResult run = runEdncheck({"TEST.EDN", "--vhdl", "-o", c.output}, dir.path());
        EXPECT_EQ(run.exitStatus, 1) << run.output;
        EXPECT_NE(run.output.find("edncheck: " + c.output +
                                  ": the model cannot be written: " + c.reason + "\n"),
                  std::string::npos)
            << run.output;
        EXPECT_EQ(run.output.find("all checks hold"), std::string::npos) << run.output;
    }
    // Without -o the text goes to standard output, which can fail as well.
    const struct {
        const char* options;
        const char* what;
    } toStandardOutput[] = {
        {"--vhdl", "model"}, {"--verilog", "model"}, {"--testbench verilog", "test bench"}};
    for (const auto& c : toStandardOutput) {
        const std::string command = binaryPath("edncheck").string() + " TEST.EDN " + c.options;
        RunResult run = runShell(command + " 2>&1 >/dev/full", dir.path());
        EXPECT_EQ(run.exitStatus, 1) << c.options << "\n" << run.output;
        EXPECT_EQ(run.output, "edncheck: standard output: the " + std::string(c.what) +
                                  " cannot be written: No space left on device\n")
            << c.options;
    }
}

}  // namespace
}  // namespace coefgen::edncheck::test
