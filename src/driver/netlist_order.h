// One netlist on its way from the request to its file and its report: the steps that
// the dialogue and the command line share.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tables/tables.h"

namespace coefgen {

// One netlist to write: the request and its output file name, formed as the dialogue
// forms it (own name upper-cased, ".EDN" appended).
struct NetlistOrder {
    MultiplierRequest request;
    std::string outputFileName;
};

// The names an order's files and design go by, as they are opened and as every message
// names them.
struct OrderNames {
    std::string templateName;      // KCM8C ... KCM20R
    std::string templateFileName;  // the template's file, KCM8C.KCM
    std::string baseName;          // the design's and the component's name
    std::string outputPath;        // the netlist as opened: in the folder, "\" as "/"
};

// The names of the order written into `folder` (the current folder when empty).
OrderNames namesOf(const NetlistOrder& order, std::string_view folder);

// Writes the order's netlist into `folder` from its template (found in `templateFolder`
// alone when that is given) and the tables of its request; raises as generateNetlist
// does. Returns the path the template was opened by.
std::string writeNetlist(const NetlistOrder& order, const ProductTables& tables,
                         std::string_view folder, std::string_view templateFolder = {});

// The summary of the request as the dialogue words it between its two rules, without line
// ends: "Multiplier requested" and its underline, a blank line, the multiplication, the
// input, and the style with its stages.
std::vector<std::string> summaryLines(const MultiplierRequest& request);

// The lines printed after "File complete", without line ends: two blank lines, the
// placement report and component declaration of the template, a blank line.
std::vector<std::string> linesAfterFileComplete(const OrderNames& names);

}  // namespace coefgen
