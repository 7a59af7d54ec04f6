// placeholder until this subsystem lands
#include "driver/driver.h"

#include <cstdlib>

namespace coefgen {
void runProgram() { std::exit(kExitNormal); }
}  // namespace coefgen
