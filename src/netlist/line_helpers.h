// The netlist's line rules one at a time, for its tests and fuzzers: the program itself
// calls generateNetlist only, which applies the same routines.
#pragma once

#include <string>
#include <string_view>

#include "runtime/file_layer.h"
#include "tables/tables.h"

namespace coefgen {

// The next line without its line-end byte (CR or LF). Raises 62 when the end of text
// (the physical end or a byte 1Ah) comes first, and 5 for a line over 32,767 bytes.
std::string readTemplateLine(files::InputFile& templateFile);
// True at the physical end or before a byte 1Ah; consumes nothing.
bool atEndOfText(files::InputFile& templateFile);

// The line with the first occurrence of the template name replaced by the base name.
std::string replaceTemplateName(std::string_view line, std::string_view templateName,
                                std::string_view baseName);

// Fills the first init placeholder of the line. Raises 5 when the quotes are missing.
std::string fillInitPlaceholder(std::string_view line, const ProductTables& tables);

// The whole number that a two-character placeholder field reads as.
int readFieldNumber(std::string_view field);

}  // namespace coefgen
