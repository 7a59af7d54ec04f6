// The checker at its own limits: the deepest nesting it reads, and the last product bit
// that a left-over placeholder can name.
#include <gtest/gtest.h>

#include <string>

#include "edncheck/check_helpers.h"
#include "edncheck/fixture_netlist.h"

namespace coefgen::edncheck::test {
namespace {

// An EDIF text whose lists nest exactly `levels` deep, the edif list itself included.
std::string nestedLevels(int levels) {
    const auto inner = static_cast<std::size_t>(levels - 1);
    return "(edif a " + std::string(inner, '(') + std::string(inner, ')') + ")";
}

TEST(EdifNesting, ThousandLevelsAreReadAndOneMoreIsRefused) {
    EXPECT_NO_THROW(parseEdif(nestedLevels(1000)));
    try {
        parseEdif(nestedLevels(1001));
        FAIL() << "1001 levels accepted";
    } catch (const EdifError& error) {
        EXPECT_STREQ(error.what(), "line 1: lists nested deeper than 1000 levels");
    }
}

struct InitCase {
    const char* name;
    const char* init;
    const char* message;  // one of the failures
};

class PlaceholderBit : public ::testing::TestWithParam<InitCase> {};

void PrintTo(const InitCase& c, std::ostream* out) {
    *out << c.name;
}

// Product bits run 0 ... 23: a text naming bit 23 is a placeholder left unfilled, one
// naming bit 24 is no placeholder (the program leaves it as it stands) and only a bad
// word.
TEST_P(PlaceholderBit, IsNamedForWhatItIs) {
    const InitCase& c = GetParam();
    FixtureNetlist netlist = kcmFixture({8, false, 100, true, picturedClbs("KCM8C")});
    netlist.instance("lut9").init = c.init;
    const std::string failures = joined(checkText(netlist.text()).failures);
    EXPECT_NE(failures.find(std::string(c.message) + "\n"), std::string::npos) << failures;
}

INSTANTIATE_TEST_SUITE_P(
    AtTheLastBit, PlaceholderBit,
    ::testing::Values(
        InitCase{"Bit23", "1 23", "LUT4 lut9 still holds the init placeholder \"1 23\""},
        InitCase{"OddBit23", "0123", "LUT4 lut9 still holds the init placeholder \"0123\""},
        InitCase{"Bit24", "1 24",
                 "LUT4 lut9 has a bad INIT \"1 24\" (wanted four upper-case hexadecimal "
                 "digits)"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace coefgen::edncheck::test
