#include "check.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <regex>
#include <tuple>

#include "carry_rules.h"

namespace coefgen::edncheck {

std::string Identity::templateName() const {
    return "KCM" + std::to_string(operandSize) + (pipelined ? "R" : "C");
}

int Identity::stageCount() const {
    switch (operandSize) {
        case 8:
            return 2;
        case 12:
        case 16:
            return 3;
        default:
            return 4;
    }
}

std::string clbName(const ClbSite& site) {
    return "R" + std::to_string(site.first) + "C" + std::to_string(site.second);
}

std::string siteName(const SliceSite& site) {
    return clbName(site.clb()) + ".S" + std::to_string(site.slice);
}

namespace {

std::string countWord(std::size_t count) {
    static const char* const words[] = {"no", "one", "two", "three", "four"};
    return count < 5 ? words[count] : std::to_string(count);
}

std::string plural(std::size_t count, const std::string& noun) {
    return countWord(count) + " " + noun + (count == 1 ? "" : "s");
}

std::string joinNames(const std::vector<std::string>& names, std::size_t limit = 6) {
    std::string joined;
    for (std::size_t i = 0; i < names.size() && i < limit; ++i) {
        joined += (i == 0 ? "" : ", ") + names[i];
    }
    if (names.size() > limit) {
        joined += ", ...";
    }
    return joined;
}

std::optional<SliceSite> parsePlace(const std::string& text) {
    static const std::regex form("R([1-9][0-9]{0,3})C([1-9][0-9]{0,3})\\.S([01])");
    std::smatch match;
    if (!std::regex_match(text, match, form)) {
        return std::nullopt;
    }
    return SliceSite{std::stoi(match[1]), std::stoi(match[2]), std::stoi(match[3])};
}

bool isHexWord(const std::string& text) {
    return text.size() == 4 && std::all_of(text.begin(), text.end(), [](char c) {
               return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F');
           });
}

// A template's placeholder: table number and product bit as two decimal fields.
bool readsAsPlaceholder(const std::string& text, int tableCount) {
    if (text.size() != 4) {
        return false;
    }
    auto field = [](std::string_view two) {
        int value = 0;
        bool digits = false;
        for (char c : two) {
            if (std::isdigit(static_cast<unsigned char>(c))) {
                value = value * 10 + (c - '0');
                digits = true;
            } else if (c != ' ') {
                return -1;
            }
        }
        return digits ? value : -1;
    };
    int table = field(std::string_view(text).substr(0, 2));
    int bit = field(std::string_view(text).substr(2, 2));
    return table >= 1 && table <= tableCount && bit >= 0 && bit <= 23;
}

class Checker {
  public:
    Checker(const Design& design, CheckResult& result) : design_(design), result_(result) {}

    void run() {
        checkPorts();
        checkProperties();
        checkWiring();
        for (std::string& failure : carryRuleFailures(design_, result_)) {
            fail(std::move(failure));
        }
        checkStyle();
        if (result_.wired) {
            orderInstances();
        }
        if (result_.wired && result_.identity && result_.identity->pipelined) {
            checkPipelineDepth();
        }
    }

  private:
    void fail(std::string message) { result_.failures.push_back(std::move(message)); }

    std::string portBitName(int port, int bit) const {
        const Port& p = design_.ports[port];
        return p.isArray ? p.name + "(" + std::to_string(bit) + ")" : p.name;
    }

    std::string pinName(const Endpoint& endpoint) const {
        if (endpoint.isPort) {
            return portBitName(endpoint.owner, endpoint.pin);
        }
        const Instance& instance = design_.instances[endpoint.owner];
        return instance.name + "." +
               std::string(primitiveOf(instance.kind).pins[endpoint.pin].name);
    }

    bool drives(const Endpoint& endpoint) const {
        if (endpoint.isPort) {
            return design_.ports[endpoint.owner].direction == Direction::kInput;
        }
        return primitiveOf(design_.instances[endpoint.owner].kind).pins[endpoint.pin].output;
    }

