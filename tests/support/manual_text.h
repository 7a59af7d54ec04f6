// The manual pages and help texts as tests read them: a section of a page as plain text,
// and the options a text names.
#pragma once

#include <set>
#include <string>
#include <string_view>

namespace coefgen::test {

// The section ".SH NAME" of the page docs/FILE of the source tree, up to the next section,
// with the escapes "\-" and "\fB" ... taken out; empty when the page has none.
std::string manualSection(std::string_view file, std::string_view name);

// Every option spelled in the text: its "--name" and "-X" words.
std::set<std::string> optionsIn(const std::string& text);

}  // namespace coefgen::test
