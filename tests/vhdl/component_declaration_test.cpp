// The component declaration that coefgen prints must be VHDL that a real tool accepts,
// exactly as printed, for every template.
#include <gtest/gtest.h>

#include <string>

#include "support/process.h"
#include "vhdl/vhdl_support.h"

namespace coefgen::test::vhdl {
namespace {

// Runs coefgen on scripted answers, cuts the component declaration out of its output and has GHDL
// analyse it inside a small package. The package is needed because a component declaration cannot
// stand as a design unit of its own, and the ieee clauses make std_logic_vector visible. The
// declaration goes in unchanged and must bring its own final line break. A last test sends a
// broken declaration through the same wrapper to show that GHDL's exit status can be relied on.
std::string packageAround(const std::string& declaration) {
    return "library ieee;\nuse ieee.std_logic_1164.all;\npackage p is\n" + declaration +
           "end package;\n";
}

struct DeclarationCase {
    Request request;
    const char* answeredName;  // upper-cased by coefgen into the component name
};

// GoogleTest finds this overload through the namespace of its argument, so it has to stay beside
// the type.
void PrintTo(const DeclarationCase& theCase, std::ostream* out) {
    *out << templateNameFor(theCase.request);
}

class PrintedDeclaration : public ::testing::TestWithParam<DeclarationCase> {};

TEST_P(PrintedDeclaration, IsAcceptedByGhdl) {
    const DeclarationCase& theCase = GetParam();
    TempDir folder;
    // The report does not depend on the template's contents: a one-line template will do.
    const std::string templateName = templateNameFor(theCase.request);
    writeFile(folder / (templateName + ".KCM"), "(edif " + templateName + ")\n");

    RunOptions options;
    options.workDir = folder.path();
    const RunResult run = runPiped({binaryPath("coefgen").string()},
                                   answersFor(theCase.request, theCase.answeredName), options);
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    const std::string declaration = componentDeclaration(run.output);
    // An empty declaration must stop the test here: the package around it would be empty, which is
    // valid VHDL, and GHDL would accept it.
    ASSERT_FALSE(declaration.empty()) << run.output;

    writeFile(folder / "p.vhd", packageAround(declaration));
    // The same file is analysed under both language standards, and a rejection by one does not
    // keep the other from being tried.
    for (const char* standard : {"93", "08"}) {
        const RunResult analysed = Ghdl(folder.path(), standard).analyse(folder / "p.vhd");
        EXPECT_EQ(analysed.exitStatus, 0) << "VHDL-" << standard << " rejects:\n"
                                          << declaration << analysed.output;
    }
}

// Test names come from operand size and style alone, so a second case with the same pair would
// clash. The coefficients include negative values and zero.
INSTANTIATE_TEST_SUITE_P(EveryTemplate, PrintedDeclaration,
                         ::testing::Values(DeclarationCase{{8, 'C', 100, 'S'}, "mul8c"},
                                           DeclarationCase{{8, 'R', -3, 'U'}, "mul8r"},
                                           DeclarationCase{{12, 'C', 7, 'S'}, "m12c"},
                                           DeclarationCase{{12, 'R', 7, 'S'}, "m12r"},
                                           DeclarationCase{{16, 'C', -1, 'U'}, "m16c"},
                                           DeclarationCase{{16, 'R', 1, 'S'}, "m16r"},
                                           DeclarationCase{{20, 'R', 0, 'S'}, "kcm20_a"}),
                         [](const auto& info) { return templateNameFor(info.param.request); });

// The check above proves something only if GHDL refuses a broken declaration.
TEST(PrintedDeclarationCheck, GhdlRefusesAMalformedDeclaration) {
    TempDir folder;
    // The only error is the missing semicolon between the two ports. The wrapper is the one used
    // above, so a refusal points at the declaration and not at the package.
    writeFile(folder / "p.vhd", packageAround("component TEST is\n"
                                              "   port (   x: in  std_logic_vector(7 downto 0)\n"
                                              "                y: out std_logic_vector(15 downto "
                                              "0));\n   end component;\n"));
    EXPECT_NE(Ghdl(folder.path()).analyse(folder / "p.vhd").exitStatus, 0);
}

}  // namespace
}  // namespace coefgen::test::vhdl
