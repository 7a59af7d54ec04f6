// The command line as a pure function: requests accepted from flags and batch files,
// and every usage error with the words that name the flag, the value and the reason.
#include "driver/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace coefgen {
namespace {

std::variant<CommandLine, UsageError> parse(const std::vector<std::string>& arguments) {
    const std::vector<std::string_view> views(arguments.begin(), arguments.end());
    return parseCommandLine(views);
}

// The answers of a request, the way the tables below give them; a coefficient width that
// is not the operand size's after them, and FIT for a netlist sized to K.
std::string describe(const NetlistOrder& order) {
    const MultiplierRequest& r = order.request;
    return std::to_string(r.operandSize) + (r.style == Style::kCombinatorial ? " C " : " R ") +
           std::to_string(r.coefficient) + (r.inputMode == InputMode::kSigned ? " S " : " U ") +
           order.outputFileName +
           (r.coefficientWidth() != r.operandSize ? " M" + std::to_string(r.coefficientWidth())
                                                  : "") +
           (r.fitCoefficient ? " FIT" : "");
}

struct AcceptedCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string request;  // as describe() gives it
    std::string directory;
    bool quiet;
};

void PrintTo(const AcceptedCase& c, std::ostream* out) {
    *out << c.name;
}

class AcceptedFlags : public ::testing::TestWithParam<AcceptedCase> {};

