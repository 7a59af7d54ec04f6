// Structural Verilog and VHDL models of a checked netlist, for simulation elsewhere.
#pragma once

#include <string>

#include "edncheck/netlist.h"

namespace coefgen::edncheck {

// A model's text, or why none is written.
struct HdlModel {
    std::string text;
    std::string failure;  // empty where the text is the model
};

enum class HdlLanguage { kVerilog, kVhdl };

// A name both languages take as it is: a VHDL basic identifier (device/vhdl_names.h),
// whose form Verilog takes as well, that no Verilog keyword and no name of the models'
// own (ieee, corvana, std_logic ...) claims.
bool isPlainIdentifier(const std::string& name);

// The design cell's name as its model's module or entity: the name itself where it is a
// plain identifier of both languages, else an escaped (Verilog) or extended (VHDL) one.
std::string modelName(const std::string& designCell, HdlLanguage language);

// Where the modules of the primitive cells come from: corvana_primitives.v, compiled
// with the model (so that two models compose), or the model's own file after its module.
enum class VerilogCells { kInFileOfTheirOwn, kIncluded };

// A module named after the design cell, instantiating the cells' modules, each named
// after its library and cell (CORVANA_LUT4) so that no other cell library meets them;
// none for a design cell that bears the name of one of those modules.
HdlModel verilogModel(const Netlist& netlist, const std::string& sourceName, VerilogCells cells);

// An entity named after the design cell with the ports of the report's component
// declaration; its architecture instantiates the entities of library corvana. None for
// a design of no template (20 bits without clk).
HdlModel vhdlModel(const Netlist& netlist, const std::string& sourceName);

}  // namespace coefgen::edncheck
