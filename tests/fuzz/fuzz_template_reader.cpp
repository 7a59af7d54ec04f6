// The whole template pipeline over arbitrary bytes: the bytes become a template file,
// generateNetlist copies it, and the output file must be what a direct model of the
// line rules gives. Every line up to the failure (if any) gives one output line and
// CR LF; CR and LF each end a line; the first byte 1Ah ends the text; the end of text
// inside a line raises 62, a line beyond 32,767 bytes or an init keyword without its
// quotes raises 5; the first template name in a line becomes the base name; at most
// one placeholder per line is filled. After any failure the register of open files is
// closed, and nothing may stay open.
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "netlist/netlist.h"
#include "runtime/file_layer.h"
#include "runtime/run_error.h"

namespace {

using coefgen::fuzz::propertyFailed;

constexpr std::string_view kKeyword = "INIT (string";
constexpr std::size_t kLongestLine = 32767;
constexpr std::string_view kOutputName = "OUT.EDN";

struct TemplateChoice {
    std::string_view name;
    int topTableNumber;
};
constexpr std::array<TemplateChoice, 8> kTemplates = {{{"KCM8C", 2},
                                                       {"KCM8R", 2},
                                                       {"KCM12C", 3},
                                                       {"KCM12R", 3},
                                                       {"KCM16C", 4},
                                                       {"KCM16R", 4},
                                                       {"KCM20R", 5},
                                                       {"KCM8C", 2}}};
// Base names as the dialogue forms them, and two that test the order of the steps:
// the inserted name is not searched again, and the keyword search sees the new line.
constexpr std::array<std::string_view, 4> kBaseNames = {"TEST", "SUB\\MULT", "KCM8C",
                                                        "INIT (string"};

// One line of the expected output. A placeholder that selects no word leaves the
// text between its quotes to the program: the placeholder itself, nothing, or a word
// filled in before.
struct ExpectedLine {
    static ExpectedLine fixed(std::string text) { return {std::move(text), false, {}, {}}; }
    std::string text;  // the whole line, or the part up to and including the opening quote
    bool open = false;
    std::string placeholder;
    std::string tail;  // from the closing quote on
};

struct ExpectedRun {
    std::vector<ExpectedLine> lines;
    std::optional<int> failure;
};

std::string replaceFirst(std::string_view line, std::string_view name, std::string_view base) {
    const std::size_t at = line.find(name);
    if (at == std::string_view::npos) {
        return std::string(line);
    }
    std::string replaced(line.substr(0, at));
    replaced += base;
    replaced += line.substr(at + name.size());
    return replaced;
}

// Fills the line as the placeholder rules say; none for error 5.
std::optional<ExpectedLine> fillModel(const std::string& line, int topTableNumber) {
    const std::size_t keyword = line.find(kKeyword);
    if (keyword == std::string::npos) {
        return ExpectedLine::fixed(line);
    }
    const std::size_t opening = line.find('"', keyword + kKeyword.size());
    if (opening == std::string::npos) {
        return std::nullopt;
    }
    const std::size_t closing = line.find('"', opening + 1);
    if (closing == std::string::npos) {
        return std::nullopt;
    }
    const std::string placeholder = line.substr(opening + 1, closing - opening - 1);
    if (placeholder.size() != 4) {
        return ExpectedLine::fixed(line);
    }
    using coefgen::fuzz::fieldNumberModel;
    const auto word = coefgen::fuzz::initWordModel(
        topTableNumber, fieldNumberModel(placeholder[0], placeholder[1]),
        fieldNumberModel(placeholder[2], placeholder[3]));
    if (word) {
        return ExpectedLine::fixed(line.substr(0, opening + 1) + *word + line.substr(closing));
    }
    return ExpectedLine{line.substr(0, opening + 1), true, placeholder, line.substr(closing)};
}

ExpectedRun modelRun(std::string_view bytes, std::string_view templateName,
                     std::string_view baseName, int topTableNumber) {
    ExpectedRun run;
    const std::size_t endOfText = std::min(bytes.find('\x1A'), bytes.size());
    std::size_t at = 0;
    do {
        std::string line;
        for (;;) {
            if (at >= endOfText) {
                run.failure = 62;
                return run;
            }
            const char byte = bytes[at++];
            if (byte == '\r' || byte == '\n') {
                break;
            }
            if (line.size() == kLongestLine) {
                run.failure = 5;
                return run;
            }
            line += byte;
        }
        auto filled = fillModel(replaceFirst(line, templateName, baseName), topTableNumber);
        if (!filled) {
            run.failure = 5;
            return run;
        }
        run.lines.push_back(std::move(*filled));
    } while (at < endOfText);
    return run;
}

// Where the output fails to match the expected lines, or none.
std::optional<std::string> mismatch(std::string_view output, const ExpectedRun& run) {
    std::size_t at = 0;
    for (std::size_t number = 0; number < run.lines.size(); ++number) {
        const ExpectedLine& line = run.lines[number];
        const std::string where = "output line " + std::to_string(number + 1);
        if (output.substr(at, line.text.size()) != line.text) {
            return where + " differs";
        }
        at += line.text.size();
        if (line.open) {
            const std::string ending = line.tail + "\r\n";
            std::optional<std::size_t> length;
            for (std::size_t candidate : {line.placeholder.size(), std::size_t{0}}) {
                const std::string_view between = output.substr(at, candidate);
                if ((between == line.placeholder || coefgen::fuzz::isEarlierWordOrEmpty(between)) &&
                    output.substr(at + candidate, ending.size()) == ending) {
                    length = candidate;
                    break;
                }
            }
            if (!length) {
                return where + ": a placeholder that selects no word got something else";
            }
            at += *length + line.tail.size();
        }
        if (output.substr(at, 2) != "\r\n") {
            return where + " is not ended by CR LF";
        }
        at += 2;
    }
    if (at != output.size()) {
        return "the output holds " + std::to_string(output.size() - at) + " bytes too many";
    }
    return std::nullopt;
}

std::string readWhole(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeWhole(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string workFolder;

void removeWorkFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(workFolder, ignored);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The template file and the output file live in a folder of their own.
    workFolder = (getenv("TMPDIR") != nullptr ? getenv("TMPDIR") : "/tmp");
    workFolder += "/coefgen-fuzz-XXXXXX";
    if (mkdtemp(workFolder.data()) == nullptr || chdir(workFolder.c_str()) != 0) {
        std::perror("fuzz_template_reader: no working folder");
        std::abort();
    }
    std::atexit(removeWorkFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const std::uint8_t choice = data[0];
    const TemplateChoice& chosen = kTemplates[choice & 7];
    const std::string_view baseName = kBaseNames[(choice >> 3) & 3];
    // One bit puts some 64 KiB of ordinary lines in front, so that the fuzzed bytes
    // straddle the point where the reader refills its buffer; another a long run of
    // bytes, so that lines near the length limit come up without huge inputs.
    std::string bytes;
    if ((choice & 0x40) != 0) {
        while (bytes.size() < 65536 - 48) {
            bytes += "KCM8C KCM12C\n  (property INIT (string \"0102\"))\r\n";
        }
    }
    if ((choice & 0x20) != 0) {
        bytes.append(kLongestLine - 8, 'x');
    }
    bytes.append(reinterpret_cast<const char*>(data + 1), size - 1);

    const std::string templateFileName = std::string(chosen.name) + ".KCM";
    writeWhole(templateFileName, bytes);
    const coefgen::ProductTables tables = coefgen::fuzz::distinctTables(chosen.topTableNumber);

    std::optional<int> failure;
    try {
        coefgen::generateNetlist(chosen.name, templateFileName, kOutputName, baseName, tables);
    } catch (const coefgen::RunError& error) {
        failure = error.number();
        coefgen::files::closeAllFiles();
    }
    if (coefgen::files::openFileCount() != 0) {
        propertyFailed("files stay open after the netlist", bytes);
    }

    const ExpectedRun expected = modelRun(bytes, chosen.name, baseName, chosen.topTableNumber);
    if (failure != expected.failure) {
        propertyFailed("error " + (failure ? std::to_string(*failure) : std::string("none")) +
                           ", expected " +
                           (expected.failure ? std::to_string(*expected.failure) : "none"),
                       bytes);
    }
    if (auto where = mismatch(readWhole(kOutputName.data()), expected)) {
        propertyFailed(*where, bytes);
    }
    return 0;
}