    void checkPorts() {
        const auto x = design_.portIndex("x");
        const auto y = design_.portIndex("y");
        const auto clk = design_.portIndex("clk");
        for (const Port& port : design_.ports) {
            if (!equalsIgnoringCase(port.name, "x") && !equalsIgnoringCase(port.name, "y") &&
                !equalsIgnoringCase(port.name, "clk")) {
                fail("the design cell has an unexpected port " + port.name);
            }
        }
        if (!x) {
            fail("the design cell has no input port x");
            return;
        }
        const Port& xPort = design_.ports[*x];
        int width = xPort.width;
        if (xPort.direction != Direction::kInput) {
            fail("port x must be an INPUT");
        }
        if (width != 8 && width != 12 && width != 16 && width != 20) {
            fail("port x has " + std::to_string(width) +
                 " bits; an operand size is 8, 12, 16 or 20 bits");
            return;
        }
        result_.identity = Identity{width, clk.has_value()};
        checkBusName(xPort, "x", width);
        if (!y) {
            fail("the design cell has no output port y");
        } else {
            const Port& yPort = design_.ports[*y];
            if (yPort.direction != Direction::kOutput) {
                fail("port y must be an OUTPUT");
            }
            if (yPort.width != 2 * width) {
                fail("port y has " + std::to_string(yPort.width) + " bits; " +
                     std::to_string(width) + "-bit x needs " + std::to_string(2 * width));
            } else {
                checkBusName(yPort, "y", 2 * width);
            }
        }
        if (clk) {
            const Port& clkPort = design_.ports[*clk];
            if (clkPort.direction != Direction::kInput || clkPort.isArray) {
                fail("port clk must be a one-bit INPUT");
            }
        } else if (width == 20) {
            fail("a 20-bit design is always pipelined, but it has no clk port");
        }
    }

    void checkBusName(const Port& port, const std::string& name, int width) {
        std::string wanted = name + "(" + std::to_string(width - 1) + ":0)";
        if (!port.isArray || port.shownName != wanted) {
            fail("port " + port.name + " must be an array renamed \"" + wanted + "\"");
        }
    }

    void checkProperties() {
        int tableCount = result_.identity ? result_.identity->operandSize / 4 : 5;
        std::map<SliceSite, std::array<int, device::kCellKindCount>> slices;
        result_.sites.assign(design_.instances.size(), std::nullopt);
        for (const Instance& instance : design_.instances) {
            if (!instance.kind) {
                continue;
            }
            ++result_.resources.cellCounts[static_cast<int>(*instance.kind)];
            const Property* init = instance.property("INIT");
            if (instance.kind == CellKind::kLut4) {
                checkInit(instance, tableCount);
            } else if (init != nullptr) {
                fail("instance " + instance.name +
                     " carries an INIT property, but only a LUT4 "
                     "has one");
            }
            const Property* place = instance.property("PLACE");
            if (!primitiveOf(instance.kind).placed) {
                if (place != nullptr) {
                    fail("instance " + instance.name + " (" +
                         std::string(primitiveOf(instance.kind).name) +
                         ") occupies no site but carries PLACE");
                }
                continue;
            }
            place = requireOne(instance, "instance " + instance.name, "PLACE");
            if (place == nullptr) {
                continue;
            }
            auto site = place->isString ? parsePlace(place->value) : std::nullopt;
            if (!site) {
                fail("instance " + instance.name + " has a malformed PLACE \"" + place->value +
                     "\" (wanted RrCc.Ss)");
                continue;
            }
            result_.sites[&instance - design_.instances.data()] = *site;
            ++slices[*site][static_cast<int>(*instance.kind)];
            result_.resources.occupiedClbs.insert({site->row, site->column});
        }
        result_.resources.slices = static_cast<int>(slices.size());
        for (const auto& [site, counts] : slices) {
            for (const PrimitiveCell& primitive : primitiveCells()) {
                int held = counts[static_cast<int>(primitive.kind)];
                if (held > 2) {
                    fail("slice R" + std::to_string(site.row) + "C" + std::to_string(site.column) +
                         ".S" + std::to_string(site.slice) + " holds " + std::to_string(held) +
                         " " + std::string(primitive.name) + " (at most 2 fit)");
                }
            }
        }
    }

