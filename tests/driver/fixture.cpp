#include "fixture.h"

namespace coefgen::test {

TemplateFolder::TemplateFolder(std::string_view templateName) {
    std::string name(templateName);
    writeFile(dir_ / (name + ".KCM"),
              "(edif " + name + "\n  (cell " + name + " (property INIT (string \"0102\")))\n");
}

std::string fixtureNetlist(std::string_view baseName) {
    std::string base(baseName);
    return crlfLines({"(edif " + base, "  (cell " + base + " (property INIT (string \"AAAA\")))"});
}

std::string bannerText() {
    return crlfLines({
        "",
        "",
        "COEFGEN   Version 1.30 (July 1999).",
        "",
        "             Tobin Wrey (Quillon UK).",
        "",
        "     Constant (k) Coefficient Multiplier Generator.",
        "     ----------------------------------------------",
        "",
        "",
        "Back by popular demand! This time for CORVANA!",
        "",
        "This program generates 8, 12, 16, and 20-bit multipliers for Corvana",
        "devices. The multipliers take the incoming data operand as either a 2's",
        "complement signed value or positive only integer, and multiplies it by a",
        "specified fixed value coefficient which can also be signed.",
        "",
        "Please select the style of multiplier by answering the following:-",
        "",
    });
}

}  // namespace coefgen::test
