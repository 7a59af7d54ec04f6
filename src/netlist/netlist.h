// Netlist generation: the template file copied line by line into the output file, the
// design renamed and every init placeholder filled.
#pragma once

#include <string_view>

#include "tables/tables.h"

namespace coefgen {

// Opens the template (53 when it is nowhere, 75 when it is refused) and creates the
// output, then copies every line with its CR LF up to the end of text. Raises 62 when a
// line has no line end before the end of text and 5 for a line over 32,767 bytes or an
// init keyword without its quotes; both files are closed when it returns. The output
// file name is taken relative to `outputFolder`, the current folder when empty; the
// template is looked for in `templateFolder` alone when that is given. Returns the path
// the template was opened by.
std::string generateNetlist(std::string_view templateName, std::string_view templateFileName,
                            std::string_view outputFileName, std::string_view baseName,
                            const ProductTables& tables, std::string_view outputFolder = {},
                            std::string_view templateFolder = {});

}  // namespace coefgen
