// The generator's face: the netlist text of a request, and the facts it states of it
// (widths, stages, occupied CLBs, slices, timing) true of that text.
#include "generator/generator.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>

#include "options/option_parser.h"

namespace coefgen::generator {
namespace {

// The request of a multiplier that holds every K of its coefficient width in its tables.
MultiplierRequest tableRequest(int inputBits, int coefficientBits, bool pipelined,
                               std::int32_t coefficient, bool signedInput) {
    MultiplierRequest request;
    request.operandSize = static_cast<std::int16_t>(inputBits);
    request.coefficientBits = static_cast<std::int16_t>(coefficientBits);
    request.style = pipelined ? Style::kPipelined : Style::kCombinatorial;
    request.setCoefficient(coefficient);
    request.inputMode = signedInput ? InputMode::kSigned : InputMode::kUnsigned;
    return request;
}

struct FaceCase {
    MultiplierRequest request;
    int stages;
};

// Every line ends in CR LF, and nothing else holds a CR or an LF.
bool endsEveryLineInCrLf(const std::string& text) {
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '\n' && (at == 0 || text[at - 1] != '\r')) {
            return false;
        }
        if (text[at] == '\r' && (at + 1 == text.size() || text[at + 1] != '\n')) {
            return false;
        }
    }
    return !text.empty() && text.ends_with("\r\n");
}

TEST(GenerateMultiplier, StatesWhatItsNetlistHolds) {
    const std::vector<FaceCase> cases = {
        {tableRequest(10, 10, false, -500, true), 0},
        {tableRequest(10, 11, true, 1000, false), 3},
        {tableRequest(4, 32, true, -2147483647 - 1, true), 1},
        {tableRequest(7, 3, false, 3, true), 0},
        {tableRequest(20, 20, false, -77, true), 0},
    };
    const std::regex place(R"re(\(property PLACE \(string "R(\d+)C(\d+)\.S([01])"\)\))re");
    const std::regex init(R"re(\(property (INIT|init) \(string "([^"]*)"\)\))re");
    for (const FaceCase& c : cases) {
        const MultiplierRequest& r = c.request;
        const GeneratedMultiplier made = generateMultiplier(r, "TAP");
        const std::string title =
            std::to_string(r.operandSize) + "x" + std::to_string(r.coefficientBits);
        EXPECT_TRUE(endsEveryLineInCrLf(made.edifText)) << title;
        EXPECT_NE(made.edifText.find("(cell TAP (cellType GENERIC)"), std::string::npos) << title;
        EXPECT_NE(made.edifText.find("(rename y \"y(" + std::to_string(made.outputBits - 1) +
                                     ":0)\") " + std::to_string(made.outputBits) + ")"),
                  std::string::npos)
            << title;
        EXPECT_EQ(made.outputBits, r.operandSize + r.coefficientBits) << title;
        EXPECT_EQ(made.stages, c.stages) << title;
        EXPECT_EQ(made.edifText.find("(port clk") != std::string::npos,
                  r.style == Style::kPipelined)
            << title;
        std::set<std::pair<int, int>> clbs;
        std::set<std::string> slices;
        for (auto m = std::sregex_iterator(made.edifText.begin(), made.edifText.end(), place);
             m != std::sregex_iterator(); ++m) {
            clbs.insert({std::stoi((*m)[1]), std::stoi((*m)[2])});
            slices.insert((*m)[0]);
        }
        const std::vector<std::pair<int, int>> placed(clbs.begin(), clbs.end());
        EXPECT_EQ(placed, made.occupiedClbs) << title;
        EXPECT_EQ(static_cast<int>(slices.size()), made.slices) << title;
        for (auto m = std::sregex_iterator(made.edifText.begin(), made.edifText.end(), init);
             m != std::sregex_iterator(); ++m) {
            EXPECT_TRUE(std::regex_match((*m)[2].str(), std::regex("[0-9A-F]{4}")))
                << title << ": " << (*m)[0];
        }
        EXPECT_GT(made.timing, 0) << title;
    }
}

