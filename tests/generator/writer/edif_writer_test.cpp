// The writer's text as it ships in the committed template files (main_test holds them
// equal to its output): laid out so that coefgen's line-by-line renaming and filling do
// the right thing.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "device/catalogue.h"
#include "support/process.h"

namespace coefgen {
namespace {

namespace fs = std::filesystem;
using test::readFile;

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

fs::path committedTemplate(const std::string& name) {
    return fs::path(COEFGEN_TEMPLATE_SOURCE_DIR) / device::templateFileName(name);
}

std::vector<std::string> lfLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

std::string trimmed(const std::string& line) {
    const std::size_t first = line.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : line.substr(first);
}

class CommittedTemplate : public testing::TestWithParam<TemplateCase> {
  protected:
    std::string text() const { return readFile(committedTemplate(GetParam().name)); }
};

TEST_P(CommittedTemplate, EndsEveryLineWithOneLineFeedAndHoldsNoEndOfTextByte) {
    const std::string content = text();
    ASSERT_FALSE(content.empty());
    EXPECT_EQ(content.back(), '\n');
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
        EXPECT_EQ(line.find(name, at + 1), std::string::npos) << line;
        naming.push_back(trimmed(line));
    }
    const std::vector<std::string> expected = {
        "(edif " + name, "(cell " + name + " (cellType GENERIC)", "(design " + name,
        "(cellRef " + name + " (libraryRef DESIGNS))))"};
    EXPECT_EQ(naming, expected);
}

// Every placeholder stands alone on its line and selects a word of this operand size;
// fixed LUT contents never carry the keyword the program fills.
TEST_P(CommittedTemplate, PlaceholdersSelectTablesOfTheOperandSizeAndFixedContentsStayHidden) {
    const int topTable = GetParam().operandSize / 4;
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
            ASSERT_TRUE(std::regex_match(body, match, placeholder)) << line;
            const int table = std::stoi(match[1]);
            const int bit = std::stoi(match[2]);
            EXPECT_TRUE(table >= 1 && table <= topTable) << line;
            EXPECT_TRUE(bit >= 0 && bit <= 23) << line;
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
    for (std::size_t at = 0; (at = content.find("(cellRef LUT4 ", at)) != std::string::npos; ++at) {
        ++lutCount;
    }
    EXPECT_EQ(lutCount, static_cast<std::size_t>(placeholderLines + fixedLines));
}

INSTANTIATE_TEST_SUITE_P(AllTemplates, CommittedTemplate, testing::ValuesIn(kTemplates),
                         [](const testing::TestParamInfo<TemplateCase>& info) {
                             return info.param.name;
                         });

}  // namespace
}  // namespace coefgen
