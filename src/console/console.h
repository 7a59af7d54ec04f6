// The console: printing, asking, number text, upper-casing, and the terminal itself.
// Every line end on the console is CR LF.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace coefgen {

void printText(std::string_view text);
void printLine(std::string_view text = {});
// The number item: the number text and one blank, then the line end when asked.
void printNumber(std::int32_t value, bool endLine);
// Sign position (a blank or "-") and the decimal digits.
std::string numberText(std::int32_t value);

// Write the prompt and "? ", read one entry, convert it; a bad entry prints its own
// lines and the prompt comes again. End of input raises 62; Ctrl+C throws BreakRequest.
std::int16_t askInt16(std::string_view prompt);
std::int32_t askInt32(std::string_view prompt);
std::string askText(std::string_view prompt);

std::string upperCase(std::string_view text);

// How an entry converts, without any console traffic.
enum class EntryVerdict { kAccepted, kBad, kOverflow };
struct NumberEntry {
    EntryVerdict verdict = EntryVerdict::kBad;
    std::int32_t value = 0;
};
NumberEntry convertNumberEntry(std::string_view entry, std::int32_t lowest, std::int32_t highest);
struct TextEntry {
    EntryVerdict verdict = EntryVerdict::kBad;  // never kOverflow
    std::string text;
};
TextEntry convertTextEntry(std::string_view entry);

// For the error trap's own reports: writes without acting on a noted break and without
// raising when the output refuses the bytes.
void writeConsoleUnchecked(std::string_view bytes);

// Both standard input and standard output are terminals.
bool consoleIsInteractive();
// Ctrl+C notes a break; SIGTERM and SIGHUP restore the terminal and end the process
// by their own default action.
void installConsoleSignalHandlers();
// Puts the terminal back as the program found it; harmless when nothing changed.
void restoreTerminal();
// The end of an interrupted run on an interactive console: discard pending keys, wait
// for one key press without echo.
void waitForKeyPress();

}  // namespace coefgen
