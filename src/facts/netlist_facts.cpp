#include "facts/netlist_facts.h"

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
    }
    return json;
}

std::string jsonLine(const nlohmann::ordered_json& object) {
    return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace coefgen::facts
