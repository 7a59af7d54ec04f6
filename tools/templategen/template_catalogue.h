// The seven templates (device::kTemplateNames): each one's placed netlist and file text.
#pragma once

#include <string>
#include <string_view>

#include "generator/arithmetic/architecture.h"

namespace coefgen::templategen {

using generator::Architecture;

// The placed multiplier of a template name, laid out on its report picture. Throws
// std::invalid_argument for an unknown name, std::runtime_error when it does not fit.
Architecture buildTemplate(std::string_view templateName);

// The template file's text.
std::string templateText(std::string_view templateName);

}  // namespace coefgen::templategen
