// The names the driver derives: the template's from the request, the output file's and
// the design's from the answer, and which answers the program refuses as names.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "request/request.h"

namespace coefgen {

// "KCM", the operand size in decimal, the style letter: KCM8C ... KCM20R.
std::string templateNameFor(const MultiplierRequest& request);

// The output file name of an answer: its folder part (up to the last "/" or "\") as
// typed, its own name upper-cased, ".EDN" appended unless it already ends so.
std::string outputFileNameFor(std::string_view answer);

// The file's own name without its folder and without its last four characters (the
// ".EDN"): the name of the design in the netlist and of the printed component.
std::string baseNameOf(std::string_view outputFileName);

// Why a name is asked for again: longer than 12 characters, or (for a name that the
// file name rules accept) a base name that is no VHDL basic identifier.
enum class NameRefusal { kTooLong, kNotIdentifier };
std::optional<NameRefusal> nameRefusal(std::string_view outputFileName);

// The dialogue's message line for a refusal.
std::string_view refusalMessage(NameRefusal refusal);

}  // namespace coefgen
