// The EDIF text of a placed netlist: a template, or a netlist generated for one coefficient.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "device/netlist_writer.h"
#include "generator/model/netlist_model.h"

namespace coefgen::generator {

// How a file is written: the program its status names, and the line end.
struct EdifForm {
    std::string_view program;
    std::string_view lineEnd;
};

// A template's: one LF a line, so that coefgen copies it line by line.
inline constexpr EdifForm kTemplateForm = {"coefgen-templategen", "\n"};
// A netlist the program writes itself: CR LF, as every netlist coefgen writes.
inline constexpr EdifForm kNetlistForm = {device::kGeneratorProgram, "\r\n"};

// A property of the design cell: an integer, or a string of letters, digits, blanks and
// dots (which EDIF writes as they are).
struct DesignProperty {
    std::string_view name;
    std::variant<long long, std::string> value;
};

// The whole file. The design's name stands only on the lines that name the design cell,
// each LUT4's INIT property on a line of its own, and each property of the design cell,
// after its view, too.
std::string edifText(const MultiplierNetlist& netlist, const EdifForm& form = kTemplateForm,
                     std::span<const DesignProperty> designProperties = {});

}  // namespace coefgen::generator
