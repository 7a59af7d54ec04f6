#include "deepest_path.h"

#include <array>
#include <optional>

#include "spans.h"

namespace coefgen::edncheck {

namespace {

using Depth = std::array<int, 3>;  // LUT levels, carry bits, span: compared in that order

struct Reach {
    Depth depth{};
    int viaInstance = -1;  // the cell whose output this is, -1 at a start
    std::string start;     // where the path began
};

class PathFinder {
  public:
    PathFinder(const Design& design, const CheckResult& checked)
        : design_(design),
          checked_(checked),
          nets_(design.nets.size()),
          drivers_(netDrivers(design, checked)) {}

    std::optional<DeepestPath> run() {
        seedStarts();
        std::vector<int> chosenNet(design_.instances.size(), -1);
        for (int i : checked_.evaluationOrder) {
            const Instance& instance = design_.instances[i];
            const auto& pins = checked_.pinNet[i];
            std::optional<Depth> best;
            for (std::size_t pin = 0; pin + 1 < pins.size(); ++pin) {
                auto arriving = arrival(i, static_cast<int>(pin));
                if (arriving && (!best || *arriving > *best)) {
                    best = arriving;
                    chosenNet[i] = pins[pin];
                }
            }
            if (instance.kind == CellKind::kDff) {
                considerEnd(best, chosenNet[i], instance.name);
                continue;
            }
            if (!best || pins.back() < 0) {
                continue;
            }
            Depth out = *best;
            out[0] += instance.kind == CellKind::kLut4 ? 1 : 0;
            out[1] += instance.kind == CellKind::kCarryMux ? 1 : 0;
            nets_[pins.back()] = Reach{out, i, nets_[chosenNet[i]]->start};
        }
        const auto y = design_.portIndex("y");
        if (y) {
            const auto& bits = checked_.portNet[*y];
            for (std::size_t bit = 0; bit < bits.size(); ++bit) {
                if (bits[bit] >= 0 && nets_[bits[bit]]) {
                    considerEnd(nets_[bits[bit]]->depth, bits[bit],
                                "y(" + std::to_string(bit) + ")");
                }
            }
        }
        if (!deepest_) {
            return std::nullopt;
        }
        for (int net = endNet_; net >= 0 && nets_[net] && nets_[net]->viaInstance >= 0;
             net = chosenNet[nets_[net]->viaInstance]) {
            deepest_->instances.insert(deepest_->instances.begin(), nets_[net]->viaInstance);
        }
        return deepest_;
    }

  private:
    void seedStarts() {
        const auto x = design_.portIndex("x");
        if (x) {
            const auto& bits = checked_.portNet[*x];
            for (std::size_t bit = 0; bit < bits.size(); ++bit) {
                if (bits[bit] >= 0) {
                    nets_[bits[bit]] = Reach{{}, -1, "x(" + std::to_string(bit) + ")"};
                }
            }
        }
        for (std::size_t net = 0; net < drivers_.size(); ++net) {
            if (drivers_[net] >= 0 && design_.instances[drivers_[net]].kind == CellKind::kDff) {
                nets_[net] = Reach{{}, -1, design_.instances[drivers_[net]].name};
            }
        }
    }

    // The depth with which a path arrives at the pin, its route to it counted.
    std::optional<Depth> arrival(int instance, int pin) const {
        const int net = checked_.pinNet[instance][pin];
        if (net < 0 || !nets_[net]) {
            return std::nullopt;
        }
        Depth depth = nets_[net]->depth;
        const int from = drivers_[net];
        const auto& kind = design_.instances[instance].kind;
        if (from >= 0 && isGeneralInput(*kind, pin) && checked_.sites[from] &&
            checked_.sites[instance]) {
            depth[2] += clbDistance(*checked_.sites[from], *checked_.sites[instance]);
        }
        return depth;
    }

    void considerEnd(const std::optional<Depth>& depth, int net, const std::string& end) {
        if (!depth || net < 0 || nets_[net]->viaInstance < 0) {
            return;  // a wire from a start straight to an end passes no cell
        }
        if (!deepest_ || *depth > Depth{deepest_->lutLevels, deepest_->carryBits, deepest_->span}) {
            deepest_ =
                DeepestPath{(*depth)[0], (*depth)[1], (*depth)[2], nets_[net]->start, end, {}};
            endNet_ = net;
        }
    }

    const Design& design_;
    const CheckResult& checked_;
    std::vector<std::optional<Reach>> nets_;
    std::vector<int> drivers_;  // per net: the instance whose output it is, or -1
    std::optional<DeepestPath> deepest_;
    int endNet_ = -1;
};

std::string counted(int count, const std::string& noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

}  // namespace

std::optional<DeepestPath> deepestPath(const Design& design, const CheckResult& checked) {
    return PathFinder(design, checked).run();
}

std::string describe(const DeepestPath& path) {
    return counted(path.lutLevels, "LUT level") + ", " + counted(path.carryBits, "carry bit") +
           ", span " + std::to_string(path.span) + " (" + path.from + " to " + path.to + ")";
}

}  // namespace coefgen::edncheck
