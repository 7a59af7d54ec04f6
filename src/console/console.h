// The console: printing, asking, number text and upper-casing. Every line end on the
// console is CR LF.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace coefgen {

// Print at the cursor; raise 57 when the output refuses the bytes and throw
// BreakRequest when a break has been noted.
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

// The text with a ... z made A ... Z, every other byte kept.
std::string upperCase(std::string_view text);

// For the error trap's own reports: writes without acting on a noted break and without
// raising when the output refuses the bytes.
void writeConsoleUnchecked(std::string_view bytes);

}  // namespace coefgen
