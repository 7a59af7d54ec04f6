/*
 * Throws RunError; the default argument captures the caller's location, not this one.
 */
#include "runtime/run_error.h"

namespace coefgen {

void raiseError(ErrorNumber number, SourceLocation where) {
    throw RunError(number, where);
}

}  // namespace coefgen