TEST_P(AcceptedFlags, GiveTheRequest) {
    const AcceptedCase& c = GetParam();
    const auto parsed = parse(c.arguments);
    ASSERT_TRUE(std::holds_alternative<CommandLine>(parsed)) << std::get<UsageError>(parsed).reason;
    const CommandLine& line = std::get<CommandLine>(parsed);
    EXPECT_EQ(line.action, CommandLine::Action::kGenerate);
    ASSERT_EQ(line.orders.size(), 1u);
    EXPECT_EQ(describe(line.orders[0]), c.request);
    EXPECT_EQ(line.directory, c.directory);
    EXPECT_EQ(line.quiet, c.quiet);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, AcceptedFlags,
    ::testing::Values(
        AcceptedCase{"Separate",
                     {"--size", "8", "--style", "r", "--coefficient", "-77", "--input", "s",
                      "--output", "scale"},
                     "8 R -77 S SCALE.EDN",
                     "",
                     false},
        AcceptedCase{"Attached",
                     {"--size=20", "--coefficient=-77", "--input=s", "--output=m", "--quiet"},
                     "20 R -77 S M.EDN",
                     "",
                     true},
        AcceptedCase{"TwentyWithItsStyle",
                     {"--size", "20", "--style", "R", "--coefficient", "524287", "--input", "U",
                      "--output", "top"},
                     "20 R 524287 U TOP.EDN",
                     "",
                     false},
        AcceptedCase{"AnyOrderAndAFolder",
                     {"--output", "sub/m", "--input", "U", "--coefficient", "+127", "--style", "C",
                      "--size", "8", "-C", "out"},
                     "8 C 127 U sub/M.EDN",
                     "out",
                     false},
        AcceptedCase{"ShortFolderAttached",
                     {"-Cout", "--size", "12", "--style", "c", "--coefficient", "-2048", "--input",
                      "s", "--output", "Lo.edn"},
                     "12 C -2048 S LO.EDN",
                     "out",
                     false},
        AcceptedCase{"LongFolderAttached",
                     {"--directory=a b", "--size", "16", "--style", "R", "--coefficient", "007",
                      "--input", "u", "--output", "abcdefgh"},
                     "16 R 7 U ABCDEFGH.EDN",
                     "a b",
                     false},
        AcceptedCase{"LowestTwenty",
                     {"--size", "20", "--coefficient", "-524288", "--input", "s", "--output", "m"},
                     "20 R -524288 S M.EDN",
                     "",
                     false},
        AcceptedCase{"Words",
                     {"--size", "12", "--style", "Pipelined", "--coefficient", "5", "--input",
                      "UNSIGNED", "--output", "w"},
                     "12 R 5 U W.EDN",
                     "",
                     false},
        AcceptedCase{"WordsOtherwise",
                     {"--size", "16", "--style", "combinatorial", "--coefficient", "5", "--input",
                      "Signed", "--output", "w"},
                     "16 C 5 S W.EDN",
                     "",
                     false},
        AcceptedCase{"TwentyPipelinedWord",
                     {"--size", "20", "--style", "PIPELINED", "--coefficient", "5", "--input",
                      "unsigned", "--output", "w"},
                     "20 R 5 U W.EDN",
                     "",
                     false},
        AcceptedCase{"ShortQuiet",
                     {"-q", "--size", "8", "--style", "c", "--coefficient", "1", "--input", "u",
                      "--output", "q"},
                     "8 C 1 U Q.EDN",
                     "",
                     true},
        // Beyond the seven: any size from 4 to 32, a coefficient as wide as it needs.
        AcceptedCase{"WiderCoefficient",
                     {"--size", "8", "--style", "r", "--coefficient", "1000", "--input", "s",
                      "--output", "k"},
                     "8 R 1000 S K.EDN M11",
                     "",
                     false},
        AcceptedCase{"SizeOfNoTemplate",
                     {"--size", "10", "--style", "c", "--coefficient", "-512", "--input", "u",
                      "--output", "k"},
                     "10 C -512 U K.EDN",
                     "",
                     false},
        AcceptedCase{
            "TwentyCombinatorial",
            {"--size", "20", "--style", "c", "--coefficient", "1", "--input", "s", "--output", "m"},
            "20 C 1 S M.EDN",
            "",
            false},
        AcceptedCase{"TwentyAboveItsRange",
                     {"--size", "20", "--coefficient", "524288", "--input", "s", "--output", "m"},
                     "20 R 524288 S M.EDN M21",
                     "",
                     false},
        AcceptedCase{"WidthsGiven",
                     {"--size", "4", "--style", "R", "--coefficient", "-2147483648",
                      "--coefficient-bits", "32", "--input", "s", "--output", "m"},
                     "4 R -2147483648 S M.EDN M32",
                     "",
                     false},
        AcceptedCase{"NarrowerThanTheSize",
                     {"--size=32", "--style=c", "--coefficient=-8", "--coefficient-bits=4",
                      "--input=u", "--output=m"},
                     "32 C -8 U M.EDN M4",
                     "",
                     false},
        AcceptedCase{"TemplateWidthGiven",
                     {"--size", "16", "--style", "c", "--coefficient", "2147483647", "--input", "s",
                      "--output", "m", "--coefficient-bits", "32"},
                     "16 C 2147483647 S M.EDN M32",
                     "",
                     false},
        AcceptedCase{"FittedToK",
                     {"--size", "16", "--style", "r", "--coefficient", "-77", "--input", "s",
                      "--output", "m", "--fit-coefficient"},
                     "16 R -77 S M.EDN FIT",
                     "",
                     false},
        AcceptedCase{"TemplateWidthByDefault",
                     {"--size", "12", "--style", "r", "--coefficient", "-3", "--coefficient-bits",
                      "12", "--input", "s", "--output", "m"},
                     "12 R -3 S M.EDN",
                     "",
                     false}),
    [](const auto& info) { return std::string(info.param.name); });

struct UsageCase {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::string> words;  // each must stand in the reason
};

void PrintTo(const UsageCase& c, std::ostream* out) {
    *out << c.name;
}

class UsageErrors : public ::testing::TestWithParam<UsageCase> {};

