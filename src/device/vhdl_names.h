// Which names VHDL takes as they are: the rule the output file's base name, the design
// and every model the checker writes must follow.
#pragma once

#include <string_view>

namespace coefgen::device {

// Compared without regard to case, against the reserved words of VHDL-2008 (PSL's
// included) and the two that VHDL-2019 adds (VIEW, PRIVATE).
bool isVhdlReservedWord(std::string_view name);

// A letter first, then letters, digits and single underscores, no underscore at the
// end, and no reserved word; letters are a ... z and A ... Z only.
bool isVhdlBasicIdentifier(std::string_view name);

}  // namespace coefgen::device
