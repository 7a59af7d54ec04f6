// The output file name: how an answer becomes the file's name and the design's name,
// and which names are refused before anything is written.
#include "driver/names.h"
#include "device/vhdl_names.h"

#include <gtest/gtest.h>

#include <string>

namespace coefgen {
namespace {

struct NameCase {
    std::string answer;
    std::string outputFileName;
    std::string baseName;
};

class OutputNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(OutputNames, FolderAsTypedOwnNameUpperCased) {
    const NameCase& c = GetParam();
    const std::string name = outputFileNameFor(c.answer);
    EXPECT_EQ(name, c.outputFileName);
    EXPECT_EQ(baseNameOf(name), c.baseName);
}

INSTANTIATE_TEST_SUITE_P(Answers, OutputNames,
                         ::testing::Values(NameCase{"test", "TEST.EDN", "TEST"},
                                           NameCase{"Test.Edn", "TEST.EDN", "TEST"},
                                           NameCase{"edn", "EDN.EDN", "EDN"},
                                           NameCase{"", ".EDN", ""}, NameCase{".edn", ".EDN", ""},
                                           NameCase{"x.txt", "X.TXT.EDN", "X.TXT"},
                                           NameCase{"sub/abc", "sub/ABC.EDN", "ABC"},
                                           NameCase{"..\\mult", "..\\MULT.EDN", "MULT"},
                                           NameCase{"Sub\\Deep/m.edn", "Sub\\Deep/M.EDN", "M"},
                                           NameCase{"sub/", "sub/.EDN", ""},
                                           NameCase{"c:x", "C:X.EDN", "C:X"}));

TEST(VhdlBasicIdentifier, AcceptsAndRefuses) {
    for (const char* name : {"A", "ABC", "A_B", "A1", "X9_Z_1", "abc", "ENDS", "ISX", "A_END"}) {
        EXPECT_TRUE(device::isVhdlBasicIdentifier(name)) << name;
    }
    for (const char* name : {"",     "1ABC",      "_X",  "A__B",   "ABC_",  "A B",
                             "A-B",  "A(B",       "A.B", "A\xC4",  "\xC4",  "END",
                             "is",   "Component", "XOR", "SIGNAL", "VUNIT", "ASSUME_GUARANTEE",
                             "VIEW", "PRIVATE"}) {
        EXPECT_FALSE(device::isVhdlBasicIdentifier(name)) << name;
    }
}

struct RefusalCase {
    std::string outputFileName;
    std::optional<NameRefusal> refusal;
};

// The identifier rule only looks at names that the length and file name rules let
// through; the others keep what they did.
TEST(NameRefusals, IdentifierRuleAfterTheFileRules) {
    const RefusalCase cases[] = {
        {"TEST.EDN", std::nullopt},
        {"ABCDEFGH.EDN", std::nullopt},
        {"ABCDEFGHI.EDN", NameRefusal::kTooLong},
        {"A B C D E.EDN", NameRefusal::kTooLong},
        {"sub/MULT.EDN", std::nullopt},
        {"../M.EDN", std::nullopt},
        {"sub/1A.EDN", NameRefusal::kNotIdentifier},
        {"A B.EDN", NameRefusal::kNotIdentifier},
        {"A(B.EDN", NameRefusal::kNotIdentifier},
        {"MY-FILE.EDN", NameRefusal::kNotIdentifier},
        {"A__B.EDN", NameRefusal::kNotIdentifier},
        {"END.EDN", NameRefusal::kNotIdentifier},
        {"A\x80.EDN", NameRefusal::kNotIdentifier},
        {"X.TXT.EDN", std::nullopt},  // two dots: 64 when it is opened
        {".EDN", std::nullopt},       // empty: 64 when it is opened
        {"A+B.EDN", std::nullopt},    // forbidden byte: 64
        {"C:X.EDN", std::nullopt},    // a drive letter: 68
    };
    for (const RefusalCase& c : cases) {
        EXPECT_EQ(nameRefusal(c.outputFileName), c.refusal) << c.outputFileName;
    }
}

}  // namespace
}  // namespace coefgen
