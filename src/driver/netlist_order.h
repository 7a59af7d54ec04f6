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

// Whether the order is one of the seven templates' (device::hasTemplate); every other one
// is generated.
bool usesTemplate(const NetlistOrder& order);

// The names an order's files and design go by, as they are opened and as every message
// names them.
struct OrderNames {
    std::string templateName;      // KCM8C ... KCM20R; empty for a generated netlist
    std::string templateFileName;  // the template's file, KCM8C.KCM; empty as well
    std::string baseName;          // the design's and the component's name
    std::string outputPath;        // the netlist as opened: in the folder, "\" as "/"
};

// The names of the order written into `folder` (the current folder when empty).
OrderNames namesOf(const NetlistOrder& order, std::string_view folder);

// What a written netlist leaves for its report.
struct WrittenNetlist {
    std::string templatePath;  // the template as opened; empty for a generated netlist
    int stages = 0;            // the stage count that the request's summary states
    // The lines printed after "File complete", without line ends: two blank lines, the
    // placement report and component declaration, a blank line.
    std::vector<std::string> report;
};

// Writes the order's netlist into `folder`: a template's from the template (found in
// `templateFolder` alone when that is given) and the tables of its request, raising as
// generateNetlist does, its report the template's block; any other generated and written
// with CR LF line ends, raising as creating and writing the output file do, its report
// drawn from what the netlist holds.
WrittenNetlist writeNetlist(const NetlistOrder& order, std::string_view folder,
                            std::string_view templateFolder = {});

// The summary of the request as the dialogue words it between its two rules, without line
// ends: "Multiplier requested" and its underline, a blank line, the multiplication, the
// input, the style with its `stages`, and for a generated netlist its widths.
std::vector<std::string> summaryLines(const MultiplierRequest& request, int stages);

}  // namespace coefgen
