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
#include "template_model.h"

namespace {

using coefgen::fuzz::kLongestLine;
using coefgen::fuzz::propertyFailed;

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
    // Two bits put some 64 KiB of ordinary lines in front, so that the fuzzed bytes
    // straddle the point where the reader refills its buffer; another a long run of
    // bytes, so that lines near the length limit come up without huge inputs.
    std::string bytes;
    if ((choice & 0xC0) == 0xC0) {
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

    const coefgen::fuzz::ExpectedRun expected =
        coefgen::fuzz::modelRun(bytes, chosen.name, baseName, chosen.topTableNumber);
    if (failure != expected.failure) {
        propertyFailed("error " + (failure ? std::to_string(*failure) : std::string("none")) +
                           ", expected " +
                           (expected.failure ? std::to_string(*expected.failure) : "none"),
                       bytes);
    }
    if (auto where = coefgen::fuzz::mismatch(readWhole(kOutputName.data()), expected)) {
        propertyFailed(*where, bytes);
    }
    return 0;
}
