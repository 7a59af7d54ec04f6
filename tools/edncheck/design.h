// The design cell of an EDIF netlist, with its instances of the Corvana primitive cells
// and the nets that join their pins and the design's ports.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/primitive_cells.h"
#include "edncheck/edif_reader.h"

namespace coefgen::edncheck {

using device::CellKind;

struct PinoutPin {
    std::string_view name;
    bool output;
};

// A primitive cell's pins as the checker numbers them: the inputs in their order, then
// the one output.
struct CellPinout {
    CellKind kind;
    std::string_view name;
    std::vector<PinoutPin> pins;  // inputs first, the one output last
    bool placed;                  // occupies a slice site and carries PLACE
};

// The six cells of the CORVANA library.
const std::vector<CellPinout>& pinouts();
// The cell of a kind; for a cell outside the library, one named "?" without pins.
const CellPinout& pinoutOf(std::optional<CellKind> kind);

struct Property {
    std::string name;  // as written
    std::string value;
    bool isString = true;
    int line = 0;
};

// The property of that name (any case) in the list, or nullptr; `count` tells how many
// there are.
const Property* findProperty(const std::vector<Property>& properties, std::string_view name,
                             int* count = nullptr);

struct Instance {
    std::string name;
    std::optional<CellKind> kind;  // none when the cell is no Corvana primitive
    std::vector<Property> properties;
    int line = 0;

    // The property of that name (any case), or nullptr; `count` tells how many there are.
    const Property* property(std::string_view propertyName, int* count = nullptr) const;
};

enum class Direction { kInput, kOutput, kInOut };

struct Port {
    std::string name;       // the EDIF identifier
    std::string shownName;  // the rename string, or the identifier
    int width = 1;
    bool isArray = false;
    Direction direction = Direction::kInput;
    int line = 0;
};

// One pin on a net: an instance's pin, or one bit of a design port.
struct Endpoint {
    bool isPort = false;
    int owner = 0;  // instance or port index
    int pin = 0;    // pin index of the cell, or the port's bit number (0 = least significant)
};

struct Net {
    std::string name;
    std::vector<Endpoint> endpoints;
    int line = 0;
};

struct Design {
    std::string cellName;
    std::vector<Port> ports;
    std::vector<Instance> instances;
    std::vector<Net> nets;
    std::vector<Property> properties;  // the design cell's own, in their order

    std::optional<int> portIndex(std::string_view name) const;
};

// Reads the design cell named by the file's design form. Problems that still leave a
// readable design (an unknown cell, a pin that the cell lacks) are added to `failures`;
// a file whose design cannot be found at all throws EdifError.
Design readDesign(const EdifTree& edif, std::vector<std::string>& failures);

// The text of a name form: an identifier, (rename id "text") or (array name width).
std::string nameOf(const EdifNode& node);

}  // namespace coefgen::edncheck
