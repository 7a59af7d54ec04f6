#include "edncheck/design.h"

#include <algorithm>
#include <bit>
#include <cctype>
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
    return findProperty(properties, propertyName, count);
}

const Property* findProperty(const std::vector<Property>& properties, std::string_view propertyName,
                             int* count) {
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
        return std::string(node.text());
    }
    if ((node.isForm("rename") || node.isForm("array")) && node.items().size() >= 2) {
        return nameOf(node.items()[1]);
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
    return form.items().size() >= 2 ? nameOf(form.items()[1]) : "";
}

std::string where(int line) {
    return " (line " + std::to_string(line) + ")";
}

// The text of (rename id "text"), or the identifier when there is no rename.
std::string shownNameOf(const EdifNode& node) {
    if (node.isForm("rename") && node.items().size() >= 3) {
        return std::string(node.items()[2].text());
    }
    if (node.isForm("array") && node.items().size() >= 2) {
        return shownNameOf(node.items()[1]);
    }
    return nameOf(node);
}

std::optional<EdifNode> findCell(const EdifNode& library, std::string_view cellName) {
    for (const EdifNode cell : library.findForms("cell")) {
        if (equalsIgnoringCase(formName(cell), cellName)) {
            return cell;
        }
    }
    return std::nullopt;
}

std::optional<EdifNode> findLibrary(const EdifNode& edif, std::string_view libraryName) {
    for (const EdifNode item : edif.items()) {
        if ((item.isForm("library") || item.isForm("external")) &&
            equalsIgnoringCase(formName(item), libraryName)) {
            return item;
        }
    }
    return std::nullopt;
}

std::optional<EdifNode> interfaceOf(const EdifNode& cell) {
    const std::optional<EdifNode> view = cell.findForm("view");
    return view ? view->findForm("interface") : std::nullopt;
}

