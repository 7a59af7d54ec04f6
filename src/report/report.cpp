#include "report/report.h"

#include <array>

namespace coefgen {

namespace {

using namespace std::string_view_literals;

constexpr std::array kPictureKcm8R = {
    "       * *             * indicates occupied CLB. "sv,
    "       * * "sv,
    "       * *             13 CLB (20 slices)"sv,
    "       * * "sv,
    "       * *             Expected performance 165MHz (-5)"sv,
    "       * * "sv,
    "       *"sv,
};

constexpr std::array kPictureKcm8C = {
    "       * *             * indicates occupied CLB."sv,
    "       * * "sv,
    "       * *             12 CLB (18 slices)"sv,
    "       * * "sv,
    "       * *              Expected Performance 9ns (-5)"sv,
    "       * * "sv,
};

constexpr std::array kPictureKcm12R = {
    "       * * *           * indicates occupied CLB."sv,
    "       * * *"sv,
    "       * * *           28 CLB (54 slices)"sv,
    "       * * *"sv,
    "       * * *           Expected performance 138MHz (-5)"sv,
    "       * * *"sv,
    "       * * *"sv,
    "       * * *"sv,
    "         * *"sv,
    "         * *"sv,
};

constexpr std::array kPictureKcm12C = {
    "       * * *           * indicates occupied CLB."sv,
    "       * * *"sv,
    "       * * *           26 CLB (42 Slices)"sv,
    "       * * *"sv,
    "       * * *           Expected performance 13.5ns (-5)"sv,
    "       * * *"sv,
    "       * * *"sv,
    "       * * *"sv,
    "           *"sv,
    "           *"sv,
};

constexpr std::array kPictureKcm16R = {
    "       * * * *         * indicates occupied CLB."sv,
    "       * * * *"sv,
    "       * * * *         46 CLB (80 slices)"sv,
    "       * * * *"sv,
    "       * * * *         Expected performance 132MHz (-5)"sv,
    "       * * * *"sv,
    "       * * * *"sv,
    "       * * * *"sv,
    "       * * * *"sv,
    "       * * * *"sv,
    "         * * *"sv,
    "         * * *"sv,
};

constexpr std::array kPictureKcm16C = {
    "       * * * *         * indicates occupied CLB."sv,
    "       * * * *"sv,
    "       * * * *         42 CLB (72 slices)"sv,
    "       * * * *"sv,
    "       * * * *         Expected performance 15ns (-5)"sv,
    "       * * * *"sv,
    "       * * * *"sv,
    "       * * * *"sv,
    "       * * * *"sv,
    "       * * * *"sv,
    "             *"sv,
    "             *"sv,
};

constexpr std::array kPictureKcm20R = {
    "       * * * * *         * indicates occupied CLB."sv,
    "       * * * * *"sv,
    "       * * * * *         66 CLB (132 slices)"sv,
    "       * * * * *"sv,
    "       * * * * *         Expected performance 144MHz (-5)"sv,
    "       * * * * *"sv,
    "       * * * * *"sv,
    "       * * * * *"sv,
    "       * * * * *"sv,
    "       * * * * *"sv,
    "       * * * * *"sv,
    "       * * * * *"sv,
    "         * * * *"sv,
    "         * * * *"sv,
};

// In the order the names are compared.
const std::array<ReportBlock, 7> kBlocks = {{
    {"KCM8R", 8, true, kPictureKcm8R},
    {"KCM8C", 8, false, kPictureKcm8C},
    {"KCM12R", 12, true, kPictureKcm12R},
    {"KCM12C", 12, false, kPictureKcm12C},
    {"KCM16R", 16, true, kPictureKcm16R},
    {"KCM16C", 16, false, kPictureKcm16C},
    {"KCM20R", 20, true, kPictureKcm20R},
}};

struct PortLines {
    int operandSize;
    std::string_view dataInput;
    std::string_view output;
};

constexpr std::array<PortLines, 4> kPortLines = {{
    {8, "   port (   x: in  std_logic_vector(7 downto 0);",
     "                y: out std_logic_vector(15 downto 0));"},
    {12, "   port (   x: in  std_logic_vector(11 downto 0);",
     "                y: out std_logic_vector(23 downto 0));"},
    {16, "   port (   x: in  std_logic_vector(15 downto 0);",
     "                y: out std_logic_vector(31 downto 0));"},
    {20, "   port (   x: in  std_logic_vector(19 downto 0);",
     "                y: out std_logic_vector(39 downto 0));"},
}};

constexpr std::string_view kClockLine = "              clk: in  std_logic;";

const PortLines& portLinesFor(int operandSize) {
    for (const auto& lines : kPortLines) {
        if (lines.operandSize == operandSize) {
            return lines;
        }
    }
    return kPortLines.front();  // every block names one of the four sizes
}

}  // namespace

const ReportBlock* findReportBlock(std::string_view templateName) {
    for (const auto& block : kBlocks) {
        if (block.templateName == templateName) {
            return &block;
        }
    }
    return nullptr;
}

std::vector<std::string> reportLines(const ReportBlock& block, std::string_view baseName) {
    const PortLines& ports = portLinesFor(block.operandSize);
    std::vector<std::string> lines;
    lines.emplace_back();
    lines.emplace_back("                 RPM Details");
    lines.emplace_back();
    lines.insert(lines.end(), block.pictureRows.begin(), block.pictureRows.end());
    lines.emplace_back();
    lines.emplace_back("              Connection details");
    lines.emplace_back();
    lines.push_back("component " + std::string(baseName) + " is");
    lines.emplace_back(ports.dataInput);
    if (block.pipelined) {
        lines.emplace_back(kClockLine);
    }
    lines.emplace_back(ports.output);
    lines.emplace_back("   end component;");
    lines.emplace_back();
    return lines;
}

}  // namespace coefgen
