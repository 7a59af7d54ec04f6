// The console's platform layer: raw writes to standard output, byte-wise reading of
// standard input, the terminal's raw mode and the interactive line editor on top of it.
#pragma once

#include <string>
#include <string_view>

namespace coefgen::terminal {

// Writes every byte to standard output; false when the output refuses them.
bool writeOut(std::string_view bytes);

// Switches the terminal to raw mode for the lifetime of the object (interactive
// console only) and back on every way out, exceptions included.
class RawModeScope {
  public:
    RawModeScope();
    ~RawModeScope();
    RawModeScope(const RawModeScope&) = delete;
    RawModeScope& operator=(const RawModeScope&) = delete;
};

// Reads one entry with the line editor; the cursor stands `startColumn` characters into
// the line. Ends the entry's line. Raises 62 when the terminal goes away; throws
// BreakRequest on Ctrl+C with the cursor placed after the entry.
std::string editEntry(int startColumn);

// Reads one entry from a pipe or file: it ends at LF, CR or CR LF; at most 255
// characters are kept. Raises 62 at the end of input, dropping a partial line.
std::string readStreamEntry();

}  // namespace coefgen::terminal
