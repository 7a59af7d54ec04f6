// What the end-to-end tests of the dialogue share: a folder with a small template,
// the screens the program shows, and the program at a pseudo-terminal.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/dialogue.h"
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

// The program at a pseudo-terminal in a folder of its own with the small template.
class TerminalRun {
  public:
    explicit TerminalRun(PtyOptions options = {});

    PtySession& session() { return session_; }
    const TemplateFolder& folder() const { return folder_; }

    // Waits for the prompt, then types the keys.
    ::testing::AssertionResult answer(const std::string& prompt, const std::string& keys);
    // Answers up to the file name question and waits there for a key.
    ::testing::AssertionResult answerUpToFileName();

  private:
    TemplateFolder folder_;
    PtySession session_;
};

// The settings that raw mode changes are as before the program started.
::testing::AssertionResult settingsAsAtStart(const PtySession& session);
// The settings are the line editor's raw mode: no line editing, echo, signal keys, flow
// control or CR translation.
::testing::AssertionResult settingsRaw(const PtySession& session);

}  // namespace coefgen::test
