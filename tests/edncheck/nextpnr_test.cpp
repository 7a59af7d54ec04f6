// A real router as referee: nextpnr-generic routes each shipped template on the Corvana
// fabric (tools/nextpnr), and its period or delay must be edncheck's under the device
// model. A missing nextpnr-generic fails the test: tools/install-test-tools installs it.
#include <gtest/gtest.h>

#include <ostream>
#include <regex>
#include <string>

#include "edncheck/edncheck_runs.h"
#include "edncheck/simulate.h"

namespace coefgen::edncheck::test {
namespace {

using coefgen::test::writeFile;

// The two figures must be equal to the 0.01 ns they are printed to: on an uncongested
// fabric every route costs exactly what the model says, and nextpnr's single-precision
// sums over a path of some sixty steps stray by far less than 0.005 ns.
constexpr double kMargin = 0.005;

RunResult route(const std::filesystem::path& netlist) {
    requireTool("nextpnr-generic");
    return runShell("'" COEFGEN_NEXTPNR_DIR "/route' --timeout 600 '" + netlist.string() + "'", {});
}

// "period 7.60" or "delay 12.50" after `prefix` in `text`, as a number; -1 without one.
double figureAfter(const std::string& text, const std::string& prefix, const std::string& kind) {
    std::smatch match;
    if (!std::regex_search(text, match, std::regex(prefix + kind + " ([0-9]+\\.[0-9]+) ns"))) {
        return -1;
    }
    return std::stod(match[1]);
}

struct Shipped {
    const char* templateName;
    int operandSize;
    bool pipelined;
};

void PrintTo(const Shipped& shipped, std::ostream* out) {
    *out << shipped.templateName;
}

class RoutedTemplate : public ::testing::TestWithParam<Shipped> {};

TEST_P(RoutedTemplate, ReachesTheFigureOfTheDeviceModel) {
    const Shipped& t = GetParam();
    TempDir dir;
    const auto file =
        generateWithCoefgen(dir, {t.templateName, t.operandSize, t.pipelined, -77, true}, "M");
    const auto json = dir / "m.json";
    const RunResult checked = runEdncheck(
        {file.string(), "--clocks", std::to_string(kLeastClocks), "--nextpnr-json", json.string()});
    ASSERT_EQ(checked.exitStatus, 0) << checked.output;
    const std::string kind = t.pipelined ? "period" : "delay";
    const double model = figureAfter(checked.output, "\ntiming: ", kind);
    ASSERT_GT(model, 0) << checked.output;

    const RunResult routed = route(json);
    ASSERT_EQ(routed.exitStatus, 0) << routed.output;
    const double router = figureAfter(routed.output, "routed: ", kind);
    ASSERT_GT(router, 0) << routed.output;
    EXPECT_NEAR(router, model, kMargin) << routed.output;
    // A connection shorter than on an empty fabric would be a wire the model does not have.
    EXPECT_EQ(routed.output.find("shortcut"), std::string::npos) << routed.output;
}

INSTANTIATE_TEST_SUITE_P(AllTemplates, RoutedTemplate,
                         ::testing::Values(Shipped{"KCM8C", 8, false}, Shipped{"KCM8R", 8, true},
                                           Shipped{"KCM12C", 12, false},
                                           Shipped{"KCM12R", 12, true},
                                           Shipped{"KCM16C", 16, false},
                                           Shipped{"KCM16R", 16, true},
                                           Shipped{"KCM20R", 20, true}),
                         [](const auto& info) { return std::string(info.param.templateName); });

// 30 bits of x into eight LUT4 of row 1 (columns 2 and 3), beside a row 2: row 1's left
// edge has 24 tracks, so six bits come in along row 2 and turn up, one hop longer.
std::string congestedNetlist() {
    std::string cells;
    auto cell = [&](const std::string& name, const std::string& type, const std::string& bel,
                    const std::string& pins) {
        cells += (cells.empty() ? "" : ",\n") + std::string("\"") + name + "\": {\"type\": \"" +
                 type + "\", \"attributes\": {\"BEL\": \"" + bel + "\"}, " + pins + "}";
    };
    for (int bit = 0; bit < 30; ++bit) {
        cell("$x(" + std::to_string(bit) + ")", "CV_XIN", "XIN" + std::to_string(bit),
             "\"port_directions\": {\"O\": \"output\"}, \"connections\": {\"O\": [" +
                 std::to_string(bit + 2) + "]}");
    }
    for (int lut = 0; lut < 8; ++lut) {
        std::string directions = "\"O\": \"output\"";
        std::string connections = "\"O\": [" + std::to_string(40 + lut) + "]";
        for (int pin = 0; pin < 4 && 4 * lut + pin < 30; ++pin) {
            const std::string name = "\"I" + std::to_string(pin) + "\"";
            directions += ", " + name + ": \"input\"";
            connections += ", " + name + ": [" + std::to_string(4 * lut + pin + 2) + "]";
        }
        cell("l" + std::to_string(lut), "CV_LUT4",
             "R1C" + std::to_string(2 + lut / 4) + ".S" + std::to_string(lut / 2 % 2) + ".LUT4_" +
                 std::to_string(lut % 2),
             "\"port_directions\": {" + directions + "}, \"connections\": {" + connections + "}");
    }
    // A register in row 2 times one LUT4 (and makes the fabric two rows tall).
    cell("r", "CV_DFF", "R2C3.S0.DFF_0",
         "\"port_directions\": {\"D\": \"input\", \"Q\": \"output\"}, \"connections\": {\"D\": "
         "[47], \"Q\": [50]}");
    return "{\"modules\": {\"top\": {\"attributes\": {\"top\": "
           "\"00000000000000000000000000000001\"}, \"ports\": {}, \"cells\": {\n" +
           cells + "\n}, \"netnames\": {}}}}\n";
}

TEST(RouterAsReferee, ReportsEveryDetourAroundCongestion) {
    TempDir dir;
    writeFile(dir / "congested.json", congestedNetlist());
    const RunResult routed = route(dir / "congested.json");
    ASSERT_EQ(routed.exitStatus, 0) << routed.output;
    EXPECT_NE(routed.output.find("detours: 6 connections, the largest by 0.25 ns\n"),
              std::string::npos)
        << routed.output;
}

}  // namespace
}  // namespace coefgen::edncheck::test
