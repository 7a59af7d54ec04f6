#include "edncheck/floorplan.h"

#include <algorithm>
#include <map>
#include <sstream>
#include <vector>

#include "device/site.h"
#include "edncheck/carry_rules.h"
#include "edncheck/spans.h"

namespace coefgen::edncheck {

namespace {

// Layout in SVG user units: a CLB holds its two slices side by side, slice 0 on the left.
constexpr int kMarginLeft = 44;
constexpr int kMarginTop = 64;
constexpr int kLineHeight = 11;
constexpr int kSliceWidth = 124;
constexpr int kSliceHeight = 12 + 8 * kLineHeight;  // room for the eight cells of a slice
constexpr int kClbPadding = 5;
constexpr int kClbWidth = 3 * kClbPadding + 2 * kSliceWidth;
constexpr int kClbHeight = 2 * kClbPadding + kSliceHeight;
constexpr int kClbGap = 18;
constexpr int kArrowInset = 6;  // the chain arrow runs down the slice's left edge
constexpr int kTextInset = 14;

std::string escaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

int clbX(int column) {
    return kMarginLeft + (column - 1) * (kClbWidth + kClbGap);
}

int clbY(int row) {
    return kMarginTop + (row - 1) * (kClbHeight + kClbGap);
}

int sliceX(const SliceSite& site) {
    return clbX(site.column) + kClbPadding + site.slice * (kSliceWidth + kClbPadding);
}

int sliceY(const SliceSite& site) {
    return clbY(site.row) + kClbPadding;
}

std::string shortKind(CellKind kind) {
    switch (kind) {
        case CellKind::kLut4:
            return "LUT";
        case CellKind::kCarryMux:
            return "MUX";
        case CellKind::kCarryXor:
            return "XOR";
        case CellKind::kDff:
            return "DFF";
        case CellKind::kGnd:
        case CellKind::kVcc:
            break;
    }
    return "";
}

// The order in which a slice lists its cells.
int listOrder(CellKind kind) {
    switch (kind) {
        case CellKind::kLut4:
            return 0;
        case CellKind::kCarryMux:
            return 1;
        case CellKind::kCarryXor:
            return 2;
        default:
            return 3;
    }
}

}  // namespace

std::string floorplanSvg(const Netlist& netlist, const std::set<ClbSite>& marks,
                         std::string_view title) {
    const Design& design = netlist.design;
    const auto& sites = netlist.sites;
    std::map<SliceSite, std::vector<int>> slices;
    int rows = 1;
    int columns = 1;
    for (std::size_t i = 0; i < design.instances.size(); ++i) {
        if (sites[i]) {
            slices[*sites[i]].push_back(static_cast<int>(i));
            rows = std::max(rows, sites[i]->row);
            columns = std::max(columns, sites[i]->column);
        }
    }
    for (const ClbSite& mark : marks) {
        rows = std::max(rows, mark.first);
        columns = std::max(columns, mark.second);
    }
    const SpanReport spans = routeSpans(netlist);
    const auto chains = carryChains(netlist);
    const int width = clbX(columns + 1) - kClbGap + kMarginLeft / 2;
    const int height = clbY(rows + 1) - kClbGap + 24;

    std::ostringstream svg;
    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
        << "\" viewBox=\"0 0 " << width << " " << height
        << "\" font-family=\"DejaVu Sans Mono, monospace\">\n"
        << "<defs><marker id=\"head\" markerWidth=\"8\" markerHeight=\"8\" refX=\"4\" "
           "refY=\"7\" orient=\"auto-start-reverse\"><path d=\"M0,8 L4,0 L8,8 z\" "
           "fill=\"#c05000\"/></marker></defs>\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    svg << "<text x=\"" << kMarginLeft << "\" y=\"24\" font-size=\"16\" font-weight=\"bold\">"
        << escaped(title) << "</text>\n";
    svg << "<text x=\"" << kMarginLeft << "\" y=\"44\" font-size=\"12\">" << slices.size()
        << " slices, " << chains.size() << " carry chains (arrows, first bit at the tail); "
        << "spans: largest " << spans.largest << ", total " << spans.total
        << "; red: the longest routes, labelled with their span</text>\n";

    for (int column = 1; column <= columns; ++column) {
        svg << "<text x=\"" << clbX(column) + kClbWidth / 2 << "\" y=\"" << kMarginTop - 6
            << "\" font-size=\"12\" text-anchor=\"middle\">C" << column << "</text>\n";
    }
    for (int row = 1; row <= rows; ++row) {
        svg << "<text x=\"" << kMarginLeft - 8 << "\" y=\"" << clbY(row) + kClbHeight / 2
            << "\" font-size=\"12\" text-anchor=\"end\">R" << row << "</text>\n";
        for (int column = 1; column <= columns; ++column) {
            const bool marked = marks.count({row, column}) != 0;
            svg << "<rect class=\"clb\" x=\"" << clbX(column) << "\" y=\"" << clbY(row)
                << "\" width=\"" << kClbWidth << "\" height=\"" << kClbHeight << "\" fill=\""
                << (marked ? "#f4f4f4" : "none") << "\" stroke=\"#909090\""
                << (marked ? "" : " stroke-dasharray=\"4 3\"") << "/>\n";
        }
    }

    for (auto& [site, cells] : slices) {
        std::stable_sort(cells.begin(), cells.end(), [&](int a, int b) {
            return listOrder(*design.instances[a].kind) < listOrder(*design.instances[b].kind);
        });
        bool carry = false;
        bool logic = false;
        for (int cell : cells) {
            const CellKind kind = *design.instances[cell].kind;
            carry = carry || kind == CellKind::kCarryMux || kind == CellKind::kCarryXor;
            logic = logic || kind == CellKind::kLut4;
        }
        const bool outside = !marks.empty() && marks.count(clbOf(site)) == 0;
        svg << "<g><title>" << device::placeText(site) << "</title><rect class=\"slice\" x=\""
            << sliceX(site) << "\" y=\"" << sliceY(site) << "\" width=\"" << kSliceWidth
            << "\" height=\"" << kSliceHeight << "\" rx=\"3\" fill=\""
            << (carry   ? "#fde3c8"
                : logic ? "#d8e8f8"
                        : "#dcefd8")
            << "\" stroke=\"" << (outside ? "#e00000" : "#505050") << "\"/>\n";
        int line = 0;
        for (int cell : cells) {
            svg << "<text x=\"" << sliceX(site) + kTextInset << "\" y=\""
                << sliceY(site) + 12 + line++ * kLineHeight << "\" font-size=\"9\">"
                << shortKind(*design.instances[cell].kind) << " "
                << escaped(design.instances[cell].name) << "</text>\n";
        }
        svg << "</g>\n";
    }

    for (const auto& chain : chains) {
        std::vector<SliceSite> path;
        for (int mux : chain) {
            if (sites[mux] && (path.empty() || path.back() != *sites[mux])) {
                path.push_back(*sites[mux]);
            }
        }
        if (path.empty()) {
            continue;
        }
        svg << "<polyline class=\"chain\" fill=\"none\" stroke=\"#c05000\" stroke-width=\"3\" "
               "marker-end=\"url(#head)\" points=\"";
        // From the bottom of the first bit's slice through the middle of every other one
        // to the top of the last.
        for (std::size_t k = 0; k < path.size(); ++k) {
            const int x = sliceX(path[k]) + kArrowInset;
            const int y =
                k == 0 ? sliceY(path[k]) + kSliceHeight - 4 : sliceY(path[k]) + kSliceHeight / 2;
            svg << (k == 0 ? "" : " ") << x << "," << y;
        }
        svg << " " << sliceX(path.back()) + kArrowInset << "," << sliceY(path.back()) + 8;
        svg << "\"><title>carry chain from " << escaped(design.instances[chain.front()].name)
            << "</title></polyline>\n";
    }

    int drawn = 0;
    for (const NetSpan& net : spans.nets) {
        if (drawn == kDrawnRoutes || net.span == 0) {
            break;
        }
        ++drawn;
        const SliceSite& from = *sites[net.driver];
        const SliceSite& to = *sites[net.farthestLoad];
        const int x1 = sliceX(from) + kSliceWidth / 2;
        const int y1 = sliceY(from) + kSliceHeight / 2;
        const int x2 = sliceX(to) + kSliceWidth / 2;
        const int y2 = sliceY(to) + kSliceHeight / 2;
        svg << "<g class=\"route\"><title>net " << escaped(design.nets[net.net].name) << ": "
            << escaped(design.instances[net.driver].name) << " to "
            << escaped(design.instances[net.farthestLoad].name) << ", span " << net.span
            << "</title><line x1=\"" << x1 << "\" y1=\"" << y1 << "\" x2=\"" << x2 << "\" y2=\""
            << y2 << "\" stroke=\"#e00000\" stroke-width=\"2\" stroke-opacity=\"0.7\"/>"
            << "<circle cx=\"" << x1 << "\" cy=\"" << y1 << "\" r=\"3\" fill=\"#e00000\"/>"
            << "<rect x=\"" << (x1 + x2) / 2 - 11 << "\" y=\"" << (y1 + y2) / 2 - 9
            << "\" width=\"22\" height=\"14\" rx=\"3\" fill=\"white\" stroke=\"#e00000\"/>"
            << "<text x=\"" << (x1 + x2) / 2 << "\" y=\"" << (y1 + y2) / 2 + 2
            << "\" font-size=\"10\" text-anchor=\"middle\" fill=\"#e00000\">" << net.span
            << "</text></g>\n";
    }
    svg << "</svg>\n";
    return svg.str();
}

}  // namespace coefgen::edncheck
