// templategen OUTDIR [TEMPLATE...]: writes the template files (all seven by default).
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "template_catalogue.h"

namespace {

void writeTemplate(const std::filesystem::path& folder, std::string_view name) {
    const std::string text = coefgen::templategen::templateText(name);
    const std::filesystem::path path = folder / (std::string(name) + ".KCM");
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    file.close();
    if (!file) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: templategen OUTDIR [TEMPLATE...]\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::vector<std::string_view> names(argv + 2, argv + argc);
    if (names.empty()) {
        names.assign(coefgen::templategen::kTemplateNames.begin(),
                     coefgen::templategen::kTemplateNames.end());
    }
    try {
        for (std::string_view name : names) {
            writeTemplate(folder, name);
        }
    } catch (const std::exception& error) {
        std::cerr << "templategen: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