TEST_P(UsageErrors, NameTheFlagTheValueAndTheReason) {
    const UsageCase& c = GetParam();
    const auto parsed = parse(c.arguments);
    ASSERT_TRUE(std::holds_alternative<UsageError>(parsed));
    const std::string& reason = std::get<UsageError>(parsed).reason;
    EXPECT_EQ(reason.find('\n'), std::string::npos);
    for (const std::string& word : c.words) {
        EXPECT_NE(reason.find(word), std::string::npos) << reason << "\nlacks: " << word;
    }
}

// A complete 8-bit request with one value replaced.
std::vector<std::string> with(const std::string& flag, const std::string& value) {
    std::vector<std::string> arguments = {"--size",  "8", "--style",  "C",   "--coefficient", "100",
                                          "--input", "S", "--output", "test"};
    for (std::size_t i = 0; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == flag) {
            arguments[i + 1] = value;
        }
    }
    return arguments;
}

std::vector<std::string> plus(std::vector<std::string> arguments,
                              const std::vector<std::string>& more) {
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

const std::vector<std::string> kTwenty = {"--size",  "20", "--coefficient", "1",
                                          "--input", "s",  "--output",      "m"};

INSTANTIATE_TEST_SUITE_P(
    Values, UsageErrors,
    ::testing::Values(
        UsageCase{"SizeThree", with("--size", "3"), {"--size '3'", "from 4 to 32"}},
        UsageCase{"SizeThirtyThree", with("--size", "33"), {"--size '33'", "from 4 to 32"}},
        UsageCase{"SizeFraction", with("--size", "8.0"), {"--size '8.0'", "from 4 to 32"}},
        UsageCase{"StyleWordCut",
                  with("--style", "comb"),
                  {"--style 'comb'", "C or R (combinatorial or pipelined)"}},
        UsageCase{"StyleOtherWord", with("--style", "registered"), {"'registered'", "C or R"}},
        UsageCase{"StyleDash", with("--style", "-"), {"--style '-'", "C or R"}},
        UsageCase{"TwentyWord", plus(kTwenty, {"--style", "x"}), {"--style 'x'", "C or R"}},
        UsageCase{"Fraction", with("--coefficient", "1.5"), {"--coefficient '1.5'", "integer"}},
        UsageCase{"Exponent", with("--coefficient", "1e2"), {"--coefficient '1e2'", "integer"}},
        UsageCase{"ExtraText", with("--coefficient", "12abc"), {"'12abc'", "integer"}},
        UsageCase{"Hexadecimal", with("--coefficient", "0x10"), {"'0x10'", "integer"}},
        UsageCase{"SignOnly", with("--coefficient", "-"), {"'-'", "integer"}},
        UsageCase{"EmptyCoefficient", with("--coefficient", ""), {"''", "integer"}},
        UsageCase{"Blank", with("--coefficient", " 5"), {"' 5'", "integer"}},
        UsageCase{"AboveRange",
                  with("--coefficient", "2147483648"),
                  {"--coefficient '2147483648'", "-2147483648 to 2147483647"}},
        UsageCase{"BelowRange",
                  with("--coefficient", "-2147483649"),
                  {"'-2147483649'", "-2147483648 to 2147483647"}},
        UsageCase{"FarBeyond",
                  with("--coefficient", "-99999999999999999999"),
                  {"'-99999999999999999999'", "-2147483648 to 2147483647"}},
        UsageCase{"WidthTooNarrow",
                  plus(with("--coefficient", "-129"), {"--coefficient-bits", "8"}),
                  {"--coefficient-bits '8'", "-129 needs 9 bits"}},
        UsageCase{"WidthNone",
                  plus(with("", ""), {"--coefficient-bits", "0"}),
                  {"--coefficient-bits '0'", "from 1 to 32"}},
        UsageCase{"WidthBeyond",
                  plus(with("", ""), {"--coefficient-bits=33"}),
                  {"--coefficient-bits '33'", "from 1 to 32"}},
        UsageCase{"WidthWord",
                  plus(with("", ""), {"--coefficient-bits", "wide"}),
                  {"--coefficient-bits 'wide'", "from 1 to 32"}},
        UsageCase{"FittedWithAWidth",
                  plus(with("", ""), {"--fit-coefficient", "--coefficient-bits", "16"}),
                  {"--coefficient-bits", "--fit-coefficient", "cannot be combined"}},
        UsageCase{"InputWordCut",
                  with("--input", "sign"),
                  {"--input 'sign'", "S or U (signed or unsigned)"}},
        UsageCase{"TooLong",
                  with("--output", "abcdefghi"),
                  {"--output 'abcdefghi'", "ABCDEFGHI.EDN", "12 characters"}},
        UsageCase{"FolderCounts",
                  with("--output", "sub/abcdef"),
                  {"sub/ABCDEF.EDN", "12", "; give the folder with -C sub, which does not count"}},
        UsageCase{"FolderCountsBackslash",
                  with("--output", "a/b\\abcdef"),
                  {"a/b\\ABCDEF.EDN", "-C a/b,"}},
        UsageCase{"DigitFirst", with("--output", "1abc"), {"'1abc'", "1ABC", "VHDL identifier"}},
        UsageCase{"Blanks", with("--output", "a b"), {"'a b'", "VHDL identifier"}},
        UsageCase{"Reserved", with("--output", "end"), {"'end'", "END", "reserved word"}},
        UsageCase{"OwnExtension", with("--output", "x.txt"), {"'x.txt'", "X.TXT.EDN", "file name"}},
        UsageCase{"EmptyName", with("--output", ""), {"--output ''", ".EDN", "file name"}},
        UsageCase{"ForbiddenByte", with("--output", "a+b"), {"'a+b'", "file name"}},
        UsageCase{"DriveLetter", with("--output", "c:x"), {"'c:x'", "drive"}}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Options, UsageErrors,
    ::testing::Values(
        UsageCase{
            "Unknown", plus(with("", ""), {"--frobnicate"}), {"unknown option", "--frobnicate"}},
        UsageCase{"NoAbbreviation", {"--siz=8"}, {"unknown option", "'--siz=8'"}},
        UsageCase{"LongerName", {"--sizes=8"}, {"unknown option", "'--sizes=8'"}},
        UsageCase{"UnknownShort", {"-x"}, {"unknown option", "'-x'"}},
        UsageCase{"ShortWithJunk", {"-hx"}, {"unknown option", "'-hx'"}},
        UsageCase{"NotAnOption", plus(with("", ""), {"extra"}), {"unexpected argument", "'extra'"}},
        UsageCase{"Repeated", plus(with("", ""), {"--size", "8"}), {"--size", "twice"}},
        UsageCase{"RepeatedFolder",
                  plus(with("", ""), {"-C", "a", "--directory", "b"}),
                  {"--directory", "twice"}},
        UsageCase{"LastWithoutValue", {"--size", "8", "--output"}, {"--output", "needs a value"}},
        UsageCase{
            "FlagTakesNoValue", plus(with("", ""), {"--quiet=yes"}), {"--quiet", "takes no value"}},
        UsageCase{"EmptyFolder", plus(with("", ""), {"--directory="}), {"--directory", "empty"}},
        UsageCase{"Missing",
                  {"--size", "8", "--quiet"},
                  {"missing --style, --coefficient, --input, --output"}},
        UsageCase{"MissingAtTwenty",
                  {"--size", "20", "--coefficient", "1", "--input", "s"},
                  {"missing --output ("}},
        UsageCase{"QuietAlone", {"--quiet"}, {"missing --size", "--batch"}},
        UsageCase{"BatchAndFlags",
                  {"--batch", "taps", "--coefficient", "3"},
                  {"--batch", "--coefficient"}},
        UsageCase{"BatchAndWidth",
                  {"--batch", "taps", "--coefficient-bits", "3"},
                  {"--batch", "--coefficient-bits"}},
        UsageCase{"BatchAndFit",
                  {"--batch", "taps", "--fit-coefficient"},
                  {"--batch", "--fit-coefficient"}},
        UsageCase{"FitTakesNoValue",
                  plus(with("", ""), {"--fit-coefficient=yes"}),
                  {"--fit-coefficient", "takes no value"}},
        UsageCase{"EmptyBatch", {"--batch="}, {"--batch", "empty"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A value with a control character is shown with it escaped, so the reason stays one
// line: wherever the value is repeated, and in the names made of it.
INSTANTIATE_TEST_SUITE_P(
    ControlCharacters, UsageErrors,
    ::testing::Values(
        UsageCase{"LineFeedInAValue", with("--coefficient", "1\n2"), {"'1\\x0A2'", "integer"}},
        UsageCase{"LineFeedInALongName",
                  with("--output", "a\nbbbbbbbbbbb"),
                  {"--output 'a\\x0Abbbbbbbbbbb': A\\x0ABBBBBBBBBBB.EDN is longer than 12"}},
        UsageCase{"TabInAName",
                  with("--output", "a\tb"),
                  {"--output 'a\\x09b': A\\x09B.EDN is not a valid file name"}},
        UsageCase{"ReturnInAnOption", {"--size\r"}, {"unknown option '--size\\x0D'"}},
        UsageCase{"DeleteInAnArgument", plus(with("", ""), {"\x7f"}), {"'\\x7F'"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLineActions, NoArgumentsHelpVersionAndBatch) {
    const auto action = [](const std::vector<std::string>& arguments) {
        return std::get<CommandLine>(parse(arguments)).action;
    };
    EXPECT_EQ(action({}), CommandLine::Action::kDialogue);
    EXPECT_EQ(action({"--help"}), CommandLine::Action::kHelp);
    EXPECT_EQ(action({"-h"}), CommandLine::Action::kHelp);
    EXPECT_EQ(action({"--size", "8", "--help"}), CommandLine::Action::kHelp);
    EXPECT_EQ(action({"--version"}), CommandLine::Action::kVersion);
    EXPECT_EQ(action({"-V"}), CommandLine::Action::kVersion);

    const CommandLine batch =
        std::get<CommandLine>(parse({"--batch", "taps.txt", "-C", "out", "--quiet"}));
    EXPECT_EQ(batch.action, CommandLine::Action::kGenerate);
    EXPECT_EQ(batch.batchFile, "taps.txt");
    EXPECT_EQ(batch.directory, "out");
    EXPECT_TRUE(batch.quiet);
    EXPECT_TRUE(batch.orders.empty());
}

TEST(Batch, ReadsEveryRequestSkippingCommentsAndBlankLines) {
    const std::string text =
        "# taps of the filter\n"
        "\n"
        "tap0 8 c -128 s   # lowest\n"
        "\tTAP1\t12 R 2047\tu\r\n"
        "   \n"
        "sub/tap2 20 - -524288 S\n"
        "tap4 10 c 1000 s --coefficient-bits 16\n"
        "tap5 8 R 1000 u\n"
        "tap6 20 c 7 S --coefficient-bits=20  # generated: no 20-bit template is C\n"
        "tap3 20 r 0 u\n"
        "tap7 8 Combinatorial 1 UNSIGNED\n"
        "tap8 8 pipelined 1 signed\n"
        "tap9 16 r -77 s --fit-coefficient";  // no line end at the last line
    const auto parsed = parseBatch(text, "taps.txt");
    ASSERT_TRUE(std::holds_alternative<std::vector<NetlistOrder>>(parsed))
        << std::get<UsageError>(parsed).reason;
    std::vector<std::string> described;
    for (const NetlistOrder& order : std::get<std::vector<NetlistOrder>>(parsed)) {
        described.push_back(describe(order));
    }
    EXPECT_EQ(described, (std::vector<std::string>{
                             "8 C -128 S TAP0.EDN", "12 R 2047 U TAP1.EDN",
                             "20 R -524288 S sub/TAP2.EDN", "10 C 1000 S TAP4.EDN M16",
                             "8 R 1000 U TAP5.EDN M11", "20 C 7 S TAP6.EDN", "20 R 0 U TAP3.EDN",
                             "8 C 1 U TAP7.EDN", "8 R 1 S TAP8.EDN", "16 R -77 S TAP9.EDN FIT"}));
}

TEST(Batch, RefusesTheFirstBadLineByNumber) {
    struct BadBatch {
        std::string text;
        std::string reason;  // the whole line
    };
    const BadBatch cases[] = {
        {"a 8 c 1\n", "taps.txt:1: expected NAME SIZE STYLE K INPUT, found 4 fields"},
        {"# c\n\na 8 c 1 s x\n", "taps.txt:3: expected NAME SIZE STYLE K INPUT, found 6 fields"},
        {"a 8 c 1 s\nb\n", "taps.txt:2: expected NAME SIZE STYLE K INPUT, found 1 field"},
        {"a 8 c 1 s 16", "taps.txt:1: expected NAME SIZE STYLE K INPUT, found 6 fields"},
        {"a 3 c 1 s", "taps.txt:1: size '3': the operand size must be from 4 to 32 bits"},
        {"a 8 - 1 s",
         "taps.txt:1: style '-': the style must be C or R (combinatorial or pipelined)"},
        {"a 8 c 1.5 s", "taps.txt:1: coefficient '1.5': not a decimal integer"},
        {"a 12 c 2147483648 s",
         "taps.txt:1: coefficient '2147483648': out of range (-2147483648 to 2147483647)"},
        {"a 12 c 2048 s --coefficient-bits 12",
         "taps.txt:1: --coefficient-bits '12': the coefficient 2048 needs 13 bits"},
        {"a 12 c 1 s --coefficient-bits", "taps.txt:1: option --coefficient-bits needs a value"},
        {"a 12 c 1 s --size 8", "taps.txt:1: unknown option '--size'"},
        {"a 12 c 1 s --coefficient-bits 4 --coefficient-bits 5",
         "taps.txt:1: option --coefficient-bits given twice"},
        {"a 12 c 1 s --fit-coefficient --coefficient-bits 12",
         "taps.txt:1: option --coefficient-bits cannot be combined with --fit-coefficient, "
         "which sizes the netlist to K alone"},
        {"a 12 c 1 s --fit-coefficient=1", "taps.txt:1: option --fit-coefficient takes no value"},
        {"a 8 c 1 x", "taps.txt:1: input 'x': the input must be S or U (signed or unsigned)"},
        {"folder/abcdef 8 c 1 s",
         "taps.txt:1: name 'folder/abcdef': folder/ABCDEF.EDN is longer than 12 characters; "
         "give the folder with -C folder, which does not count"},
        {"is 8 c 1 s", "taps.txt:1: name 'is': IS is a reserved word of VHDL"},
        {"m 8 c 1 s\n\nM 12 r 2 u\n",
         "taps.txt:3: name 'M': the design M is already made on line 1"},
        {"sub/m 8 c 1 s\nm 8 c 1 s\n",
         "taps.txt:2: name 'm': the design M is already made on line 1"},
        {"a\vb 8 c 1 s",
         "taps.txt:1: name 'a\\x0Bb': A\\x0BB.EDN is not a valid file name (no control "
         "character, quote or +,:;<=>[]|*?, one dot at most, none at the start)"},
        {"# nothing\n\n", "taps.txt: no multiplier in the batch"},
        {"", "taps.txt: no multiplier in the batch"},
    };
    for (const BadBatch& c : cases) {
        const auto parsed = parseBatch(c.text, "taps.txt");
        ASSERT_TRUE(std::holds_alternative<UsageError>(parsed)) << c.text;
        EXPECT_EQ(std::get<UsageError>(parsed).reason, c.reason);
    }
}

}  // namespace
}  // namespace coefgen
