// templategen OUTDIR [TEMPLATE...]: writes the template files (all seven by default).
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "device/catalogue.h"
#include "templategen/template_catalogue.h"

namespace {

constexpr const char* kUsage = "usage: templategen OUTDIR [TEMPLATE...]\n";

// A type of its own lets main answer a bad command line with the usage text and exit code 2.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct Arguments {
    std::filesystem::path folder;
    std::vector<std::string_view> names;
};

// The output folder and the names to write (all seven when none is given). Throws
// UsageError when the folder is missing.
Arguments parseArguments(int argc, char** argv) {
    if (argc < 2) {
        throw UsageError("no output folder given");
    }
    // The check above keeps argv + 2 from passing argv + argc: with argc 2 the range is empty,
    // with argc 4 it holds two names. The views point into argv, which outlives them.
    Arguments arguments{argv[1], {argv + 2, argv + argc}};
    if (arguments.names.empty()) {
        arguments.names.assign(coefgen::device::kTemplateNames.begin(),
                               coefgen::device::kTemplateNames.end());
    }
    return arguments;
}

// The text is built before the file is opened, so a name that throws leaves an existing file as it
// was.
void writeTemplate(const std::filesystem::path& folder, std::string_view name) {
    const std::string text = coefgen::templategen::templateText(name);
    const std::filesystem::path path = folder / coefgen::device::templateFileName(name);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing flushes the buffer, so the test below catches a late write error as well as a failed
    // open.
    file.close();
    if (!file) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const Arguments arguments = parseArguments(argc, argv);
        for (std::string_view name : arguments.names) {
            writeTemplate(arguments.folder, name);
        }
    } catch (const UsageError& error) {
        // This handler must precede the std::exception one, which would also match a UsageError.
        std::cerr << "templategen: " << error.what() << "\n" << kUsage;
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "templategen: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
