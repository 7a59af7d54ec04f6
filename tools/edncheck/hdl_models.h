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

// A module named after the design cell, with the primitive modules it uses defined after
// it, so that the text stands on its own.
std::string verilogModel(const Design& design, const CheckResult& checked,
                         const std::string& sourceName);

// An entity named after the design cell with the ports of the report's component
// declaration; its architecture instantiates the entities of library corvana.
std::string vhdlModel(const Design& design, const CheckResult& checked,
                      const std::string& sourceName);

}  // namespace coefgen::edncheck
