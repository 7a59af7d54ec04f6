/*
 * Cuts one section out of a roff manual page and collects the option words of a text.
 */
#include "support/manual_text.h"

#include <cstdlib>
#include <filesystem>
#include <regex>

#include "support/process.h"

namespace coefgen::test {

std::string manualSection(std::string_view file, std::string_view name) {
    const char* source = std::getenv("COEFGEN_SOURCE_DIR");
    std::string page =
        readFile(std::filesystem::path(source != nullptr ? source : ".") / "docs" / file);
    // Comes before any search for options, which looks for plain hyphens: "\-\-help" becomes
    // "--help".
    page = std::regex_replace(page, std::regex(R"(\\-)"), "-");
    page = std::regex_replace(page, std::regex(R"(\\f[BIRP])"), "");
    const std::size_t begin = page.find(".SH " + std::string(name) + "\n");
    if (begin == std::string::npos) {
        return {};
    }
    // In the last section find gives npos, and substr then runs to the end.
    return page.substr(begin, page.find("\n.SH ", begin + 1) - begin);
}

std::set<std::string> optionsIn(const std::string& text) {
    std::set<std::string> options;
    // The character before an option must not be a letter, digit or hyphen, so "A-B" gives no
    // "-B".
    static const std::regex option(R"((^|[^A-Za-z0-9-])(--[a-z]+(-[a-z]+)*|-[A-Za-z])\b)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option);
         it != std::sregex_iterator(); ++it) {
        options.insert((*it)[2]);
    }
    return options;
}

}  // namespace coefgen::test
