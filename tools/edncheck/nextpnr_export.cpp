#include "edncheck/nextpnr_export.h"

#include <cstdio>
#include <map>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "device/delays.h"
#include "device/site.h"

namespace coefgen::edncheck {

namespace {

// The cell types of the fabric. None is "LUT" or "DFF": nextpnr-generic's own packer
// would turn those into slices of its example architecture.
std::string typeOf(CellKind kind) {
    return "CV_" + std::string(device::primitiveCell(kind).name);
}

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

using Attributes = std::vector<std::pair<std::string, std::string>>;

// A cell's line of the netlist's "cells".
std::string cellText(const std::string& name, const std::string& type, const Attributes& attributes,
                     const std::string& directions, const std::string& connections) {
    std::string list;
    for (const auto& [key, value] : attributes) {
        list += (list.empty() ? "" : ", ") + quoted(key) + ": " + quoted(value);
    }
    return quoted(name) + ": {\"type\": " + quoted(type) + ", \"attributes\": {" + list +
           "}, \"port_directions\": {" + directions + "}, \"connections\": {" + connections + "}}";
}

// The delays of the device model in ps: every arc "LUT4.I0" of a cell, the DFF's clock to
// Q and setup, the general route's base and per-CLB delays, and when x is ready in style R.
Attributes deviceDelays() {
    Attributes delays = {{"BEL", "DELAYS"}};
    for (const device::PrimitiveCell& cell : device::kPrimitiveCells) {
        for (const std::string_view pin : cell.inputs) {
            if (const auto delay = device::delays::arcDelay(cell.kind, pin)) {
                delays.push_back(
                    {std::string(cell.name) + "." + std::string(pin), std::to_string(*delay)});
            }
        }
    }
    namespace d = device::delays;
    for (const auto& [key, delay] : {std::pair{"DFF.CLOCK_TO_Q", d::kClockToQ},
                                     {"DFF.SETUP", d::kSetup},
                                     {"ROUTE_BASE", d::kRouteBase},
                                     {"ROUTE_PER_CLB", d::kRoutePerClb},
                                     {"X_READY", d::kRegisteredInput}}) {
        delays.push_back({key, std::to_string(delay)});
    }
    return delays;
}

struct JsonCell {
    std::string name;
    std::string type;
    std::string bel;
    std::vector<std::pair<std::string, int>> inputs;  // pin, net bit
    std::vector<std::pair<std::string, int>> outputs;
};

class Exporter {
  public:
    explicit Exporter(const TimingView& view) : view_(view) {}

    std::string run(const std::string& top) {
        assignBels();
        for (std::size_t cell = 0; cell < view_.cells.size(); ++cell) {
            addCell(static_cast<int>(cell));
        }
        for (int bit = 0; bit < view_.inputBits; ++bit) {
            const std::string name = "x(" + std::to_string(bit) + ")";
            JsonCell source{"$" + name, "CV_XIN", "XIN" + std::to_string(bit), {}, {}};
            source.outputs.push_back({"O", netOf({TimingSource::Kind::kInput, bit})});
            clockInput(source);
            cells_.push_back(std::move(source));
        }
        for (std::size_t bit = 0; bit < view_.outputs.size(); ++bit) {
            const TimingSource& source = view_.outputs[bit];
            const int net = netOf(source);
            if (net < 0) {
                continue;
            }
            const int row =
                source.kind == TimingSource::Kind::kCell ? view_.cells[source.index].site.row : 1;
            const std::string name = "y(" + std::to_string(bit) + ")";
            JsonCell sink{"$" + name,
                          "CV_YOUT",
                          device::clbText(row, view_.width + 1) + ".YOUT" + std::to_string(bit),
                          {{"I", net}},
                          {}};
            clockInput(sink);
            cells_.push_back(std::move(sink));
        }
        if (view_.pipelined) {
            cells_.push_back({"$clk", "CV_CLOCK", "CLOCK", {}, {{"O", clockNet()}}});
        }
        return text(top);
    }