std::optional<Direction> directionOf(const EdifNode& port) {
    const std::optional<EdifNode> direction = port.findForm("direction");
    if (!direction || direction->items().size() < 2) {
        return std::nullopt;
    }
    const std::string_view text = direction->items()[1].text();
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

Property propertyOf(const EdifNode& form) {
    Property property;
    property.line = form.line();
    property.name = formName(form);
    const EdifItems items = form.items();
    const std::optional<EdifNode> value =
        items.size() >= 3 ? std::optional(items[2]) : std::nullopt;
    if (value && value->isList() && value->items().size() >= 2) {
        property.isString = value->isForm("string");
        property.value = value->items()[1].text();
    } else {
        property.isString = false;
    }
    return property;
}

// The declarations in CORVANA must be the six cells with exactly their pins.
void checkPrimitiveLibrary(const EdifNode& library, FailureLines& failures) {
    for (const EdifNode cell : library.findForms("cell")) {
        std::string name = formName(cell);
        const CellPinout* primitive = pinoutNamed(name);
        if (primitive == nullptr) {
            failures.add("library CORVANA declares cell " + name +
                         ", which is not a Corvana primitive" + where(cell.line()));
            continue;
        }
        const std::optional<EdifNode> interface = interfaceOf(cell);
        std::vector<std::string> problems;
        std::vector<bool> seen(primitive->pins.size(), false);
        if (interface) {
            for (const EdifNode port : interface->findForms("port")) {
                std::string portName = formName(port);
                auto pin = std::find_if(
                    primitive->pins.begin(), primitive->pins.end(),
                    [&](const PinoutPin& p) { return equalsIgnoringCase(p.name, portName); });
                if (pin == primitive->pins.end()) {
                    problems.push_back("has no port " + portName);
                    continue;
                }
                seen[pin - primitive->pins.begin()] = true;
                auto direction = directionOf(port);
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
                         where(cell.line()));
        }
    }
}

std::vector<Port> readPorts(const EdifNode& cell, FailureLines& failures) {
    std::vector<Port> ports;
    std::unordered_set<std::string> declared;  // lower-cased
    const std::optional<EdifNode> interface = interfaceOf(cell);
    if (!interface) {
        failures.add("the design cell has no interface" + where(cell.line()));
        return ports;
    }
    for (const EdifNode form : interface->findForms("port")) {
        const EdifItems items = form.items();
        if (items.size() < 2) {
            failures.add("a port without a name" + where(form.line()));
            continue;
        }
        const EdifNode nameNode = items[1];
        Port port;
        port.line = form.line();
        port.name = nameOf(nameNode);
        port.shownName = shownNameOf(nameNode);
        if (nameNode.isForm("array")) {
            port.isArray = true;
            const EdifItems array = nameNode.items();
            if (array.size() != 3 || array[2].kind() != EdifNode::Kind::kInteger ||
                array[2].number() < 1 || array[2].number() > 4096) {
                failures.add("port " + port.name + " has a bad array width" + where(form.line()));
                continue;
            }
            port.width = static_cast<int>(array[2].number());
        }
        auto direction = directionOf(form);
        if (!direction) {
            failures.add("port " + port.name + " has no direction" + where(form.line()));
            continue;
        }
        port.direction = *direction;
        if (!declared.insert(lowerCase(port.name)).second) {
            failures.add("port " + port.name + " is declared twice" + where(form.line()));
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
    ContentsReader(Design& design, const std::optional<EdifNode>& corvana,
                   std::size_t instanceForms, FailureLines& failures)
        : design_(design),
          failures_(failures),
          instanceSlots_(std::bit_ceil(2 * instanceForms + 1), kEmptySlot) {
        design.instances.reserve(instanceForms);
        for (std::size_t i = 0; i < design.ports.size(); ++i) {
            portByName_.emplace(lowerCase(design.ports[i].name), static_cast<int>(i));
        }
        if (corvana) {
            for (const EdifNode cell : corvana->findForms("cell")) {
                declaredCells_.insert(lowerCase(formName(cell)));
            }
        }
    }

    void readInstance(const EdifNode& form) {
        Instance instance;
        instance.line = form.line();
        instance.name = formName(form);
        if (instance.name.empty()) {
            failures_.add("an instance without a name" + where(form.line()));
            return;
        }
        const std::optional<EdifNode> viewRef = form.findForm("viewRef");
        const std::optional<EdifNode> cellRef =
            viewRef ? viewRef->findForm("cellRef") : std::nullopt;
        if (!cellRef || cellRef->items().size() < 2) {
            failures_.add("instance " + instance.name + " names no cell" + where(form.line()));
        } else {
            const std::string cellName = nameOf(cellRef->items()[1]);
            const std::optional<EdifNode> libraryRef = cellRef->findForm("libraryRef");
            std::string library = libraryRef ? formName(*libraryRef) : "";
            const CellPinout* primitive = pinoutNamed(cellName);
            bool declared = declaredCells_.count(lowerCase(cellName)) != 0;
            if (primitive != nullptr && declared && equalsIgnoringCase(library, "CORVANA")) {
                instance.kind = primitive->kind;
            } else {
                failures_.add("instance " + instance.name + " uses unknown cell " + cellName +
                              (library.empty() ? "" : " of library " + library) +
                              where(form.line()));
            }
        }
        const std::vector<EdifNode> properties = form.findForms("property");
        instance.properties.reserve(properties.size());
        for (const EdifNode property : properties) {
            instance.properties.push_back(propertyOf(property));
        }
        int& slot = instanceSlot(instance.name);
        if (slot != kEmptySlot) {
            failures_.add("instance name " + instance.name + " is used twice" + where(form.line()));
            return;
        }
        slot = static_cast<int>(design_.instances.size());
        design_.instances.push_back(std::move(instance));
    }

    void readNet(const EdifNode& form) {
        Net net;
        net.line = form.line();
        net.name = formName(form);
        if (net.name.empty()) {
            failures_.add("a net without a name" + where(form.line()));
            return;
        }
        const std::optional<EdifNode> joined = form.findForm("joined");
        if (joined) {
            for (const EdifNode portRef : joined->findForms("portRef")) {
                readPortRef(net, portRef);
            }
        }
        design_.nets.push_back(std::move(net));
    }

  private:
    void readPortRef(Net& net, const EdifNode& form) {
        if (form.items().size() < 2) {
            failures_.add("net " + net.name + " has an empty portRef" + where(form.line()));
            return;
        }
        const EdifNode portNode = form.items()[1];
        const std::optional<EdifNode> instanceRef = form.findForm("instanceRef");
        if (instanceRef) {
            readInstancePin(net, portNode, *instanceRef, form.line());
        } else {
            readDesignPortBit(net, portNode, form.line());
        }
    }

    void readInstancePin(Net& net, const EdifNode& portNode, const EdifNode& instanceRef,
                         int line) {
        std::string instanceName = formName(instanceRef);
        const int found = instanceSlot(instanceName);
        if (found == kEmptySlot) {
            failures_.add("net " + net.name + " joins unknown instance " + instanceName +
                          where(line));
            return;
        }
        const Instance& instance = design_.instances[found];
        if (!instance.kind) {
            return;  // already reported
        }
        std::string pinName = nameOf(portNode);
        const CellPinout& primitive = pinoutOf(instance.kind);
        for (std::size_t pin = 0; pin < primitive.pins.size(); ++pin) {
            if (equalsIgnoringCase(primitive.pins[pin].name, pinName) && !portNode.isList()) {
                net.endpoints.push_back({false, found, static_cast<int>(pin)});
                return;
            }
        }
        failures_.add("net " + net.name + " joins pin " + pinName + " that cell " +
                      std::string(primitive.name) + " of instance " + instance.name + " lacks" +
                      where(line));
    }

    void readDesignPortBit(Net& net, const EdifNode& portNode, int line) {
        bool isMember = portNode.isForm("member");
        const EdifItems member = portNode.items();
        std::string portName =
            isMember && member.size() >= 2 ? nameOf(member[1]) : nameOf(portNode);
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
        if (!port.isArray || member.size() != 3 || member[2].kind() != EdifNode::Kind::kInteger ||
            member[2].number() < 0 || member[2].number() >= port.width) {
            failures_.add("net " + net.name + " names a member outside port " + port.name +
                          where(line));
            return;
        }
        const int bit = static_cast<int>(member[2].number());
        net.endpoints.push_back({true, *index, port.width - 1 - bit});
    }

    // The slot of the instance of that name (any case), or the empty slot where it would
    // go: open addressing over the instances' own names, four bytes a slot where a map of
    // lower-cased copies took some seventy bytes an instance.
    int& instanceSlot(std::string_view name) {
        std::size_t hash = 14695981039346656037u;  // FNV-1a
        for (char c : name) {
            hash =
                (hash ^ static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c)))) *
                1099511628211u;
        }
        const std::size_t mask = instanceSlots_.size() - 1;
        for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
            int& slot = instanceSlots_[at];
            if (slot == kEmptySlot || equalsIgnoringCase(design_.instances[slot].name, name)) {
                return slot;
            }
        }
    }

    static constexpr int kEmptySlot = -1;

    Design& design_;
    FailureLines& failures_;
    std::vector<int> instanceSlots_;                   // at most half of them full
    std::unordered_map<std::string, int> portByName_;  // lower-cased; the first of a name
    std::unordered_set<std::string> declaredCells_;    // lower-cased, in CORVANA
};

