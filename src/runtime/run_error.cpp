#include "runtime/run_error.h"

namespace coefgen {

void raiseError(ErrorNumber number, std::source_location where) {
    throw RunError(number, where);
}

}  // namespace coefgen
