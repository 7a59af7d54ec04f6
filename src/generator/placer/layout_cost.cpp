#include "generator/placer/layout_cost.h"

#include <algorithm>
#include <stdexcept>

namespace coefgen::generator {

long long routeCost(long long weightedSpans, int largestSpan, const PlacerSettings& settings) {
    return weightedSpans + static_cast<long long>(settings.largestSpanWeight) * largestSpan;
}

int timingExcess(const TimedRoute& route, const device::SliceSite& driver,
                 const device::SliceSite& load, const PathTiming& timing, const SliceGrid& grid,
                 const PlacerSettings& settings) {
    const int path = route.before + timing.wireDelay(route, driver, load) + route.after;
    return std::max(0, path - (grid.promisedTime() - settings.timingMargin));
}

long long timingCost(long long excess, const PlacerSettings& settings) {
    return settings.timingWeight * excess / kTimingStep;
}

int netWeight(const UnitNet& net, const PlacerSettings& settings) {
    return net.feedsAdderOperand ? settings.operandNetWeight : 1;
}

LayoutCost::LayoutCost(const SliceGrid& grid, const PlacementUnits& units,
                       const PlacerSettings& settings, PathTiming* timing)
    : grid_(grid),
      units_(units),
      settings_(settings),
      owners_(grid),
      timing_(grid.promisedTime() > 0 && settings.timingWeight > 0 ? timing : nullptr) {
    for (const UnitNet& net : units.nets) {
        netWeight_.push_back(netWeight(net, settings));
    }
}

void LayoutCost::reset(const std::vector<ChainPlace>& chainPlaces,
                       const std::vector<int>& unitSlots) {
    moveOpen_ = false;
    unitSlot_ = unitSlots;
    chainPlace_ = chainPlaces;
    owners_ = ChainOwners(grid_);
    for (std::size_t chain = 0; chain < units_.chains.size(); ++chain) {
        const ChainPlace& place = chainPlace_[chain];
        owners_.assign(static_cast<int>(chain), place, units_.chainSlices(static_cast<int>(chain)));
        const auto& bits = units_.chains[chain];
        for (std::size_t bit = 0; bit < bits.size(); ++bit) {
            unitSlot_[bits[bit]] = grid_.chainBitSlot(place, static_cast<int>(bit));
        }
    }
    slotUnit_.assign(grid_.slotCount(), -1);
    siteUnits_.assign(grid_.siteCount(), 0);
    clbUnits_.assign(grid_.clbCount(), 0);
    usedSlices_ = 0;
    emptyClbs_ = grid_.clbCount();
    for (std::size_t unit = 0; unit < unitSlot_.size(); ++unit) {
        occupy(static_cast<int>(unit), unitSlot_[unit]);
    }
    netSpan_.assign(units_.nets.size(), 0);
    spanCount_.assign(static_cast<std::size_t>(grid_.rows() + grid_.columns() + 1), 0);
    weightedSpans_ = 0;
    for (int net : units_.routedNets) {
        netSpan_[net] = spanOf(net);
        weightedSpans_ += static_cast<long long>(netWeight_[net]) * netSpan_[net];
        ++spanCount_[netSpan_[net]];
    }
    countExcess();
}

std::vector<device::SliceSite> LayoutCost::unitSites() const {
    std::vector<device::SliceSite> sites;
    for (int slot : unitSlot_) {
        sites.push_back(grid_.site(siteOfSlot(slot)));
    }
    return sites;
}

int LayoutCost::measureTiming() {
    moveOpen_ = false;
    const int longest = timing_ == nullptr ? 0 : timing_->measure(unitSites());
    countExcess();
    return longest;
}

void LayoutCost::countExcess() {
    excessTotal_ = 0;
    routeExcess_.clear();
    if (timing_ == nullptr) {
        return;
    }
    for (std::size_t route = 0; route < timing_->routes().size(); ++route) {
        routeExcess_.push_back(excessOf(static_cast<int>(route)));
        excessTotal_ += routeExcess_.back();
    }
}

long long LayoutCost::recountedTimingExcess() const {
    long long total = 0;
    for (std::size_t route = 0; timing_ != nullptr && route < timing_->routes().size(); ++route) {
        total += excessOf(static_cast<int>(route));
    }
    return total;
}

int LayoutCost::excessOf(int route) const {
    const TimedRoute& timed = timing_->routes()[route];
    const int driver = timed.driver < 0 ? timed.load : timed.driver;
    const int load = timed.load < 0 ? timed.driver : timed.load;
    return generator::timingExcess(timed, grid_.site(siteOfSlot(unitSlot_[driver])),
                                   grid_.site(siteOfSlot(unitSlot_[load])), *timing_, grid_,
                                   settings_);
}

void LayoutCost::setExcess(int route, int excess) {
    excessTotal_ += excess - routeExcess_[route];
    routeExcess_[route] = excess;
}

bool LayoutCost::chainFits(int chain, const ChainPlace& place) const {
    return owners_.fits(chain, place, units_.chainSlices(chain));
}

long long LayoutCost::routeCost() const {
    return generator::routeCost(weightedSpans_, largestSpan(), settings_) +
           timingCost(excessTotal_, settings_);
}

int LayoutCost::brokenRules() const {
    return (grid_.everyClbOccupied() ? emptyClbs_ : 0) +
           std::max(0, usedSlices_ - grid_.sliceBudget());
}

void LayoutCost::swapSlots(int slot, int other) {
    beginMove();
    std::vector<UnitMove> moves;
    if (slotUnit_[slot] >= 0) {
        moves.push_back({slotUnit_[slot], other});
    }
    if (slotUnit_[other] >= 0) {
        moves.push_back({slotUnit_[other], slot});
    }
    apply(moves);
}

void LayoutCost::swapSites(int site, int other) {
    beginMove();
    std::vector<UnitMove> moves;
    for (int half = 0; half < kSlotsPerSite; ++half) {
        const int here = slotOf(site, half);
        const int there = slotOf(other, half);
        if (slotUnit_[here] >= 0) {
            moves.push_back({slotUnit_[here], there});
        }
        if (slotUnit_[there] >= 0) {
            moves.push_back({slotUnit_[there], here});
        }
    }
    apply(moves);
}

void LayoutCost::moveChain(int chain, const ChainPlace& place) {
    beginMove();
    const ChainPlace current = chainPlace_[chain];
    const int slices = units_.chainSlices(chain);
    std::vector<int> newSites;
    std::vector<int> oldSites;
    for (int up = 0; up < slices; ++up) {
        newSites.push_back(grid_.siteAbove(place, up));
        oldSites.push_back(grid_.siteAbove(current, up));
    }
    std::vector<int> entered;
    std::vector<int> left;
    for (int site : newSites) {
        if (std::find(oldSites.begin(), oldSites.end(), site) == oldSites.end()) {
            entered.push_back(site);
        }
    }
    for (int site : oldSites) {
        if (std::find(newSites.begin(), newSites.end(), site) == newSites.end()) {
            left.push_back(site);
        }
    }
    std::vector<UnitMove> moves;
    for (std::size_t k = 0; k < entered.size(); ++k) {
        for (int half = 0; half < kSlotsPerSite; ++half) {
            const int unit = slotUnit_[slotOf(entered[k], half)];
            if (unit >= 0) {
                moves.push_back({unit, slotOf(left[k], half)});
            }
        }
    }
    const auto& bits = units_.chains[chain];
    for (std::size_t bit = 0; bit < bits.size(); ++bit) {
        moves.push_back({bits[bit], grid_.chainBitSlot(place, static_cast<int>(bit))});
    }
    movedChain_ = chain;
    chainBefore_ = current;
    owners_.assign(-1, current, slices);
    owners_.assign(chain, place, slices);
    chainPlace_[chain] = place;
    apply(moves);
}

void LayoutCost::commit() {
    moveOpen_ = false;
}

void LayoutCost::revert() {
    for (const UnitMove& move : movedFrom_) {
        vacate(move.unit);
    }
    for (const UnitMove& move : movedFrom_) {
        occupy(move.unit, move.slot);
    }
    for (const auto& [net, span] : spansBefore_) {
        setSpan(net, span);
    }
    for (const auto& [route, excess] : excessBefore_) {
        setExcess(route, excess);
    }
    if (movedChain_ >= 0) {
        const int slices = units_.chainSlices(movedChain_);
        owners_.assign(-1, chainPlace_[movedChain_], slices);
        owners_.assign(movedChain_, chainBefore_, slices);
        chainPlace_[movedChain_] = chainBefore_;
    }
    moveOpen_ = false;
}

void LayoutCost::beginMove() {
    if (moveOpen_) {
        throw std::logic_error("a layout move began before the last one was committed or reverted");
    }
    moveOpen_ = true;
    movedFrom_.clear();
    spansBefore_.clear();
    excessBefore_.clear();
    movedChain_ = -1;
}

void LayoutCost::apply(const std::vector<UnitMove>& moves) {
    for (const UnitMove& move : moves) {
        movedFrom_.push_back({move.unit, unitSlot_[move.unit]});
        vacate(move.unit);
    }
    for (const UnitMove& move : moves) {
        occupy(move.unit, move.slot);
    }
    // Each net or route of the moved units once.
    auto touch = [&](auto listOf) {
        touched_.clear();
        for (const UnitMove& move : moves) {
            const std::vector<int>& list = listOf(move.unit);
            touched_.insert(touched_.end(), list.begin(), list.end());
        }
        std::sort(touched_.begin(), touched_.end());
        touched_.erase(std::unique(touched_.begin(), touched_.end()), touched_.end());
    };
    touch([&](int unit) -> const std::vector<int>& { return units_.netsOfUnit[unit]; });
    for (int net : touched_) {
        spansBefore_.push_back({net, netSpan_[net]});
        setSpan(net, spanOf(net));
    }
    if (timing_ == nullptr) {
        return;
    }
    touch([&](int unit) -> const std::vector<int>& { return timing_->routesOf(unit); });
    for (int route : touched_) {
        excessBefore_.push_back({route, routeExcess_[route]});
        setExcess(route, excessOf(route));
    }
}

void LayoutCost::occupy(int unit, int slot) {
    unitSlot_[unit] = slot;
    slotUnit_[slot] = unit;
    const int site = siteOfSlot(slot);
    if (siteUnits_[site]++ == 0) {
        ++usedSlices_;
    }
    if (clbUnits_[grid_.clbOf(site)]++ == 0) {
        --emptyClbs_;
    }
}

void LayoutCost::vacate(int unit) {
    const int slot = unitSlot_[unit];
    slotUnit_[slot] = -1;
    const int site = siteOfSlot(slot);
    if (--siteUnits_[site] == 0) {
        --usedSlices_;
    }
    if (--clbUnits_[grid_.clbOf(site)] == 0) {
        ++emptyClbs_;
    }
}

void LayoutCost::setSpan(int net, int span) {
    weightedSpans_ += static_cast<long long>(netWeight_[net]) * (span - netSpan_[net]);
    --spanCount_[netSpan_[net]];
    ++spanCount_[span];
    netSpan_[net] = span;
}

// The placer's own span measure, kept up to date move by move; placedSpans measures the
// finished netlist by the same rule (device::clbDistance), and edncheck measures it again
// with code of its own.
int LayoutCost::spanOf(int net) const {
    const UnitNet& routed = units_.nets[net];
    const device::SliceSite& from = grid_.site(siteOfSlot(unitSlot_[routed.driver]));
    int span = 0;
    for (int load : routed.loads) {
        span = std::max(span, device::clbDistance(from, grid_.site(siteOfSlot(unitSlot_[load]))));
    }
    return span;
}

int LayoutCost::largestSpan() const {
    for (int span = static_cast<int>(spanCount_.size()) - 1; span > 0; --span) {
        if (spanCount_[span] > 0) {
            return span;
        }
    }
    return 0;
}

}  // namespace coefgen::generator
