#include "placement.h"

#include <algorithm>
#include <cctype>
#include <numeric>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>

namespace coefgen::templategen {

namespace {

// The number in "(20 slices)", in any letter case.
int sliceFigure(std::string_view row) {
    std::string lower(row);
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    std::size_t end = lower.find(" slices)");
    if (end == std::string::npos) {
        return -1;
    }
    std::size_t start = lower.rfind('(', end);
    if (start == std::string::npos) {
        return -1;
    }
    std::string digits = lower.substr(start + 1, end - start - 1);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), ::isdigit)) {
        return -1;
    }
    return std::stoi(digits);
}

struct ColumnSlots {
    std::vector<Site> slots;  // from the top: slice 0, slice 1, then the next row
    std::size_t used = 0;     // slots from the top already taken by chains
    std::size_t free() const { return slots.size() - used; }
};

void assignSite(Design& design, const SliceGroup& group, const Site& site) {
    for (int index : group) {
        design.instances.at(index).site = site;
    }
}

}  // namespace

// edncheck reads the pictures with a parser of its own; the two stay apart on purpose, so
// that a mistake here shows up as a failed check instead of being shared by the checker.
Floorplan readFloorplan(const std::vector<std::string_view>& pictureRows, int columns) {
    Floorplan floorplan;
    floorplan.markedRows.resize(columns);
    for (std::size_t row = 0; row < pictureRows.size(); ++row) {
        std::string_view text = pictureRows[row];
        for (int column = 1; column <= columns; ++column) {
            // Column j's mark stands at 1-based position 6 + 2j.
            std::size_t position = 5 + 2 * column;
            if (position < text.size() && text[position] == '*') {
                floorplan.markedRows[column - 1].push_back(static_cast<int>(row) + 1);
            }
        }
        int figure = sliceFigure(text);
        if (figure > 0) {
            floorplan.sliceBudget = figure;
        }
    }
    if (floorplan.sliceBudget == 0) {
        throw std::runtime_error("the picture names no slice figure");
    }
    return floorplan;
}

void placeGroups(Design& design, const PlacementGroups& groups, const Floorplan& floorplan) {
    std::vector<ColumnSlots> columns(floorplan.markedRows.size());
    for (std::size_t column = 0; column < columns.size(); ++column) {
        for (int row : floorplan.markedRows[column]) {
            for (int slice = 0; slice < 2; ++slice) {
                columns[column].slots.push_back({row, static_cast<int>(column) + 1, slice});
            }
        }
    }
    std::set<std::pair<int, int>> occupiedClbs;
    std::size_t usedSlices = 0;

    // Longest chains first, each into the column with the most room (the leftmost of equals).
    std::vector<std::size_t> chainOrder(groups.chains.size());
    std::iota(chainOrder.begin(), chainOrder.end(), 0);
    std::stable_sort(chainOrder.begin(), chainOrder.end(), [&](std::size_t a, std::size_t b) {
        return groups.chains[a].size() > groups.chains[b].size();
    });
    for (std::size_t chainIndex : chainOrder) {
        const auto& chain = groups.chains[chainIndex];
        auto roomiest = std::max_element(
            columns.begin(), columns.end(),
            [](const ColumnSlots& a, const ColumnSlots& b) { return a.free() < b.free(); });
        if (roomiest == columns.end() || roomiest->free() < chain.size()) {
            throw std::runtime_error("a carry chain is longer than any column's free slices");
        }
        for (const SliceGroup& group : chain) {
            const Site& site = roomiest->slots[roomiest->used++];
            assignSite(design, group, site);
            occupiedClbs.insert({site.row, site.column});
            ++usedSlices;
        }
    }

    // Every CLB that no chain reached needs a loose slice; the rest fill columns from the left.
    std::vector<std::size_t> required(columns.size());
    std::size_t totalRequired = 0;
    for (std::size_t column = 0; column < columns.size(); ++column) {
        std::set<int> emptyRows;
        for (std::size_t slot = columns[column].used; slot < columns[column].slots.size(); ++slot) {
            const Site& site = columns[column].slots[slot];
            if (!occupiedClbs.contains({site.row, site.column})) {
                emptyRows.insert(site.row);
            }
        }
        required[column] = emptyRows.size();
        totalRequired += emptyRows.size();
    }
    if (groups.loose.size() < totalRequired) {
        throw std::runtime_error("too few slices to occupy every marked CLB");
    }
    std::size_t spare = groups.loose.size() - totalRequired;
    std::size_t nextLoose = 0;
    for (std::size_t column = 0; column < columns.size(); ++column) {
        ColumnSlots& slots = columns[column];
        std::size_t extra = std::min(spare, slots.free() - required[column]);
        spare -= extra;
        for (std::size_t slot = slots.used; slot < slots.slots.size(); ++slot) {
            const Site& site = slots.slots[slot];
            bool clbEmpty = !occupiedClbs.contains({site.row, site.column});
            if (!clbEmpty) {
                if (extra == 0) {
                    continue;
                }
                --extra;
            }
            assignSite(design, groups.loose.at(nextLoose++), site);
            occupiedClbs.insert({site.row, site.column});
            ++usedSlices;
        }
    }
    if (spare != 0 || nextLoose != groups.loose.size()) {
        throw std::runtime_error("more slices than the marked CLBs hold");
    }
    if (usedSlices > static_cast<std::size_t>(floorplan.sliceBudget)) {
        throw std::runtime_error("the design needs " + std::to_string(usedSlices) +
                                 " slices, the figure allows " +
                                 std::to_string(floorplan.sliceBudget));
    }
    for (const Instance& instance : design.instances) {
        if (corvana::primitiveCell(instance.cell).occupiesSite && !instance.site) {
            throw std::runtime_error("instance without a site: " + instance.name);
        }
    }
}

}  // namespace coefgen::templategen