// The request stands in the design cell after its view, closing the cell and its library:
// for a multiplier of every K of its width, and for one made for its K alone.
TEST(GenerateMultiplier, RecordsItsRequestInTheDesignCell) {
    const std::string version = "(property COEFGEN_VERSION (string \"" +
                                std::string(options::programVersion()) + "\"))\r\n";
    const std::string head =
        "        ))\r\n      (property COEFGEN_PROGRAM (string \"coefgen\"))\r\n      " + version;
    const std::string tail = "\r\n  (design TAP\r\n    (cellRef TAP (libraryRef DESIGNS))))\r\n";
    const GeneratedMultiplier table =
        generateMultiplier(tableRequest(10, 11, true, 1000, false), "TAP");
    EXPECT_TRUE(
        table.edifText.ends_with(head +
                                 "      (property COEFGEN_COEFFICIENTS (string \"1000\"))\r\n"
                                 "      (property COEFGEN_INPUT (string \"U\"))\r\n"
                                 "      (property COEFGEN_MADE_FOR (string \"width\"))\r\n"
                                 "      (property COEFGEN_COEFFICIENT_BITS (integer 11))\r\n"
                                 "      (property COEFGEN_LSB (integer 0))\r\n"
                                 "      (property COEFGEN_ROUNDING (string \"down\"))\r\n"
                                 "      (property COEFGEN_STAGES (integer 3))))" +
                                 tail))
        << table.edifText.substr(table.edifText.size() - 800);

    MultiplierRequest rounded = tableRequest(16, 0, true, -1234, true);
    rounded.lowestBit = 14;
    rounded.rounding = Rounding::kNearest;
    const GeneratedMultiplier fitted = generateMultiplier(rounded, "TAP");
    EXPECT_TRUE(
        fitted.edifText.ends_with(head +
                                  "      (property COEFGEN_COEFFICIENTS (string \"-1234\"))\r\n"
                                  "      (property COEFGEN_INPUT (string \"S\"))\r\n"
                                  "      (property COEFGEN_MADE_FOR (string \"constant\"))\r\n"
                                  "      (property COEFGEN_LSB (integer 14))\r\n"
                                  "      (property COEFGEN_ROUNDING (string \"nearest\"))\r\n"
                                  "      (property COEFGEN_STAGES (integer " +
                                  std::to_string(fitted.stages) + "))))" + tail))
        << fitted.edifText.substr(fitted.edifText.size() - 800);
}

TEST(GenerateMultiplier, RefusesWhatNoMultiplierIs) {
    EXPECT_THROW(generateMultiplier(tableRequest(3, 8, false, 1, true), "M"),
                 std::invalid_argument);
    EXPECT_THROW(generateMultiplier(tableRequest(33, 8, false, 1, true), "M"),
                 std::invalid_argument);
    EXPECT_THROW(generateMultiplier(tableRequest(8, 8, false, 128, true), "M"),
                 std::invalid_argument);
    EXPECT_THROW(generateMultiplier(tableRequest(8, 33, false, 1, true), "M"),
                 std::invalid_argument);
}

TEST(TwosComplementBits, AreTheFewestThatHoldTheValue) {
    EXPECT_EQ(twosComplementBits(0), 1);
    EXPECT_EQ(twosComplementBits(-1), 1);
    EXPECT_EQ(twosComplementBits(1), 2);
    EXPECT_EQ(twosComplementBits(-128), 8);
    EXPECT_EQ(twosComplementBits(127), 8);
    EXPECT_EQ(twosComplementBits(128), 9);
    EXPECT_EQ(twosComplementBits(1000), 11);
    EXPECT_EQ(twosComplementBits(-2147483647 - 1), 32);
    EXPECT_EQ(twosComplementBits(2147483647), 32);
}

}  // namespace
}  // namespace coefgen::generator
