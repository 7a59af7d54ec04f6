// The EDIF text of a placed netlist: a template, or a netlist generated for one coefficient.
#pragma once

#include <string>
#include <string_view>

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

// The whole file. The design's name stands only on the lines that name the design cell,
// and each LUT4's INIT property on a line of its own.
std::string edifText(const MultiplierNetlist& netlist, const EdifForm& form = kTemplateForm);

}  // namespace coefgen::generator
