// The primitive cells' simulation models as shipped beside the program, built in so that
// a model can carry them.
#pragma once

#include <string_view>

namespace coefgen::edncheck {

// The text of corvana_primitives.v.
std::string_view verilogPrimitiveLibrary();

}  // namespace coefgen::edncheck