    // The one property of that name; a missing or a repeated one is reported.
    const Property* requireOne(const Instance& instance, const std::string& subject,
                               const std::string& name) {
        int count = 0;
        const Property* found = instance.property(name, &count);
        if (found == nullptr) {
            fail(subject + " has no " + name);
        } else if (count > 1) {
            fail(subject + " has " + std::to_string(count) + " " + name + " properties");
        }
        return found;
    }

    void checkInit(const Instance& instance, int tableCount) {
        const Property* init = requireOne(instance, "LUT4 " + instance.name, "INIT");
        if (init == nullptr || !init->isString || !isHexWord(init->value)) {
            lutContentsKnown_ = false;
        }
        if (init == nullptr) {
            return;
        }
        const std::string& value = init->value;
        // A filled partial-product word always ends in an even digit (entry 0 is 0), so an
        // exact-keyword INIT that reads as a placeholder with an odd product bit was never
        // filled; other placeholders show up as words that are not hexadecimal.
        bool placeholder =
            readsAsPlaceholder(value, tableCount) &&
            (!isHexWord(value) || (init->name == "INIT" && (value[3] - '0') % 2 == 1));
        if (init->isString && placeholder) {
            fail("LUT4 " + instance.name + " still holds the init placeholder \"" + value + "\"");
        } else if (!init->isString || !isHexWord(value)) {
            fail("LUT4 " + instance.name + " has a bad INIT \"" + value +
                 "\" (wanted four upper-case hexadecimal digits)");
        }
    }

    void checkWiring() {
        const auto& instances = design_.instances;
        std::vector<std::vector<std::vector<int>>> pinNets(instances.size());
        for (std::size_t i = 0; i < instances.size(); ++i) {
            pinNets[i].resize(primitiveOf(instances[i].kind).pins.size());
        }
        std::vector<std::vector<std::vector<int>>> portNets(design_.ports.size());
        for (std::size_t p = 0; p < design_.ports.size(); ++p) {
            portNets[p].resize(design_.ports[p].width);
        }
        bool wired = true;
        for (std::size_t n = 0; n < design_.nets.size(); ++n) {
            const Net& net = design_.nets[n];
            std::vector<std::string> drivers;
            bool loaded = false;
            for (const Endpoint& endpoint : net.endpoints) {
                auto& slot = endpoint.isPort ? portNets[endpoint.owner][endpoint.pin]
                                             : pinNets[endpoint.owner][endpoint.pin];
                slot.push_back(static_cast<int>(n));
                if (drives(endpoint)) {
                    drivers.push_back(pinName(endpoint));
                } else {
                    loaded = true;
                }
            }
            if (drivers.size() > 1) {
                fail("net " + net.name + " has " + countWord(drivers.size()) +
                     " drivers: " + joinNames(drivers));
                wired = false;
            } else if (drivers.empty() && loaded) {
                fail("net " + net.name + " has no driver");
                wired = false;
            }
        }
        result_.pinNet.assign(instances.size(), {});
        for (std::size_t i = 0; i < instances.size(); ++i) {
            const PrimitiveCell& primitive = primitiveOf(instances[i].kind);
            result_.pinNet[i].assign(primitive.pins.size(), -1);
            for (std::size_t pin = 0; pin < primitive.pins.size(); ++pin) {
                const auto& nets = pinNets[i][pin];
                std::string what = std::string(primitive.pins[pin].output ? "output " : "input ") +
                                   std::string(primitive.pins[pin].name) + " of instance " +
                                   instances[i].name;
                if (nets.size() > 1) {
                    fail(what + " is on " + plural(nets.size(), "net"));
                    wired = false;
                } else if (nets.empty() && !primitive.pins[pin].output) {
                    fail(what + " is not connected");
                    wired = false;
                } else if (!nets.empty()) {
                    result_.pinNet[i][pin] = nets.front();
                }
            }
            if (!instances[i].kind) {
                wired = false;
            }
        }
        result_.portNet.assign(design_.ports.size(), {});
        for (std::size_t p = 0; p < design_.ports.size(); ++p) {
            result_.portNet[p].assign(design_.ports[p].width, -1);
            for (int bit = 0; bit < design_.ports[p].width; ++bit) {
                const auto& nets = portNets[p][bit];
                std::string name = portBitName(static_cast<int>(p), bit);
                if (nets.size() > 1) {
                    fail("port " + name + " is on " + plural(nets.size(), "net"));
                    wired = false;
                } else if (nets.empty()) {
                    fail(design_.ports[p].direction == Direction::kOutput
                             ? "output " + name + " is not driven"
                             : "input " + name + " drives nothing");
                    wired = wired && design_.ports[p].direction != Direction::kOutput;
                } else {
                    result_.portNet[p][bit] = nets.front();
                }
            }
        }
        auto x = design_.portIndex("x");
        auto y = design_.portIndex("y");
        result_.wired = wired && lutContentsKnown_ && result_.identity && x && y &&
                        design_.ports[*y].width == 2 * result_.identity->operandSize;
    }

