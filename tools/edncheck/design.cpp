#include "edncheck/design.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "edncheck/wording.h"

namespace coefgen::edncheck {

const std::vector<CellPinout>& pinouts() {
    static const std::vector<CellPinout> cells = [] {
        std::vector<CellPinout> list;
        for (const device::PrimitiveCell& cell : device::kPrimitiveCells) {
            CellPinout entry{cell.kind, cell.name, {}, cell.occupiesSite};
            for (std::string_view input : cell.inputs) {
                entry.pins.push_back({input, false});
            }
            entry.pins.push_back({cell.output, true});
            list.push_back(std::move(entry));
        }
        return list;
    }();
    return cells;
}

const CellPinout& pinoutOf(std::optional<CellKind> kind) {
    static const CellPinout unknown{CellKind::kGnd, "?", {}, false};
    return kind ? pinouts()[static_cast<int>(*kind)] : unknown;
}

const Property* Instance::property(std::string_view propertyName, int* count) const {
    const Property* first = nullptr;
    int found = 0;
    for (const Property& candidate : properties) {
        if (equalsIgnoringCase(candidate.name, propertyName)) {
            if (first == nullptr) {
                first = &candidate;
            }
            ++found;
        }
    }
    if (count != nullptr) {
        *count = found;
    }
    return first;
}

std::optional<int> Design::portIndex(std::string_view name) const {
    for (std::size_t i = 0; i < ports.size(); ++i) {
        if (equalsIgnoringCase(ports[i].name, name)) {
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

std::string nameOf(const EdifNode& node) {
    if (!node.isList()) {
        return node.text;
    }
    if ((node.isForm("rename") || node.isForm("array")) && node.items.size() >= 2) {
        return nameOf(node.items[1]);
    }
    return {};
}

namespace {

const CellPinout* pinoutNamed(std::string_view name) {
    for (const CellPinout& primitive : pinouts()) {
        if (equalsIgnoringCase(primitive.name, name)) {
            return &primitive;
        }
    }
    return nullptr;
}

// The name that follows a form's keyword, or "" when there is none.
std::string formName(const EdifNode& form) {
    return form.items.size() >= 2 ? nameOf(form.items[1]) : "";
}

std::string where(int line) {
    return " (line " + std::to_string(line) + ")";
}

// The text of (rename id "text"), or the identifier when there is no rename.
std::string shownNameOf(const EdifNode& node) {
    if (node.isForm("rename") && node.items.size() >= 3) {
        return node.items[2].text;
    }
    if (node.isForm("array") && node.items.size() >= 2) {
        return shownNameOf(node.items[1]);
    }
    return nameOf(node);
}

const EdifNode* findCell(const EdifNode& library, std::string_view cellName) {
    for (const EdifNode* cell : library.findForms("cell")) {
        if (equalsIgnoringCase(formName(*cell), cellName)) {
            return cell;
        }
    }
    return nullptr;
}

const EdifNode* findLibrary(const EdifNode& edif, std::string_view libraryName) {
    for (const EdifNode& item : edif.items) {
        if ((item.isForm("library") || item.isForm("external")) &&
            equalsIgnoringCase(formName(item), libraryName)) {
            return &item;
        }
    }
    return nullptr;
}

const EdifNode* interfaceOf(const EdifNode& cell) {
    const EdifNode* view = cell.findForm("view");
    return view == nullptr ? nullptr : view->findForm("interface");
}

std::optional<Direction> directionOf(const EdifNode& port) {
    const EdifNode* direction = port.findForm("direction");
    if (direction == nullptr || direction->items.size() < 2) {
        return std::nullopt;
    }
    const std::string& text = direction->items[1].text;
    if (equalsIgnoringCase(text, "INPUT")) {
        return Direction::kInput;
    }
    if (equalsIgnoringCase(text, "OUTPUT")) {
        return Direction::kOutput;
    }
    if (equalsIgnoringCase(text, "INOUT")) {
        return Direction::kInOut;
    }
    return std::nullopt;
}

// The declarations in CORVANA must be the six cells with exactly their pins.
void checkPrimitiveLibrary(const EdifNode& library, FailureLines& failures) {
    for (const EdifNode* cell : library.findForms("cell")) {
        std::string name = formName(*cell);
        const CellPinout* primitive = pinoutNamed(name);
        if (primitive == nullptr) {
            failures.add("library CORVANA declares cell " + name +
                         ", which is not a Corvana primitive" + where(cell->line));
            continue;
        }
        const EdifNode* interface = interfaceOf(*cell);
        std::vector<std::string> problems;
        std::vector<bool> seen(primitive->pins.size(), false);
        if (interface != nullptr) {
            for (const EdifNode* port : interface->findForms("port")) {
                std::string portName = formName(*port);
                auto pin = std::find_if(
                    primitive->pins.begin(), primitive->pins.end(),
                    [&](const PinoutPin& p) { return equalsIgnoringCase(p.name, portName); });
                if (pin == primitive->pins.end()) {
                    problems.push_back("has no port " + portName);
                    continue;
                }
                seen[pin - primitive->pins.begin()] = true;
                auto direction = directionOf(*port);
                Direction wanted = pin->output ? Direction::kOutput : Direction::kInput;
                if (!direction || *direction != wanted) {
                    problems.push_back("gives port " + portName +
                                       " the wrong direction (it is an " +
                                       (pin->output ? "OUTPUT" : "INPUT") + ")");
                }
            }
        }
        for (std::size_t i = 0; i < seen.size(); ++i) {
            if (!seen[i]) {
                problems.push_back("lacks port " + std::string(primitive->pins[i].name));
            }
        }
        for (const std::string& problem : problems) {
            failures.add("cell " + std::string(primitive->name) + " of library CORVANA " + problem +
                         where(cell->line));
        }
    }
}

std::vector<Port> readPorts(const EdifNode& cell, FailureLines& failures) {
    std::vector<Port> ports;
    std::unordered_set<std::string> declared;  // lower-cased
    const EdifNode* interface = interfaceOf(cell);
    if (interface == nullptr) {
        failures.add("the design cell has no interface" + where(cell.line));
        return ports;
    }
    for (const EdifNode* form : interface->findForms("port")) {
        if (form->items.size() < 2) {
            failures.add("a port without a name" + where(form->line));
            continue;
        }
        const EdifNode& nameNode = form->items[1];
        Port port;
        port.line = form->line;
        port.name = nameOf(nameNode);
        port.shownName = shownNameOf(nameNode);
        if (nameNode.isForm("array")) {
            port.isArray = true;
            if (nameNode.items.size() != 3 || nameNode.items[2].kind != EdifNode::Kind::kInteger ||
                nameNode.items[2].number < 1 || nameNode.items[2].number > 4096) {
                failures.add("port " + port.name + " has a bad array width" + where(form->line));
                continue;
            }
            port.width = static_cast<int>(nameNode.items[2].number);
        }
        auto direction = directionOf(*form);
        if (!direction) {
            failures.add("port " + port.name + " has no direction" + where(form->line));
            continue;
        }
        port.direction = *direction;
        if (!declared.insert(lowerCase(port.name)).second) {
            failures.add("port " + port.name + " is declared twice" + where(form->line));
            continue;
        }
        ports.push_back(std::move(port));
    }
    return ports;
}

class ContentsReader {
  public:
    // The indexes make every lookup of a port, instance or declared cell one step, so
    // that reading takes time in proportion to the text.
    ContentsReader(Design& design, const EdifNode* corvana, FailureLines& failures)
        : design_(design), failures_(failures) {
        for (std::size_t i = 0; i < design.ports.size(); ++i) {
            portByName_.emplace(lowerCase(design.ports[i].name), static_cast<int>(i));
        }
        if (corvana != nullptr) {
            for (const EdifNode* cell : corvana->findForms("cell")) {
                declaredCells_.insert(lowerCase(formName(*cell)));
            }
        }
    }

    void readInstance(const EdifNode& form) {
        Instance instance;
        instance.line = form.line;
        instance.name = formName(form);
        if (instance.name.empty()) {
            failures_.add("an instance without a name" + where(form.line));
            return;
        }
        const EdifNode* viewRef = form.findForm("viewRef");
        const EdifNode* cellRef = viewRef == nullptr ? nullptr : viewRef->findForm("cellRef");
        if (cellRef == nullptr || cellRef->items.size() < 2) {
            failures_.add("instance " + instance.name + " names no cell" + where(form.line));
        } else {
            instance.cellName = nameOf(cellRef->items[1]);
            const EdifNode* libraryRef = cellRef->findForm("libraryRef");
            std::string library = libraryRef == nullptr ? "" : formName(*libraryRef);
            const CellPinout* primitive = pinoutNamed(instance.cellName);
            bool declared = declaredCells_.count(lowerCase(instance.cellName)) != 0;
            if (primitive != nullptr && declared && equalsIgnoringCase(library, "CORVANA")) {
                instance.kind = primitive->kind;
            } else {
                failures_.add("instance " + instance.name + " uses unknown cell " +
                              instance.cellName +
                              (library.empty() ? "" : " of library " + library) + where(form.line));
            }
        }
        for (const EdifNode* form2 : form.findForms("property")) {
            readProperty(instance, *form2);
        }
        std::string key = lowerCase(instance.name);
        if (instanceByName_.count(key) != 0) {
            failures_.add("instance name " + instance.name + " is used twice" + where(form.line));
            return;
        }
        instanceByName_[key] = static_cast<int>(design_.instances.size());
        design_.instances.push_back(std::move(instance));
    }

    void readNet(const EdifNode& form) {
        Net net;
        net.line = form.line;
        net.name = formName(form);
        if (net.name.empty()) {
            failures_.add("a net without a name" + where(form.line));
            return;
        }
        const EdifNode* joined = form.findForm("joined");
        if (joined != nullptr) {
            for (const EdifNode* portRef : joined->findForms("portRef")) {
                readPortRef(net, *portRef);
            }
        }
        design_.nets.push_back(std::move(net));
    }

  private:
    void readProperty(Instance& instance, const EdifNode& form) {
        Property property;
        property.line = form.line;
        property.name = formName(form);
        if (form.items.size() >= 3 && form.items[2].isList() && form.items[2].items.size() >= 2) {
            const EdifNode& value = form.items[2];
            property.isString = value.isForm("string");
            property.value = value.items[1].text;
        } else {
            property.isString = false;
        }
        instance.properties.push_back(std::move(property));
    }

    void readPortRef(Net& net, const EdifNode& form) {
        if (form.items.size() < 2) {
            failures_.add("net " + net.name + " has an empty portRef" + where(form.line));
            return;
        }
        const EdifNode& portNode = form.items[1];
        const EdifNode* instanceRef = form.findForm("instanceRef");
        if (instanceRef != nullptr) {
            readInstancePin(net, portNode, *instanceRef, form.line);
        } else {
            readDesignPortBit(net, portNode, form.line);
        }
    }

    void readInstancePin(Net& net, const EdifNode& portNode, const EdifNode& instanceRef,
                         int line) {
        std::string instanceName = formName(instanceRef);
        auto found = instanceByName_.find(lowerCase(instanceName));
        if (found == instanceByName_.end()) {
            failures_.add("net " + net.name + " joins unknown instance " + instanceName +
                          where(line));
            return;
        }
        const Instance& instance = design_.instances[found->second];
        if (!instance.kind) {
            return;  // already reported
        }
        std::string pinName = nameOf(portNode);
        const CellPinout& primitive = pinoutOf(instance.kind);
        for (std::size_t pin = 0; pin < primitive.pins.size(); ++pin) {
            if (equalsIgnoringCase(primitive.pins[pin].name, pinName) && !portNode.isList()) {
                net.endpoints.push_back({false, found->second, static_cast<int>(pin)});
                return;
            }
        }
        failures_.add("net " + net.name + " joins pin " + pinName + " that cell " +
                      std::string(primitive.name) + " of instance " + instance.name + " lacks" +
                      where(line));
    }

    void readDesignPortBit(Net& net, const EdifNode& portNode, int line) {
        bool isMember = portNode.isForm("member");
        std::string portName =
            isMember && portNode.items.size() >= 2 ? nameOf(portNode.items[1]) : nameOf(portNode);
        const auto found = portByName_.find(lowerCase(portName));
        const std::optional<int> index =
            found == portByName_.end() ? std::nullopt : std::optional(found->second);
        if (!index) {
            failures_.add("net " + net.name + " joins unknown port " + portName + where(line));
            return;
        }
        const Port& port = design_.ports[*index];
        if (!isMember) {
            if (port.isArray) {
                failures_.add("net " + net.name + " joins the whole bus " + port.name +
                              " instead of one member" + where(line));
                return;
            }
            net.endpoints.push_back({true, *index, 0});
            return;
        }
        if (!port.isArray || portNode.items.size() != 3 ||
            portNode.items[2].kind != EdifNode::Kind::kInteger || portNode.items[2].number < 0 ||
            portNode.items[2].number >= port.width) {
            failures_.add("net " + net.name + " names a member outside port " + port.name +
                          where(line));
            return;
        }
        int member = static_cast<int>(portNode.items[2].number);
        net.endpoints.push_back({true, *index, port.width - 1 - member});
    }

    Design& design_;
    FailureLines& failures_;
    std::unordered_map<std::string, int> instanceByName_;  // lower-cased
    std::unordered_map<std::string, int> portByName_;      // lower-cased; the first of a name
    std::unordered_set<std::string> declaredCells_;        // lower-cased, in CORVANA
};

Design readCappedDesign(const EdifNode& edif, FailureLines& failures) {
    const EdifNode* corvana = findLibrary(edif, "CORVANA");
    if (corvana == nullptr || !corvana->isForm("external")) {
        failures.add("the file has no external library CORVANA");
        corvana = nullptr;
    } else {
        checkPrimitiveLibrary(*corvana, failures);
    }
    const EdifNode* designForm = edif.findForm("design");
    const EdifNode* cellRef = designForm == nullptr ? nullptr : designForm->findForm("cellRef");
    if (cellRef == nullptr || cellRef->items.size() < 2) {
        throw EdifError(designForm == nullptr ? edif.line : designForm->line,
                        "the file has no design form naming its top cell");
    }
    std::string cellName = nameOf(cellRef->items[1]);
    const EdifNode* libraryRef = cellRef->findForm("libraryRef");
    std::string libraryName = libraryRef == nullptr ? "" : formName(*libraryRef);
    const EdifNode* library = findLibrary(edif, libraryName);
    const EdifNode* cell = library == nullptr ? nullptr : findCell(*library, cellName);
    if (cell == nullptr) {
        throw EdifError(cellRef->line, "the design's cell " + cellName + " of library " +
                                           libraryName + " is not in the file");
    }
    Design design;
    design.cellName = cellName;
    if (!isEdifIdentifier(cellName)) {
        failures.add("the design name " + cellName +
                     " is no EDIF identifier (a letter, then letters, digits or _)");
    }
    design.ports = readPorts(*cell, failures);
    const EdifNode* view = cell->findForm("view");
    const EdifNode* contents = view == nullptr ? nullptr : view->findForm("contents");
    if (contents == nullptr) {
        failures.add("the design cell " + cellName + " has no contents" + where(cell->line));
        return design;
    }
    ContentsReader reader(design, corvana, failures);
    for (const EdifNode* form : contents->findForms("instance")) {
        reader.readInstance(*form);
    }
    for (const EdifNode* form : contents->findForms("net")) {
        reader.readNet(*form);
    }
    return design;
}

}  // namespace

Design readDesign(const EdifNode& edif, std::vector<std::string>& failures) {
    FailureLines found;
    Design design = readCappedDesign(edif, found);
    const std::vector<std::string> lines = found.lines();
    failures.insert(failures.end(), lines.begin(), lines.end());
    return design;
}

}  // namespace coefgen::edncheck