Design readCappedDesign(const EdifNode& edif, FailureLines& failures) {
    std::optional<EdifNode> corvana = findLibrary(edif, "CORVANA");
    if (!corvana || !corvana->isForm("external")) {
        failures.add("the file has no external library CORVANA");
        corvana = std::nullopt;
    } else {
        checkPrimitiveLibrary(*corvana, failures);
    }
    const std::optional<EdifNode> designForm = edif.findForm("design");
    const std::optional<EdifNode> cellRef =
        designForm ? designForm->findForm("cellRef") : std::nullopt;
    if (!cellRef || cellRef->items().size() < 2) {
        throw EdifError(designForm ? designForm->line() : edif.line(),
                        "the file has no design form naming its top cell");
    }
    std::string cellName = nameOf(cellRef->items()[1]);
    const std::optional<EdifNode> libraryRef = cellRef->findForm("libraryRef");
    std::string libraryName = libraryRef ? formName(*libraryRef) : "";
    const std::optional<EdifNode> library = findLibrary(edif, libraryName);
    const std::optional<EdifNode> cell = library ? findCell(*library, cellName) : std::nullopt;
    if (!cell) {
        throw EdifError(cellRef->line(), "the design's cell " + cellName + " of library " +
                                             libraryName + " is not in the file");
    }
    Design design;
    design.cellName = cellName;
    if (!isEdifIdentifier(cellName)) {
        failures.add("the design name " + cellName +
                     " is no EDIF identifier (a letter, then letters, digits or _)");
    }
    design.ports = readPorts(*cell, failures);
    for (const EdifNode property : cell->findForms("property")) {
        design.properties.push_back(propertyOf(property));
    }
    const std::optional<EdifNode> view = cell->findForm("view");
    const std::optional<EdifNode> contents = view ? view->findForm("contents") : std::nullopt;
    if (!contents) {
        failures.add("the design cell " + cellName + " has no contents" + where(cell->line()));
        return design;
    }
    const EdifItems items = contents->items();
    const auto instanceForms = static_cast<std::size_t>(std::count_if(
        items.begin(), items.end(), [](EdifNode form) { return form.isForm("instance"); }));
    ContentsReader reader(design, corvana, instanceForms, failures);
    for (const EdifNode form : items) {
        if (form.isForm("instance")) {
            reader.readInstance(form);
        }
    }
    for (const EdifNode form : items) {
        if (form.isForm("net")) {
            reader.readNet(form);
        }
    }
    return design;
}

}  // namespace

Design readDesign(const EdifTree& edif, std::vector<std::string>& failures) {
    FailureLines found;
    Design design = readCappedDesign(edif.root(), found);
    const std::vector<std::string> lines = found.lines();
    failures.insert(failures.end(), lines.begin(), lines.end());
    return design;
}

}  // namespace coefgen::edncheck