    void checkStyle() {
        if (!result_.identity) {
            return;
        }
        std::vector<std::string> dffs;
        for (const Instance& instance : design_.instances) {
            if (instance.kind == CellKind::kDff) {
                dffs.push_back(instance.name);
            }
        }
        if (!result_.identity->pipelined) {
            if (!dffs.empty()) {
                fail("a combinatorial design (no clk port) holds " + plural(dffs.size(), "DFF") +
                     ": " + joinNames(dffs));
            }
            return;
        }
        auto clk = design_.portIndex("clk");
        int clockNet = result_.portNet.empty() ? -1 : result_.portNet[*clk][0];
        std::vector<std::string> unclocked;
        for (std::size_t i = 0; i < design_.instances.size(); ++i) {
            const Instance& instance = design_.instances[i];
            if (!instance.kind) {
                continue;
            }
            const PrimitiveCell& primitive = primitiveOf(instance.kind);
            for (std::size_t pin = 0; pin < primitive.pins.size(); ++pin) {
                int net = result_.pinNet[i][pin];
                bool isClockPin =
                    instance.kind == CellKind::kDff && primitive.pins[pin].name == "C";
                if (isClockPin && (net < 0 || net != clockNet)) {
                    unclocked.push_back(instance.name);
                } else if (!isClockPin && net >= 0 && net == clockNet) {
                    fail("clk drives input " + std::string(primitive.pins[pin].name) +
                         " of instance " + instance.name + ", which is no DFF clock");
                }
            }
        }
        if (!unclocked.empty()) {
            fail(plural(unclocked.size(), "DFF") + " not clocked by clk: " + joinNames(unclocked));
        }
    }

    // Kahn's order over the instances; with `throughRegisters` false a DFF output counts as
    // a source, so what is left over lies on (or behind) a combinational loop.
    std::vector<int> topologicalOrder(bool throughRegisters, std::vector<int>& leftOver) const {
        const auto driver = netDrivers(design_, result_);
        std::size_t count = design_.instances.size();
        std::vector<std::vector<int>> loads(count);
        std::vector<int> pending(count, 0);
        for (std::size_t i = 0; i < count; ++i) {
            const PrimitiveCell& primitive = primitiveOf(design_.instances[i].kind);
            for (std::size_t pin = 0; pin + 1 < primitive.pins.size(); ++pin) {
                int net = result_.pinNet[i][pin];
                int from = net < 0 ? -1 : driver[net];
                if (from < 0) {
                    continue;
                }
                if (!throughRegisters && (design_.instances[from].kind == CellKind::kDff ||
                                          design_.instances[i].kind == CellKind::kDff)) {
                    continue;
                }
                loads[from].push_back(static_cast<int>(i));
                ++pending[i];
            }
        }
        std::vector<int> order;
        for (std::size_t i = 0; i < count; ++i) {
            if (pending[i] == 0) {
                order.push_back(static_cast<int>(i));
            }
        }
        for (std::size_t next = 0; next < order.size(); ++next) {
            for (int load : loads[order[next]]) {
                if (--pending[load] == 0) {
                    order.push_back(load);
                }
            }
        }
        leftOver.clear();
        for (std::size_t i = 0; i < count; ++i) {
            if (pending[i] > 0) {
                leftOver.push_back(static_cast<int>(i));
            }
        }
        return order;
    }