  private:
    // Which of the two sites of its kind in the slice each cell takes: a CARRY_MUX the
    // bit the carry rules make it, every other cell the first one free.
    void assignBels() {
        std::map<std::pair<SliceSite, CellKind>, std::set<int>> taken;
        bel_.assign(view_.cells.size(), -1);
        for (std::size_t cell = 0; cell < view_.cells.size(); ++cell) {
            const TimingCell& c = view_.cells[cell];
            if (c.kind == CellKind::kCarryMux && carryBitOf(view_, static_cast<int>(cell)) == 1) {
                bel_[cell] = 1;
                taken[{c.site, c.kind}].insert(1);
            }
        }
        for (std::size_t cell = 0; cell < view_.cells.size(); ++cell) {
            const TimingCell& c = view_.cells[cell];
            auto& used = taken[{c.site, c.kind}];
            for (int index = 0; bel_[cell] < 0; ++index) {
                if (used.insert(index).second) {
                    bel_[cell] = index;
                }
            }
        }
    }

    // The net of a source, numbered from 2 as Yosys numbers bits; -1 for a constant or
    // nothing.
    int netOf(const TimingSource& source) {
        std::string name;
        switch (source.kind) {
            case TimingSource::Kind::kCell: {
                const TimingCell& c = view_.cells[source.index];
                name = c.name + "." + std::string(device::primitiveCell(c.kind).output);
                break;
            }
            case TimingSource::Kind::kInput:
                name = "x(" + std::to_string(source.index) + ")";
                break;
            case TimingSource::Kind::kClock:
                name = "clk";
                break;
            default:
                return -1;
        }
        auto [found, added] = nets_.emplace(name, static_cast<int>(nets_.size()) + 2);
        return found->second;
    }

    int clockNet() { return netOf({TimingSource::Kind::kClock, -1}); }

    void clockInput(JsonCell& cell) {
        if (view_.pipelined) {
            cell.inputs.push_back({"C", clockNet()});
        }
    }

    void addCell(int cell) {
        const TimingCell& c = view_.cells[cell];
        const device::PrimitiveCell& primitive = device::primitiveCell(c.kind);
        JsonCell json{c.name,
                      typeOf(c.kind),
                      device::placeText(c.site) + "." + std::string(primitive.name) + "_" +
                          std::to_string(bel_[cell]),
                      {},
                      {}};
        for (std::size_t pin = 0; pin < c.inputs.size(); ++pin) {
            if (const int net = netOf(c.inputs[pin]); net >= 0) {
                json.inputs.push_back({std::string(primitive.inputs[pin]), net});
            }
        }
        json.outputs.push_back(
            {std::string(primitive.output), netOf({TimingSource::Kind::kCell, cell})});
        cells_.push_back(std::move(json));
    }

    std::string text(const std::string& top) const {
        std::string out = "{\n  \"creator\": \"edncheck\",\n  \"modules\": {\n    " + quoted(top) +
                          ": {\n      \"attributes\": {\"top\": "
                          "\"00000000000000000000000000000001\"},\n"
                          "      \"ports\": {},\n      \"cells\": {";
        const char* separator = "\n";
        for (const JsonCell& cell : cells_) {
            std::string directions;
            std::string connections;
            for (const auto& pins : {std::pair{&cell.inputs, "input"}, {&cell.outputs, "output"}}) {
                for (const auto& [pin, net] : *pins.first) {
                    directions += (directions.empty() ? "" : ", ") + quoted(pin) + ": \"" +
                                  pins.second + "\"";
                    connections += (connections.empty() ? "" : ", ") + quoted(pin) + ": [" +
                                   std::to_string(net) + "]";
                }
            }
            out += separator;
            out += "        " +
                   cellText(cell.name, cell.type, {{"BEL", cell.bel}}, directions, connections);
            separator = ",\n";
        }
        out += separator;
        out += "        " + nextpnrDelaysCell();
        out += "\n      },\n      \"netnames\": {";
        separator = "\n";
        for (const auto& [name, bit] : nets_) {
            out += separator;
            out += "        " + quoted(name) + ": {\"bits\": [" + std::to_string(bit) + "]}";
            separator = ",\n";
        }
        return out + "\n      }\n    }\n  }\n}\n";
    }

    const TimingView& view_;
    std::vector<int> bel_;  // per cell: 0 or 1 within its kind in its slice
    std::vector<JsonCell> cells_;
    std::map<std::string, int> nets_;  // by name: its bit
};

}  // namespace

std::string nextpnrDelaysCell() {
    return cellText("$delays", "CV_DELAYS", deviceDelays(), "", "");
}

std::string nextpnrJson(const TimingView& view, const std::string& top) {
    return Exporter(view).run(top);
}

}  // namespace coefgen::edncheck
