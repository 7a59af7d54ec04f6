// The structural model of a netlist as written, beside it: the checker's own loader and
// model writer read the file back, so the model is the one edncheck writes of that file.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "driver/command_line.h"
#include "driver/netlist_order.h"

namespace coefgen {

// The model's file name beside the order's netlist: NAME.EDN's ".EDN" turned into ".vhd"
// or ".v", the folder part kept.
std::string modelFileName(const NetlistOrder& order, CommandLine::Hdl language);

// A model that cannot be made of a written netlist: what() says why, naming the files.
class ModelFailure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Reads back the netlist that `names.outputPath` holds, and writes its model to the
// order's modelFileName within `folder`, the model naming the netlist by that path.
// Raises ModelFailure where the netlist cannot be read back or has no model, and as
// creating, writing and closing the output file do.
void writeModel(const NetlistOrder& order, const OrderNames& names, std::string_view folder,
                CommandLine::Hdl language);

}  // namespace coefgen
