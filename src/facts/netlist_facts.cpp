#include "facts/netlist_facts.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <utility>

namespace coefgen::facts {

namespace {

// The value, or null.
template <typename Value>
nlohmann::ordered_json orNull(const std::optional<Value>& value) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

std::optional<int> widthOf(const std::vector<PortFacts>& ports, std::string_view name) {
    for (const PortFacts& port : ports) {
        if (port.name == name) {
            return port.bits;
        }
    }
    return std::nullopt;
}

// The speed text's figure in ns, as a period for a clock ("165MHz": the period it allows,
// rounded up to the picosecond, 6.061) or as a delay ("13.5ns"); null for the other kind
// and for a text that is neither.
std::pair<nlohmann::ordered_json, nlohmann::ordered_json> speedInNanoseconds(
    std::string_view speed) {
    double figure = 0;
    const auto [end, error] = std::from_chars(speed.data(), speed.data() + speed.size(), figure);
    const std::string_view unit(end, speed.data() + speed.size());
    if (error != std::errc() || !std::isfinite(figure) || figure < 0) {
        return {nullptr, nullptr};
    }
    if (unit == "MHz" && figure > 0) {
        return {std::ceil(1e6 / figure) / 1000, nullptr};
    }
    if (unit == "ns") {
        return {nullptr, figure};
    }
    return {nullptr, nullptr};
}

}  // namespace

nlohmann::ordered_json factsJson(const NetlistFacts& facts) {
    nlohmann::ordered_json json;
    json["file"] = facts.file;
    json["design"] = orNull(facts.design);
    json["template"] = orNull(facts.templateName);
    json["template_file"] = orNull(facts.templateFile);
    json["size"] = orNull(facts.operandSize);
    json["style"] = facts.pipelined
                        ? nlohmann::ordered_json(*facts.pipelined ? "pipelined" : "combinatorial")
                        : nlohmann::ordered_json(nullptr);
    json["coefficient"] = orNull(facts.coefficient);
    json["input"] = facts.signedInput
                        ? nlohmann::ordered_json(*facts.signedInput ? "signed" : "unsigned")
                        : nlohmann::ordered_json(nullptr);
    json["x_bits"] = orNull(widthOf(facts.ports, "x"));
    json["y_bits"] = orNull(widthOf(facts.ports, "y"));
    json["stages"] = orNull(facts.stages);
    json["ports"] = nlohmann::ordered_json::array();
    for (const PortFacts& port : facts.ports) {
        json["ports"].push_back(
            {{"name", port.name}, {"direction", port.direction}, {"bits", port.bits}});
    }
    json["cells"] = nullptr;
    if (facts.cells) {
        json["cells"] = nlohmann::ordered_json::object();
        for (const device::PrimitiveCell& cell : device::kPrimitiveCells) {
            json["cells"][std::string(cell.name)] = (*facts.cells)[static_cast<int>(cell.kind)];
        }
    }
    json["slices"] = orNull(facts.slices);
    json["clbs"] = orNull(facts.clbs);
    json["report"] = nullptr;
    if (facts.report) {
        json["report"] = {{"clbs", facts.report->clbs},
                          {"slices", facts.report->slices},
                          {"speed", facts.report->speed}};
        auto [period, delay] = speedInNanoseconds(facts.report->speed);
        json["report"]["period_ns"] = std::move(period);
        json["report"]["delay_ns"] = std::move(delay);
    }
    return json;
}

std::string jsonLine(const nlohmann::ordered_json& object) {
    return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace coefgen::facts