    // Walks back from a left-over instance through left-over drivers until one repeats.
    std::vector<std::string> loopThrough(const std::vector<int>& leftOver,
                                         bool throughRegisters) const {
        const auto driver = netDrivers(design_, result_);
        std::vector<bool> isLeft(design_.instances.size(), false);
        for (int i : leftOver) {
            isLeft[i] = true;
        }
        std::vector<int> path;
        std::vector<int> seenAt(design_.instances.size(), -1);
        int current = leftOver.front();
        while (seenAt[current] < 0) {
            seenAt[current] = static_cast<int>(path.size());
            path.push_back(current);
            const PrimitiveCell& primitive = primitiveOf(design_.instances[current].kind);
            int previous = -1;
            for (std::size_t pin = 0; pin + 1 < primitive.pins.size() && previous < 0; ++pin) {
                int net = result_.pinNet[current][pin];
                int from = net < 0 ? -1 : driver[net];
                bool skip = !throughRegisters && from >= 0 &&
                            (design_.instances[from].kind == CellKind::kDff ||
                             design_.instances[current].kind == CellKind::kDff);
                if (from >= 0 && isLeft[from] && !skip) {
                    previous = from;
                }
            }
            if (previous < 0) {
                break;
            }
            current = previous;
        }
        std::vector<std::string> names;
        for (std::size_t k = seenAt[current] < 0 ? 0 : seenAt[current]; k < path.size(); ++k) {
            names.push_back(design_.instances[path[k]].name);
        }
        std::reverse(names.begin(), names.end());
        return names;
    }

    void orderInstances() {
        std::vector<int> leftOver;
        topologicalOrder(false, leftOver);
        if (!leftOver.empty()) {
            fail("combinational loop through " + joinNames(loopThrough(leftOver, false)));
            result_.wired = false;
            return;
        }
        result_.evaluationOrder = topologicalOrder(true, leftOver);
        if (!leftOver.empty()) {
            fail("register feedback loop through " + joinNames(loopThrough(leftOver, true)) +
                 "; a pipeline runs forward only");
            result_.wired = false;
        }
    }

    // Every path from x to y must cross the stage count of DFFs. Each net carries the set
    // of DFF counts of its paths from x, one bit per count.
    void checkPipelineDepth() {
        std::vector<unsigned long long> depths(design_.nets.size(), 0);
        int x = *design_.portIndex("x");
        for (int net : result_.portNet[x]) {
            if (net >= 0) {
                depths[net] = 1;
            }
        }
        for (int i : result_.evaluationOrder) {
            const Instance& instance = design_.instances[i];
            const PrimitiveCell& primitive = primitiveOf(instance.kind);
            unsigned long long in = 0;
            for (std::size_t pin = 0; pin + 1 < primitive.pins.size(); ++pin) {
                bool clockPin = instance.kind == CellKind::kDff && primitive.pins[pin].name == "C";
                if (!clockPin) {
                    in |= depths[result_.pinNet[i][pin]];
                }
            }
            int out = result_.pinNet[i].back();
            if (out >= 0) {
                depths[out] = instance.kind == CellKind::kDff ? in << 1 : in;
            }
        }
        int stages = result_.identity->stageCount();
        std::map<unsigned long long, std::vector<std::string>> wrongBits;
        int y = *design_.portIndex("y");
        for (int bit = 0; bit < design_.ports[y].width; ++bit) {
            int net = result_.portNet[y][bit];
            unsigned long long mask = net < 0 ? 0 : depths[net];
            if (mask != 0 && mask != (1ULL << stages)) {
                wrongBits[mask].push_back(portBitName(y, bit));
            }
        }
        result_.pipelineBalanced = wrongBits.empty();
        for (const auto& [mask, bits] : wrongBits) {
            std::string counts;
            for (int depth = 0; depth < 64; ++depth) {
                if (mask & (1ULL << depth)) {
                    counts += (counts.empty() ? "" : " and ") + std::to_string(depth);
                }
            }
            fail("paths from x to " + joinNames(bits, 4) + " cross " + counts +
                 " DFFs; every path must cross " + std::to_string(stages));
        }
    }

