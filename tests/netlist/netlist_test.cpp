/*
 * Checks how a template becomes a netlist, at two levels. The Generation tests run generateNetlist
 * in a temporary folder and compare the output's bytes and the error number, covering line ends,
 * 1Ah, length limits and read boundaries. The later tests call the helpers for a single line
 * directly: renaming, filling an INIT word and reading a number field. The fixture works on
 * process-wide state, the current directory and the register of open files, so each test must
 * leave both as it found them. Long random templates are compared with a simple model of the same
 * rules.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "netlist/line_helpers.h"
#include "netlist/netlist.h"
#include "runtime/file_layer.h"
#include "runtime/run_error.h"
#include "support/process.h"

namespace coefgen {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

// The tables of K, the input mode as its answer letter, "S" or "U".
ProductTables tablesFor(std::int16_t operandSize, std::int32_t coefficient,
                        std::string_view inputMode) {
    // Anything but an exact "U" counts as signed, a lower-case "u" included.
    return buildProductTables(operandSize, coefficient, inputMode != "U");
}

// Runs generations in a fresh folder that is the current directory, as the program does.
class Generation : public testing::Test {
  protected:
    // generateNetlist is given bare file names, so the current directory decides where they are
    // found and written.
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.path());
    }
    // Runs before dir_ is destroyed, so the process has left the folder by then. The count is an
    // EXPECT because an ASSERT would return early and leave later tests in the wrong directory. It
    // also shows that a generation that succeeds closes its own files, since the fixture closes
    // them only after a failure.
    void TearDown() override {
        EXPECT_EQ(files::openFileCount(), 0u);
        std::filesystem::current_path(previous_);
    }

    // A file that does not exist is reported as "<no file>", which keeps it apart from an empty
    // one, "".
    struct Outcome {
        std::string output;
        int error = 0;  // 0: the generation returned
    };

    // Generates TEST.EDN from a KCM8C template of these bytes; after a failure the
    // register is closed as the end of the run would, so the file is complete.
    Outcome generate(std::string_view templateBytes) {
        writeFile(dir_ / "KCM8C.KCM", templateBytes);
        return generateFromTemplate();
    }

    // A missing template goes by a name no shipped template beside the test has.
    Outcome generateFromTemplate(std::string_view templateFileName = "KCM8C.KCM") {
        Outcome outcome;
        try {
            generateNetlist("KCM8C", templateFileName, "TEST.EDN", "TEST", tables_);
        } catch (const RunError& failure) {
            // Other exceptions are not caught and fail the test.
            outcome.error = failure.number();
            files::closeAllFiles();
        }
        outcome.output =
            std::filesystem::exists(dir_ / "TEST.EDN") ? readFile(dir_ / "TEST.EDN") : "<no file>";
        return outcome;
    }

    TempDir dir_;
    std::filesystem::path previous_;
    // The expected words E38E and E07E in the tests below belong to these tables; another size,
    // coefficient or mode changes them.
    ProductTables tables_ = tablesFor(8, -5, "S");
};

TEST_F(Generation, LineRules) {
    // The longest line that is accepted; one byte more raises 5.
    const std::string longest(32767, 'x');
    // Lines that fill the first 64 KiB read of the template exactly, but for `spare` bytes.
    const auto fillingLines = [&](std::size_t spare) {
        // Two lines, because one would break the length limit. With a 65536-byte buffer and spare
        // 0 each has 32767 letters and its LF, 2 x 32768 bytes. With spare 2, a following "A\r"
        // fills the read exactly and the LF opens the next one.
        const std::size_t length = files::kBufferSize - spare;
        return std::string(length / 2 - 1, 'a') + "\n" + std::string(length - length / 2 - 1, 'b') +
               "\n";
    };
    const auto filledOutput = [&](std::size_t spare) {
        std::string output = fillingLines(spare);
        // The step of 2 passes the inserted CR and the LF behind it; a smaller one would find the
        // same LF again.
        for (std::size_t at = 0; (at = output.find('\n', at)) != std::string::npos; at += 2) {
            output.insert(at, "\r");
        }
        return output;
    };
    // CR and LF each end a line on their own, so CR LF yields an extra empty line. 1Ah at the
    // start of a line ends the template and the rest is ignored; inside a line it leaves that line
    // without an end, which raises 62. After 62 or 5 the earlier lines stay in the output and the
    // offending one is dropped. A line that is too long raises 5 even when it has no end either.
    const struct {
        const char* name;
        // Some literals are split after \x1a because a hex escape takes in every hex digit that
        // follows: "\x1aB" would be read as one character.
        std::string templateBytes;
        std::string output;
        int error;
    } cases[] = {
        {"CR LF gives an empty line", "A\r\nB\r\n", "A\r\n\r\nB\r\n\r\n", 0},
        {"LF", "A\nB\n", "A\r\nB\r\n", 0},
        {"CR", "A\rB\r", "A\r\nB\r\n", 0},
        {"line end alone", "\n", "\r\n", 0},
        {"1Ah after a line end",
         std::string("A\r\n\x1a"
                     "B\n"),
         "A\r\n\r\n", 0},
        {"1Ah at the very end", std::string("A\n\x1a"), "A\r\n", 0},
        {"no last line end", "A\r\nB", "A\r\n\r\n", 62},
        {"empty template", "", "", 62},
        {"1Ah at the start",
         std::string("\x1a"
                     "A\n"),
         "", 62},
        {"1Ah inside a line",
         std::string("A\nB\x1a"
                     "C\n"),
         "A\r\n", 62},
        {"tabs, controls and high bytes kept", std::string("\t\x01\xff\x80 \n"),
         std::string("\t\x01\xff\x80 \r\n"), 0},
        {"longest line", longest + "\n", longest + "\r\n", 0},
        {"line one byte too long", "A\n" + longest + "y\n", "A\r\n", 5},
        {"too long beats the missing line end", "A\n" + std::string(40000, 'x'), "A\r\n", 5},
        {"missing quote keeps earlier lines", "A\n(property INIT (string 0104)\nB\n", "A\r\n", 5},
        {"1Ah first in the second read",
         fillingLines(0) + "\x1a"
                           "C\n",
         filledOutput(0), 0},
        {"CR last in the first read, LF and 1Ah in the second", fillingLines(2) + "A\r\n\x1a",
         filledOutput(2) + "A\r\n\r\n", 0},
        {"1Ah first in the second read, inside a line",
         fillingLines(1) + "A\x1a"
                           "\n",
         filledOutput(1), 62},
        {"longest line across the first read's end", fillingLines(100) + longest + "\n",
         filledOutput(100) + longest + "\r\n", 0},
        {"too long across the first read's end", fillingLines(100) + longest + "y\n",
         filledOutput(100), 5},
        {"rename and fill on one line", "(cell KCM8C (property INIT (string \"0104\")) KCM8C)\n",
         "(cell TEST (property INIT (string \"E38E\")) KCM8C)\r\n", 0},
    };
    // The cases share one folder, so each run also has to replace the output of the one before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = generate(c.templateBytes);
        EXPECT_EQ(outcome.error, c.error);
        EXPECT_EQ(outcome.output, c.output);
    }
}

// Without truncation the old tail would remain behind the three new bytes.
TEST_F(Generation, ReplacesALongerExistingOutput) {
    writeFile(dir_ / "TEST.EDN", std::string(100000, 'o'));
    EXPECT_EQ(generate("A\n").output, "A\r\n");
}

TEST_F(Generation, MissingTemplateLeavesTheOutputAlone) {
    writeFile(dir_ / "TEST.EDN", "old");
    const Outcome outcome = generateFromTemplate("NOSUCH.KCM");
    // 53 comes before the output is opened, which is why the old content survives.
    EXPECT_EQ(outcome.error, 53);
    EXPECT_EQ(outcome.output, "old");
}

TEST_F(Generation, BadOutputNameCreatesNothing) {
    writeFile(dir_ / "KCM8C.KCM", "A\n");
    try {
        // Called directly, since the fixture's helper fixes the output name and closes the files
        // after a failure, while the number still open is checked here. The second dot makes the
        // name invalid.
        generateNetlist("KCM8C", "KCM8C.KCM", "X.TXT.EDN", "X.TXT", tables_);
        FAIL() << "no failure";
    } catch (const RunError& failure) {
        EXPECT_EQ(failure.number(), 64);
    }
    EXPECT_EQ(files::openFileCount(), 1u) << "the template stays open for the end of the run";
    // Needed before TearDown, which expects an empty register.
    files::closeAllFiles();
    EXPECT_FALSE(std::filesystem::exists(dir_ / "X.TXT.EDN"));
}

// The line rules, renaming and filling as a plain model, for the long templates below.
std::string modelOutput(const std::string& templateBytes) {
    // The template must end with CR or LF. Otherwise `end` is npos, `end + 1` wraps to 0 and the
    // loop starts over without end.
    std::string expected;
    for (std::size_t at = 0; at < templateBytes.size();) {
        const std::size_t end = templateBytes.find_first_of("\r\n", at);
        std::string line = templateBytes.substr(at, end - at);
        if (const auto name = line.find("KCM8C"); name != std::string::npos) {
            line.replace(name, 5, "TEST");
        }
        // Handles just the one placeholder that the long templates contain; the offset of 1 keeps
        // the opening quote.
        if (const auto placeholder = line.find("\"0105\""); placeholder != std::string::npos) {
            line.replace(placeholder + 1, 4, "E07E");
        }
        expected += line + "\r\n";
        at = end + 1;
    }
    return expected;
}

// Lower-case letters can form neither KCM8C nor a placeholder, so these appear only where a test
// adds them. The standard fixes the output of mt19937, so a seed gives the same text on each
// platform.
std::string randomLetters(std::mt19937& random, std::size_t length) {
    std::string letters(length, 'a');
    for (auto& letter : letters) {
        letter = static_cast<char>('a' + random() % 26);
    }
    return letters;
}

// Lines of every length and line end across many buffer fills, and lines whose ends fall
// exactly on the boundaries of power-of-two fills (a CR LF pair split by one of them).
TEST_F(Generation, LinesAcrossBufferBoundaries) {
    std::mt19937 random(12345);
    std::string mixed;
    // About nine reads of 64 KiB. The longest line has 19999 letters and a short addition, well
    // below the limit of 32767, so no error is expected.
    while (mixed.size() < 600000) {
        std::string line =
            randomLetters(random, random() % 8 == 0 ? random() % 20000 : random() % 90);
        if (random() % 5 == 0) {
            line += "(property INIT (string \"0105\"))";
        }
        if (random() % 7 == 0) {
            line += " KCM8C";
        }
        const char* const ends[] = {"\n", "\r", "\r\n"};
        mixed += line + ends[random() % 3];
    }
    // Lines of 15 letters and an LF put a line end at every multiple of 16, and so at the end of
    // each larger power-of-two fill. In splitPairs the leading LF shifts the 16-byte lines by one:
    // CR lands at offset 15, the last byte of a block, and its LF at 16, the first byte of the
    // next.
    std::string sixteenByteLines;
    std::string splitPairs = "\n";
    while (sixteenByteLines.size() < 300000) {
        sixteenByteLines += randomLetters(random, 15) + "\n";
        splitPairs += randomLetters(random, 14) + "\r\n";
    }
    for (const std::string* templateBytes : {&mixed, &sixteenByteLines, &splitPairs}) {
        const Outcome outcome = generate(*templateBytes);
        EXPECT_EQ(outcome.error, 0);
        const std::string expected = modelOutput(*templateBytes);
        EXPECT_EQ(outcome.output.size(), expected.size());
        // Compared inside EXPECT_TRUE so that a failure does not print hundreds of thousands of
        // bytes; the sizes above give the first hint.
        EXPECT_TRUE(outcome.output == expected);
    }
}

// Case matters, and the inserted name is not searched again: AKCM8R contains the template name,
// yet the text after it stays as it was. A backslash in the base name is copied literally.
TEST(ReplaceTemplateName, FirstExactOccurrenceOnly) {
    const struct {
        std::string_view line, templateName, baseName, expected;
    } cases[] = {
        {"KCM8R_A KCM8R_B", "KCM8R", "MULT", "MULT_A KCM8R_B"},
        {"kcm8r", "KCM8R", "MULT", "kcm8r"},
        {"(cell KCM8", "KCM8R", "MULT", "(cell KCM8"},
        {"(design KCM12C", "KCM12C", "SUB\\MULT", "(design SUB\\MULT"},
        {"xKCM8RKCM8R", "KCM8R", "AKCM8R", "xAKCM8RKCM8R"},
        {"", "KCM8R", "MULT", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(replaceTemplateName(c.line, c.templateName, c.baseName), c.expected) << c.line;
    }
}

// The same line makes fillInitPlaceholder raise 5, as tested below; renaming has to pass it
// through.
TEST(ReplaceTemplateName, NeverLooksAtPlaceholders) {
    EXPECT_EQ(replaceTemplateName("INIT (string", "KCM8C", "TEST"), "INIT (string");
}

struct PlaceholderCase {
    std::int16_t operandSize;
    std::int32_t coefficient;
    const char* inputMode;
    std::string_view line;
    std::string_view expected;
};

TEST(FillInitPlaceholder, FillsOrLeavesTheLine) {
    // The four characters are two fields of two: the table, then the product bit. For "0104" with
    // K = -5, bit n of the word is bit 4 of -5n: n = 0 to 3 gives 0, 1, 1, 1, the last digit E of
    // E38E. In signed mode the top table reads n = 8 to 15 as -8 to -1, so "0204" gives 1C8E, but
    // E38E in unsigned mode. Size 12 has a third table; with size 8 "0304" is left alone.
    const PlaceholderCase cases[] = {
        {8, -5, "S", R"((property INIT (string "0104")))", R"((property INIT (string "E38E")))"},
        {8, -5, "S", R"(INIT (string "0204"))", R"(INIT (string "1C8E"))"},
        {8, -5, "S", R"(INIT (string "0105"))", R"(INIT (string "E07E"))"},
        {8, -5, "S", R"(INIT (string "0205"))", R"(INIT (string "037E"))"},
        {8, -5, "S", R"(INIT (string "0100"))", R"(INIT (string "AAAA"))"},
        {8, -5, "S", R"(INIT (string "0200"))", R"(INIT (string "AAAA"))"},
        {8, -5, "U", R"(INIT (string "0204"))", R"(INIT (string "E38E"))"},
        {12, 100, "S", R"(INIT (string "0106"))", R"(INIT (string "CC66"))"},
        {12, 100, "S", R"(INIT (string "0206"))", R"(INIT (string "CC66"))"},
        {12, 100, "S", R"(INIT (string "0306"))", R"(INIT (string "3366"))"},
        // Fields read as numbers.
        {8, -5, "S", R"(INIT (string "1 05"))", R"(INIT (string "E07E"))"},
        {8, -5, "S", R"(INIT (string " 105"))", R"(INIT (string "E07E"))"},
        {8, -5, "S", R"(INIT (string "&1&5"))", R"(INIT (string "E07E"))"},
        // Bytes between the keyword and the quote are not looked at.
        {8, -5, "S", R"(INIT (string) x "0104")", R"(INIT (string) x "E38E")"},
        // Only the first placeholder.
        {8, -5, "S", R"(INIT (string "0104") INIT (string "0105"))",
         R"(INIT (string "E38E") INIT (string "0105"))"},
        // Left as they stand: wrong lengths, no word, no keyword.
        {8, -5, "S", R"(INIT (string ""))", R"(INIT (string ""))"},
        {8, -5, "S", R"(INIT (string "010"))", R"(INIT (string "010"))"},
        {8, -5, "S", R"(INIT (string "01045"))", R"(INIT (string "01045"))"},
        {8, -5, "S", R"(INIT (string "00FF"))", R"(INIT (string "00FF"))"},
        {8, -5, "S", R"(INIT (string "6666"))", R"(INIT (string "6666"))"},
        {8, -5, "S", R"(INIT (string "0304"))", R"(INIT (string "0304"))"},
        {8, -5, "S", R"(INIT (string "0124"))", R"(INIT (string "0124"))"},
        {8, -5, "S", R"(INIT (string "01-1"))", R"(INIT (string "01-1"))"},
        {8, -5, "S", R"(init (string "0104"))", R"(init (string "0104"))"},
        {8, -5, "S", R"(INIT  (string "0104"))", R"(INIT  (string "0104"))"},
        {8, -5, "S", "no placeholder", "no placeholder"},
    };
    for (const auto& c : cases) {
        const ProductTables tables = tablesFor(c.operandSize, c.coefficient, c.inputMode);
        EXPECT_EQ(fillInitPlaceholder(c.line, tables), c.expected)
            << c.operandSize << " " << c.coefficient << c.inputMode << ": " << c.line;
    }
}

// An opening keyword demands both quotes after it; a quoted word in front of the keyword does not
// count.
TEST(FillInitPlaceholder, MissingQuotesRaiseFive) {
    const ProductTables tables = tablesFor(8, -5, "S");
    for (const std::string_view line :
         {"INIT (string", "INIT (string 0104)", "INIT (string \"0104", "\"0104\" INIT (string"}) {
        try {
            fillInitPlaceholder(line, tables);
            // ADD_FAILURE does not return, so the remaining lines are still tried.
            ADD_FAILURE() << "no failure for " << line;
        } catch (const RunError& failure) {
            EXPECT_EQ(failure.number(), 5) << line;
        }
    }
}

// Reading stops at the first character that does not fit: "1F" gives 1 and "FF" gives 0. A leading
// & means octal, so "&7" is 7 while "&8" has no valid digit and gives 0. Fractions are rounded,
// ".9" to 1 and ".5" to 0.
TEST(ReadFieldNumber, TwoCharacterFields) {
    const struct {
        std::string_view field;
        int value;
    } cases[] = {
        {"05", 5}, {"5 ", 5}, {" 5", 5},  {"23", 23}, {"-1", -1}, {"+3", 3},  {"1F", 1},
        {"FF", 0}, {"0F", 0}, {"  ", 0},  {".9", 1},  {".5", 0},  {"&7", 7},  {"&H", 0},
        {"&h", 0}, {"&8", 0}, {"\t5", 5}, {"\n5", 5}, {"\r5", 5}, {"5\r", 5}, {"1E", 1},
        {"1.", 1}, {"-.", 0}, {"E1", 0},  {"--", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readFieldNumber(c.field), c.value) << '"' << c.field << '"';
    }
}

// Halves go to the even neighbour, 2.5 to 2 and 3.5 to 4. Spaces between digits are skipped, d
// works as an exponent like E, and " &17" is octal, 8 + 7 = 15. A CR before a decimal digit is
// passed over, but before & it makes the result 0. Values that are too large stop at 2147483647.
TEST(ReadFieldNumber, LongerFieldsRoundHalfToEven) {
    const struct {
        std::string_view field;
        int value;
    } cases[] = {
        {"2.5", 2},     {"3.5", 4},   {"-2.5", -2},  {"1.5E1", 15},        {"1d2", 100},
        {"- 1 2", -12}, {"25E-1", 2}, {" &17", 15},  {"&H1f", 31},         {"&h1f", 31},
        {"&hC0", 192},  {"\r&7", 0},  {"1E-999", 0}, {"9E99", 2147483647},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readFieldNumber(c.field), c.value) << '"' << c.field << '"';
    }
}

}  // namespace
}  // namespace coefgen
