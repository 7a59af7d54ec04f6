// The terminal: its start and stop for the error trap, and the platform layer under the
// console's printing and asking (raw writes to standard output, byte-wise reading of
// standard input, raw mode and the interactive line editor on top of it).
#pragma once

#include <string>
#include <string_view>

namespace coefgen {

// Both standard input and standard output are terminals.
bool consoleIsInteractive();
// What SIGTERM and SIGHUP do: restore the terminal and end the process by their own
// default action (the dialogue), or note a break as Ctrl+C does (a run from flags, which
// then says what it wrote and removes what it had not finished).
enum class EndingSignals { kEndTheProcess, kBreakOffTheRun };
// Ctrl+C notes a break; SIGQUIT restores the terminal and ends the process by its
// default action; SIGTERM and SIGHUP do as `ending` says. A signal ignored at the start
// stays ignored.
void installConsoleSignalHandlers(EndingSignals ending = EndingSignals::kEndTheProcess);
// Puts the terminal back as the program found it; harmless when nothing changed.
void restoreTerminal();
// The end of an interrupted run on an interactive console: discard pending keys, wait
// for one key press without echo.
void waitForKeyPress();

}  // namespace coefgen

namespace coefgen::terminal {

// Writes every byte to standard output; false when the output refuses them.
bool writeOut(std::string_view bytes);

// Switches the terminal to raw mode for the lifetime of the object (interactive
// console only) and back on every way out, exceptions included. Meanwhile a stop
// (SIGTSTP) puts the settings back before the program stops and raw mode again once
// it continues.
class RawModeScope {
  public:
    RawModeScope();
    ~RawModeScope();
    RawModeScope(const RawModeScope&) = delete;
    RawModeScope& operator=(const RawModeScope&) = delete;
};

// Reads one entry with the line editor; the cursor stands after `lineSoFar`, what was
// written on its row before (the prompt). Ends the entry's line. Raises 62 when the
// terminal goes away; throws BreakRequest on Ctrl+C with the cursor placed after the
// entry. Stopped and continued, it shows the prompt and the entry again on a new line.
std::string editEntry(std::string_view lineSoFar);

// Reads entries from a pipe or file, one after the other.
class StreamEntryReader {
  public:
    // One entry: it ends at LF, CR or CR LF; at most 255 characters are kept. Raises 62
    // at the end of input, dropping a partial line.
    std::string read();

  private:
    // The last entry ended at CR: a LF right after it belongs to the same line end.
    bool skipLineFeedNext_ = false;
};

}  // namespace coefgen::terminal