    const Design& design_;
    CheckResult& result_;
    bool lutContentsKnown_ = true;
};

}  // namespace

CheckResult checkDesign(const Design& design, std::vector<std::string> readerFailures) {
    CheckResult result;
    result.failures = std::move(readerFailures);
    bool readCleanly = result.failures.empty();
    Checker(design, result).run();
    result.wired = result.wired && readCleanly;
    return result;
}

std::vector<int> netDrivers(const Design& design, const CheckResult& checked) {
    std::vector<int> driver(design.nets.size(), -1);
    for (std::size_t i = 0; i < design.instances.size() && i < checked.pinNet.size(); ++i) {
        const int output = checked.pinNet[i].empty() ? -1 : checked.pinNet[i].back();
        if (output >= 0 && driver[output] < 0) {
            driver[output] = static_cast<int>(i);
        }
    }
    return driver;
}

// The template generator reads the same pictures with a parser of its own, and this one
// stays separate on purpose: a checker that shared the generator's reading would share
// its mistakes, and a misread mark would then pass unseen.
std::optional<ReportFigures> figuresFromPicture(std::span<const std::string_view> pictureRows) {
    if (pictureRows.size() < 3) {
        return std::nullopt;
    }
    static const std::regex resource("([0-9]+) CLB \\(([0-9]+) [Ss]lices\\)");
    std::string resourceRow(pictureRows[2]);
    std::smatch match;
    if (!std::regex_search(resourceRow, match, resource)) {
        return std::nullopt;
    }
    ReportFigures figures;
    figures.clbCount = std::stoi(match[1]);
    figures.sliceCount = std::stoi(match[2]);
    // The grid is as wide as the widest row that holds nothing but marks; the texts of
    // rows 1, 3 and 5 stand to the right of it.
    std::size_t gridEnd = 0;
    for (std::string_view row : pictureRows) {
        if (row.find_first_not_of(" *") == std::string_view::npos) {
            gridEnd = std::max(gridEnd, row.find_last_of('*') + 1);
        }
    }
    for (std::size_t r = 0; r < pictureRows.size(); ++r) {
        std::string_view row = pictureRows[r];
        for (std::size_t position = 8; position <= gridEnd && position <= row.size();
             position += 2) {
            if (row[position - 1] == '*') {
                figures.marks.insert({static_cast<int>(r) + 1, static_cast<int>(position - 6) / 2});
            }
        }
    }
    return figures;
}

std::vector<std::string> compareWithReport(const Resources& resources,
                                           const ReportFigures& figures) {
    std::vector<std::string> failures;
    if (resources.slices > figures.sliceCount) {
        failures.push_back("the netlist uses " + std::to_string(resources.slices) +
                           " slices, but the report allows " + std::to_string(figures.sliceCount));
    }
    std::vector<std::string> unmarked;
    std::vector<std::string> empty;
    for (const ClbSite& site : resources.occupiedClbs) {
        if (figures.marks.count(site) == 0) {
            unmarked.push_back(clbName(site));
        }
    }
    for (const ClbSite& site : figures.marks) {
        if (resources.occupiedClbs.count(site) == 0) {
            empty.push_back(clbName(site));
        }
    }
    if (!unmarked.empty()) {
        failures.push_back("occupied CLBs that the picture does not mark: " + joinNames(unmarked));
    }
    if (!empty.empty()) {
        failures.push_back("CLBs marked in the picture that hold no instance: " + joinNames(empty));
    }
    return failures;
}

}  // namespace coefgen::edncheck
