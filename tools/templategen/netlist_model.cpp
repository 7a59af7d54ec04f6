/*
 * Turns a cell kind into its name, and a table number with a product bit into a code.
 */
#include "netlist_model.h"

#include <cstdio>

namespace coefgen::templategen {

std::string_view cellName(Cell cell) {
    switch (cell) {
        case Cell::Lut4:
            return "LUT4";
        case Cell::CarryMux:
            return "CARRY_MUX";
        case Cell::CarryXor:
            return "CARRY_XOR";
        case Cell::Dff:
            return "DFF";
        case Cell::Gnd:
            return "GND";
    }
    return "";
}

// Both numbers are zero-padded to two digits: table 3, bit 12 gives "0312".
std::string placeholderCode(int tableNumber, int productBit) {
    char code[8];
    std::snprintf(code, sizeof code, "%02d%02d", tableNumber, productBit);
    return code;
}

}  // namespace coefgen::templategen
