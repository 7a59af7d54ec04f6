// The committed template files: what the generator writes today, byte for byte, and
// laid out so that the program's line-by-line renaming and filling do the right thing.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"

namespace coefgen {
namespace {

namespace fs = std::filesystem;
using test::binaryPath;
using test::readFile;
using test::runPiped;
using test::TempDir;

// Runs templategen into temporary folders and compares its files with the committed ones and with
// the copies beside the program, then scans the committed text line by line. One table of
// templates drives both the full regeneration and the parameterised checks, and its operand size
// tells how many lookup tables a file must address. Each check reads its file anew, so the tests
// share no state and may run in any order.
struct TemplateCase {
    std::string name;
    int operandSize;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TemplateCase& entry, std::ostream* out) {
    *out << entry.name;
}

const std::vector<TemplateCase> kTemplates = {
    {"KCM8C", 8},   {"KCM8R", 8},   {"KCM12C", 12}, {"KCM12R", 12},
    {"KCM16C", 16}, {"KCM16R", 16}, {"KCM20R", 20},
};

// The generator searches for short routes; a sanitizer build runs it many times slower.
test::RunResult runTemplategen(const std::vector<std::string>& argv) {
    test::RunOptions options;
    options.timeout = std::chrono::milliseconds(300000);
    return runPiped(argv, "", options);
}

// The folder is a macro that the build has to define; it points at the sources, not at the copies
// beside the program.
fs::path committedTemplate(const std::string& name) {
    return fs::path(COEFGEN_TEMPLATE_SOURCE_DIR) / (name + ".KCM");
}

// Splits at line feeds and keeps empty lines, but drops text after the last line feed: "a\n\nb"
// gives "a" and "". The check that a file ends in a line feed covers that remainder.
std::vector<std::string> lfLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

// Strips leading spaces only, so a tab or a trailing space still makes the exact comparisons fail.
// A line of nothing but spaces gives an empty string, because substr would throw at npos.
std::string trimmed(const std::string& line) {
    const std::size_t first = line.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : line.substr(first);
}

TEST(TemplateGenerator, RegeneratesTheCommittedAndInstalledFilesByteForByte) {
    TempDir dir;
    // With no names after the folder, the program has to write every template in the table.
    const test::RunResult run = runTemplategen({binaryPath("templategen").string(), dir.path()});
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    for (const TemplateCase& entry : kTemplates) {
        const std::string generated = readFile(dir / (entry.name + ".KCM"));
        ASSERT_FALSE(generated.empty()) << entry.name;
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing two whole netlists.
        EXPECT_TRUE(generated == readFile(committedTemplate(entry.name)))
            << entry.name << ".KCM differs from the generator's output; build regenerate_templates";
        EXPECT_TRUE(generated == readFile(test::binaryDir() / (entry.name + ".KCM")))
            << "the copy of " << entry.name << ".KCM beside the program is stale";
    }
}

TEST(TemplateGenerator, WritesOnlyTheNamedTemplatesAndRefusesUnknownNames) {
    struct Case {
        std::vector<std::string> names;
        int exitStatus;
        std::set<std::string> written;
    };
    // An unknown name and a known name in the wrong case both give exit status 1 and leave the
    // folder empty.
    const std::vector<Case> cases = {
        {{"KCM12R"}, 0, {"KCM12R.KCM"}},
        {{"KCM8C", "KCM20R"}, 0, {"KCM8C.KCM", "KCM20R.KCM"}},
        {{"KCM20C"}, 1, {}},
        {{"kcm8c"}, 1, {}},
    };
    for (const Case& c : cases) {
        // A new folder for each case, so that the listing below holds only what this run wrote.
        TempDir dir;
        std::vector<std::string> argv = {binaryPath("templategen").string(), dir.path()};
        argv.insert(argv.end(), c.names.begin(), c.names.end());
        const test::RunResult run = runTemplategen(argv);
        EXPECT_EQ(run.exitStatus, c.exitStatus) << c.names.front() << ": " << run.output;
        if (c.exitStatus != 0) {
            EXPECT_NE(run.output.find(c.names.front()), std::string::npos) << run.output;
        }
        std::set<std::string> written;
        for (const auto& file : fs::directory_iterator(dir.path())) {
            written.insert(file.path().filename().string());
        }
        EXPECT_EQ(written, c.written) << c.names.front();
    }
    // Without even a folder argument the exit status is 2, distinct from the 1 for an unknown
    // name.
    EXPECT_EQ(runPiped({binaryPath("templategen").string()}, "").exitStatus, 2);
}

class CommittedTemplate : public testing::TestWithParam<TemplateCase> {
  protected:
    std::string text() const { return readFile(committedTemplate(GetParam().name)); }
};

TEST_P(CommittedTemplate, EndsEveryLineWithOneLineFeedAndHoldsNoEndOfTextByte) {
    const std::string content = text();
    // Must be fatal: back() on an empty string is undefined.
    ASSERT_FALSE(content.empty());
    EXPECT_EQ(content.back(), '\n');
    // The carriage returns of a finished netlist come from coefgen, not from the template.
    EXPECT_EQ(content.find('\r'), std::string::npos);
    EXPECT_EQ(content.find('\x1a'), std::string::npos);
}

// The program replaces the first template name of a line by the base name: it must stand
// exactly where the design cell is named, once per line.
TEST_P(CommittedTemplate, NamesTheDesignCellOnlyOnItsFourLines) {
    const std::string& name = GetParam().name;
    std::vector<std::string> naming;
    for (const std::string& line : lfLines(text())) {
        const std::size_t at = line.find(name);
        if (at == std::string::npos) {
            continue;
        }
        // A second occurrence on the line would survive the renaming, which replaces just the
        // first.
        EXPECT_EQ(line.find(name, at + 1), std::string::npos) << line;
        naming.push_back(trimmed(line));
    }
    // Comparing whole vectors fixes the order and the number of the naming lines as well as their
    // text, closing parentheses included.
    const std::vector<std::string> expected = {
        "(edif " + name, "(cell " + name + " (cellType GENERIC)", "(design " + name,
        "(cellRef " + name + " (libraryRef DESIGNS))))"};
    EXPECT_EQ(naming, expected);
}

// Every placeholder stands alone on its line and selects a word of this operand size;
// fixed LUT contents never carry the keyword the program fills.
TEST_P(CommittedTemplate, PlaceholdersSelectTablesOfTheOperandSizeAndFixedContentsStayHidden) {
    // One table per four operand bits: 2 for 8 bits, 5 for 20 bits.
    const int topTable = GetParam().operandSize / 4;
    // The first two digits are the table and the last two the bit, so "0203" means table 2, bit 3.
    // Upper-case INIT marks a placeholder and lower-case init fixed contents; the searches below
    // depend on that difference in case.
    const std::regex placeholder(R"re(\(property INIT \(string "(\d\d)(\d\d)"\)\))re");
    const std::regex fixedContent(R"re(\(property init \(string "[0-9A-F]{4}"\)\))re");
    std::set<std::pair<int, int>> codes;
    int placeholderLines = 0;
    int fixedLines = 0;
    for (const std::string& line : lfLines(text())) {
        const std::string body = trimmed(line);
        std::smatch match;
        if (line.find("INIT (string") != std::string::npos) {
            ++placeholderLines;
            // Fatal, because the digit groups read next exist only after a match.
            ASSERT_TRUE(std::regex_match(body, match, placeholder)) << line;
            const int table = std::stoi(match[1]);
            const int bit = std::stoi(match[2]);
            EXPECT_TRUE(table >= 1 && table <= topTable) << line;
            EXPECT_TRUE(bit >= 0 && bit <= 23) << line;
            // The set refuses a repeated pair, so each table bit may be held by one LUT only.
            EXPECT_TRUE(codes.insert({table, bit}).second) << "a second LUT for " << line;
        } else if (line.find("(property init") != std::string::npos) {
            ++fixedLines;
            EXPECT_TRUE(std::regex_match(body, fixedContent)) << line;
        }
    }
    // Every digit has its table, with the low product bits the output is built from.
    for (int table = 1; table <= topTable; ++table) {
        for (int bit = 0; bit < 4; ++bit) {
            EXPECT_TRUE(codes.contains({table, bit})) << table << " " << bit;
        }
    }
    EXPECT_GT(fixedLines, 0);
    const std::string content = text();
    std::size_t lutCount = 0;
    // The trailing space in the search text keeps out cells whose names merely begin with LUT4.
    // Stepping on by one character finds the next instance instead of the same one again.
    for (std::size_t at = 0; (at = content.find("(cellRef LUT4 ", at)) != std::string::npos; ++at) {
        ++lutCount;
    }
    // A LUT4 that has no contents line, or a contents line with no LUT4, makes the two counts
    // differ.
    EXPECT_EQ(lutCount, static_cast<std::size_t>(placeholderLines + fixedLines));
}

// The template name becomes part of the test name, so it must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(AllTemplates, CommittedTemplate, testing::ValuesIn(kTemplates),
                         [](const testing::TestParamInfo<TemplateCase>& info) {
                             return info.param.name;
                         });

}  // namespace
}  // namespace coefgen
