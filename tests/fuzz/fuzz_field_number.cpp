// readFieldNumber over every two-character field: the value must be the one the
// case-by-case model gives (two digits d1 d2 read as 10*d1+d2, a sign, a point, "&",
// blanks in front or behind, letters reading as 0).
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "netlist/line_helpers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const std::string field(reinterpret_cast<const char*>(data), 2);
    const int value = coefgen::readFieldNumber(field);
    const int expected = coefgen::fuzz::fieldNumberModel(field[0], field[1]);
    if (value != expected) {
        coefgen::fuzz::propertyFailed("readFieldNumber gives " + std::to_string(value) +
                                          ", expected " + std::to_string(expected),
                                      field);
    }
    return 0;
}
