// The EDIF text of a placed template netlist.
#pragma once

#include <string>

#include "generator/netlist_model.h"

namespace coefgen::generator {

// The whole file, one LF per line. The template name stands only on the lines that
// name the design cell, and each LUT4's INIT property on a line of its own.
std::string edifText(const MultiplierNetlist& netlist);

}  // namespace coefgen::generator
