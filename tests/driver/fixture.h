// What the end-to-end tests of the dialogue share: a folder with a small template and
// the screens the program shows.
#pragma once

#include <string>
#include <string_view>

#include "support/process.h"

namespace coefgen::test {

// A folder holding a two-line template of the given name (for example KCM8C): its
// design line names the template, its init line asks for table 1, product bit 2.
class TemplateFolder {
  public:
    explicit TemplateFolder(std::string_view templateName = "KCM8C");
    const std::filesystem::path& path() const { return dir_.path(); }
    std::filesystem::path operator/(std::string_view name) const { return dir_ / name; }

  private:
    TempDir dir_;
};

// The netlist the fixture template gives for the base name, when bit 2 of every
// product is bit 0 of the digit (true for coefficient 100): init word AAAA.
std::string fixtureNetlist(std::string_view baseName);

// The 19 opening lines.
std::string bannerText();

}  // namespace coefgen::test
