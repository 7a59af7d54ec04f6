#include "console/console.h"

#include <optional>

#include "console/entry.h"
#include "console/terminal.h"
#include "runtime/interrupt.h"
#include "runtime/run_error.h"

namespace coefgen {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// The console as the program drives it: what it writes, and where that has left the
// cursor, and the entries it reads.
class Console {
  public:
    void emit(std::string_view bytes) {
        throwIfBreakRequested();
        if (!terminal::writeOut(bytes)) {
            raiseError(err::kDeviceIoError);
        }
        followLine(bytes);
    }

    void writeUnchecked(std::string_view bytes) {
        terminal::writeOut(bytes);
        followLine(bytes);
    }

    // Shows the prompt and reads one raw entry, on a terminal with the line editor, from
    // a pipe or file with the entry echoed so that a transcript reads like the screen.
    std::string readEntry(std::string_view prompt) {
        bool interactive = consoleIsInteractive();
        // Raw mode before the prompt: keys typed as soon as it shows are already ours.
        std::optional<terminal::RawModeScope> raw;
        if (interactive) {
            raw.emplace();
        }
        emit(prompt);
        emit("? ");
        if (interactive) {
            std::string entry = terminal::editEntry(currentLine_);
            currentLine_.clear();
            return entry;
        }
        std::string entry = streamReader_.read();
        emit(entry);
        emit(kLineEnd);
        return entry;
    }

  private:
    void followLine(std::string_view bytes) {
        std::size_t lineEnd = bytes.find_last_of("\r\n");
        if (lineEnd != std::string_view::npos) {
            currentLine_.clear();
            bytes.remove_prefix(lineEnd + 1);
        }
        currentLine_ += bytes;
    }

    // What the program itself wrote since the last line end: the cursor stands after it.
    std::string currentLine_;
    terminal::StreamEntryReader streamReader_;
};

Console& console() {
    static Console theConsole;
    return theConsole;
}

void refuse(EntryVerdict verdict) {
    printLine();
    if (verdict == EntryVerdict::kOverflow) {
        printLine("Overflow");
    }
    printLine("Redo from start");
}

std::int32_t askNumber(std::string_view prompt, std::int32_t lowest, std::int32_t highest) {
    for (;;) {
        NumberEntry converted = convertNumberEntry(console().readEntry(prompt), lowest, highest);
        if (converted.verdict == EntryVerdict::kAccepted) {
            return converted.value;
        }
        refuse(converted.verdict);
    }
}

}  // namespace

void printText(std::string_view text) {
    console().emit(text);
}

void printLine(std::string_view text) {
    console().emit(text);
    console().emit(kLineEnd);
}

void printNumber(std::int32_t value, bool endLine) {
    printText(numberText(value));
    printText(" ");
    if (endLine) {
        printLine();
    }
}

std::string numberText(std::int32_t value) {
    std::int64_t wide = value;
    std::string digits = std::to_string(wide < 0 ? -wide : wide);
    return (wide < 0 ? "-" : " ") + digits;
}

void writeConsoleUnchecked(std::string_view bytes) {
    console().writeUnchecked(bytes);
}

std::int16_t askInt16(std::string_view prompt) {
    return static_cast<std::int16_t>(askNumber(prompt, INT16_MIN, INT16_MAX));
}

std::int32_t askInt32(std::string_view prompt) {
    return askNumber(prompt, INT32_MIN, INT32_MAX);
}

std::string askText(std::string_view prompt) {
    for (;;) {
        TextEntry converted = convertTextEntry(console().readEntry(prompt));
        if (converted.verdict == EntryVerdict::kAccepted) {
            return converted.text;
        }
        refuse(converted.verdict);
    }
}

std::string upperCase(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return upper;
}

}  // namespace coefgen
