// The netlist's line rules one at a time, for its tests and fuzzers: the program itself
// calls generateNetlist only, which applies the same routines.
#pragma once

#include <string>
#include <string_view>

#include "tables/tables.h"

namespace coefgen {

// The line with the first occurrence of the template name replaced by the base name.
std::string replaceTemplateName(std::string_view line, std::string_view templateName,
                                std::string_view baseName);

// Fills the first init placeholder of the line. Raises 5 when the quotes are missing.
std::string fillInitPlaceholder(std::string_view line, const ProductTables& tables);

// The whole number that a two-character placeholder field reads as.
int readFieldNumber(std::string_view field);

}  // namespace coefgen
