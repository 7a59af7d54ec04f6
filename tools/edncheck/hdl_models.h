// Structural Verilog and VHDL models of a checked netlist, for simulation elsewhere.
#pragma once

#include <stdexcept>
#include <string>

#include "check.h"
#include "design.h"

namespace coefgen::edncheck {

class ModelError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

enum class HdlLanguage { kVerilog, kVhdl };

// True for a letter, then letters, digits and single underscores, no underscore last: a
// name both languages take as it is, reserved words aside.
bool isPlainIdentifier(const std::string& name);

// The design cell's name as its model's module or entity: the name itself where it is a
// plain identifier of both languages, else an escaped (Verilog) or extended (VHDL) one.
std::string modelName(const std::string& designCell, HdlLanguage language);

// Where the modules of the primitive cells come from: corvana_primitives.v, compiled
// with the model (so that two models compose), or the model's own file after its module.
enum class VerilogCells { kInFileOfTheirOwn, kIncluded };

// A module named after the design cell, instantiating the cells' modules, each named
// after its library and cell (CORVANA_LUT4) so that no other cell library meets them.
// Fails with ModelError when the netlist's wiring or INIT checks failed, or when the
// design cell bears the name of one of those modules.
std::string verilogModel(const Design& design, const CheckResult& checked,
                         const std::string& sourceName, VerilogCells cells);

// An entity named after the design cell with the ports of the report's component
// declaration; its architecture instantiates the entities of library corvana.
std::string vhdlModel(const Design& design, const CheckResult& checked,
                      const std::string& sourceName);

}  // namespace coefgen::edncheck
