#include "edncheck/floorplan.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include "device/site.h"
#include "edncheck/carry_rules.h"
#include "edncheck/spans.h"
#include "edncheck/timing.h"
#include "edncheck/wording.h"
#include "options/counted.h"
#include "options/option_parser.h"

namespace coefgen::edncheck {

namespace {

// Layout in SVG user units. A CLB holds its two slices side by side, slice 0 on the left.
// A slice lists its cells between the carry arrow on its left and a column on its right
// where routes and the critical path meet the cells' lines; its index stands at the top
// of that column.
constexpr int kMarginLeft = 52;
constexpr int kMarginBottom = 24;
constexpr int kLineHeight = 11;
constexpr int kFirstBaseline = 18;
constexpr int kSliceWidth = 124;
constexpr int kSliceLines = 8;  // the cells a slice holds; a crowded netlist gets more
constexpr int kClbPadding = 5;
constexpr int kClbWidth = 3 * kClbPadding + 2 * kSliceWidth;
constexpr int kClbGap = 18;
constexpr int kArrowInset = 6;
constexpr int kMostSamples = 1024;  // places a label is tried at along one line
constexpr int kTextInset = 14;
constexpr int kPinInset = 9;
constexpr int kNameWidth = kSliceWidth - kTextInset - 2 * kPinInset;
constexpr int kNameSize = 9;
constexpr int kIndexSize = 8;
constexpr int kTitleBaseline = 24;
constexpr int kCaptionBaseline = 44;
constexpr int kCaptionSize = 12;
constexpr int kCaptionLine = 16;
constexpr int kTitleSize = 16;
constexpr int kLabelSize = 10;
constexpr int kLabelHeight = 14;
constexpr int kLabelPadding = 8;
constexpr int kMinimumCaptionWidth = 560;
// The drawing names DejaVu Sans Mono, whose every glyph advances 0.602 em: text widths
// are known without a font at hand.
constexpr double kAdvance = 0.602;

constexpr const char* kRouteColour = "#e00000";
constexpr const char* kCriticalColour = "#7a1fc0";
constexpr const char* kChainColour = "#c05000";

struct Point {
    int x = 0;
    int y = 0;
};

struct Box {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool overlaps(const Box& other) const {
        return x < other.x + other.width && other.x < x + width && y < other.y + other.height &&
               other.y < y + height;
    }
};

// XML text: the markup characters as entities, and the control characters, which XML
// does not take, as \xHH.
std::string escaped(std::string_view text) {
    std::string out;
    for (char c : options::printable(text)) {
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

// The width of a text in the drawing's font; UTF-8 continuation bytes take no room.
int textWidth(std::string_view text, int fontSize) {
    const auto glyphs = std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    });
    return static_cast<int>(std::ceil(static_cast<double>(glyphs) * fontSize * kAdvance));
}

// The words of `text` in lines no wider than `width`; a longer word stands alone.
std::vector<std::string> wrapped(const std::string& text, int width, int fontSize) {
    std::vector<std::string> lines;
    std::istringstream words(text);
    std::string word;
    while (words >> word) {
        if (!lines.empty() && textWidth(lines.back() + " " + word, fontSize) <= width) {
            lines.back() += " " + word;
        } else {
            lines.push_back(word);
        }
    }
    return lines;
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

// Where things stand: the CLB grid below a header of `top` units.
struct Grid {
    int rows = 1;
    int columns = 1;
    int lines = kSliceLines;  // of the fullest slice
    int top = 0;

    int sliceHeight() const { return kFirstBaseline + (lines - 1) * kLineHeight + 5; }
    int clbHeight() const { return 2 * kClbPadding + sliceHeight(); }

    int clbX(int column) const { return kMarginLeft + (column - 1) * (kClbWidth + kClbGap); }
    int clbY(int row) const { return top + (row - 1) * (clbHeight() + kClbGap); }
    int sliceX(const SliceSite& site) const {
        return clbX(site.column) + kClbPadding + site.slice * (kSliceWidth + kClbPadding);
    }
    int sliceY(const SliceSite& site) const { return clbY(site.row) + kClbPadding; }
    Box sliceBox(const SliceSite& site) const {
        return {sliceX(site), sliceY(site), kSliceWidth, sliceHeight()};
    }
    // The macro's edges, where x enters and y leaves: half a gap outside the grid.
    int leftEdge() const { return clbX(1) - kClbGap / 2; }
    int rightEdge() const { return clbX(columns) + kClbWidth + kClbGap / 2; }
    int bottom() const { return clbY(rows) + clbHeight(); }
};

class Floorplan {
  public:
    Floorplan(const Netlist& netlist, const std::set<ClbSite>& marks, std::string_view title)
        : netlist_(netlist),
          design_(netlist.design),
          marks_(marks),
          title_(title),
          line_(design_.instances.size(), 0),
          spans_(routeSpans(netlist)),
          chains_(carryChains(netlist)) {
        const auto& sites = netlist.sites;
        for (std::size_t i = 0; i < design_.instances.size(); ++i) {
            if (sites[i]) {
                slices_[*sites[i]].push_back(static_cast<int>(i));
                grid_.rows = std::max(grid_.rows, sites[i]->row);
                grid_.columns = std::max(grid_.columns, sites[i]->column);
                instanceNamed_[{*sites[i], design_.instances[i].name}] = static_cast<int>(i);
            }
        }
        for (const ClbSite& mark : marks) {
            grid_.rows = std::max(grid_.rows, mark.first);
            grid_.columns = std::max(grid_.columns, mark.second);
        }
        for (auto& [site, cells] : slices_) {
            std::stable_sort(cells.begin(), cells.end(), [&](int a, int b) {
                return listOrder(netlist_.kind(a)) < listOrder(netlist_.kind(b));
            });
            for (std::size_t k = 0; k < cells.size(); ++k) {
                line_[cells[k]] = static_cast<int>(k);
            }
            grid_.lines = std::max(grid_.lines, static_cast<int>(cells.size()));
        }
        // The ports stand beside the grid drawn, as wide as the picture or the netlist.
        view_ = timingView(netlist, grid_.columns);
        if (view_) {
            analysis_ = analyseTiming(*view_);
        }
    }

    std::string svg() {
        layOut();
        std::ostringstream svg;
        svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width_ << "\" height=\""
            << height_ << "\" viewBox=\"0 0 " << width_ << " " << height_
            << "\" font-family=\"DejaVu Sans Mono, monospace\">\n"
            // The head points along +x, the way orient="auto" turns it to the line's end.
            << "<defs><marker id=\"head\" markerUnits=\"userSpaceOnUse\" markerWidth=\"10\" "
               "markerHeight=\"8\" refX=\"10\" refY=\"4\" orient=\"auto\"><path d=\"M0,0 L10,4 "
               "L0,8 z\" fill=\""
            << kChainColour << "\"/></marker></defs>\n"
            << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
        drawHeader(svg);
        drawGrid(svg);
        drawSlices(svg);
        drawChains(svg);
        drawCriticalPath(svg);
        drawRoutes(svg);
        drawNames(svg);
        drawCriticalLabel(svg);
        svg << "</svg>\n";
        return svg.str();
    }

  private:
    const TimingPath* critical() const {
        return analysis_ && analysis_->critical ? &*analysis_->critical : nullptr;
    }

    bool outside(const SliceSite& site) const {
        return !marks_.empty() && marks_.count(clbOf(site)) == 0;
    }

    Point pin(int instance) const {
        const SliceSite& site = *netlist_.sites[instance];
        return {grid_.sliceX(site) + kSliceWidth - kPinInset,
                grid_.sliceY(site) + kFirstBaseline + line_[instance] * kLineHeight - 3};
    }

    // The instance of a cell of the timing view.
    int instanceOf(int cell) const {
        const TimingCell& c = view_->cells[cell];
        return instanceNamed_.at({c.site, c.name});
    }

    std::string criticalLabel() const {
        return critical() ? nanoseconds(critical()->to.arrival) : "";
    }

    std::string caption() const {
        std::string text = plural(slices_.size(), "slice") + ", " +
                           plural(chains_.size(), "carry chain") +
                           " (orange arrows, first bit at the tail); spans: largest " +
                           std::to_string(spans_.largest) + ", total " +
                           options::counted(spans_.total, "CLB") + "; ";
        const int drawn = drawnRoutes();
        text += drawn == 0   ? "no general route leaves its CLB"
                : drawn == 1 ? "red: the longest route, labelled with its span"
                             : "red: the " + std::to_string(drawn) +
                                   " longest routes, labelled with their spans";
        if (const TimingPath* path = critical()) {
            text += "; purple: the critical path under the device model, " + path->from + " to " +
                    path->to.name + ", " + (analysis_->pipelined ? "period " : "delay ") +
                    criticalLabel() +
                    " (x enters at the left edge of its row, y leaves at the right edge)";
        } else if (analysis_) {
            text += "; timing: no path is timed";
        } else {
            text += "; timing: not analysed, a cell has no readable PLACE";
        }
        // Every mark lies in the grid: some CLB is dashed where the grid holds more.
        const bool dashed = !marks_.empty() && static_cast<long long>(grid_.rows) * grid_.columns >
                                                   static_cast<long long>(marks_.size());
        if (dashed) {
            text += "; dashed: CLBs the report's picture does not mark";
        }
        if (std::any_of(slices_.begin(), slices_.end(),
                        [&](const auto& slice) { return outside(slice.first); })) {
            text += "; outlined in red: slices outside the marks";
        }
        return text;
    }

    int drawnRoutes() const {
        int drawn = 0;
        for (const NetSpan& net : spans_.nets) {
            if (drawn == kDrawnRoutes || net.span == 0) {
                break;
            }
            ++drawn;
        }
        return drawn;
    }

    // The canvas: the caption wrapped to the grid's width (or a readable minimum), the
    // grid below it, and room beyond the right edge for the label of a path that ends at y.
    void layOut() {
        const int gridWidth = grid_.rightEdge() - kMarginLeft;
        captionLines_ = wrapped(caption(), std::max(gridWidth, kMinimumCaptionWidth), kCaptionSize);
        int textRight = kMarginLeft + textWidth(title_, kTitleSize);
        for (const std::string& line : captionLines_) {
            textRight = std::max(textRight, kMarginLeft + textWidth(line, kCaptionSize));
        }
        grid_.top =
            kCaptionBaseline + kCaptionLine * static_cast<int>(captionLines_.size() - 1) + 30;
        int right = grid_.rightEdge() + kClbGap / 2;
        if (critical() && critical()->to.cell < 0) {
            right = std::max(right, grid_.rightEdge() + 6 + labelWidth(criticalLabel()) + 8);
        }
        width_ = std::max(right, textRight + 16);
        height_ = grid_.bottom() + kMarginBottom;
        for (const auto& slice : slices_) {
            sliceBoxes_.push_back(grid_.sliceBox(slice.first));
        }
    }

    static int labelWidth(const std::string& text) {
        return textWidth(text, kLabelSize) + kLabelPadding;
    }

    // A label's box centred on the first of the points where it stands off every slice box
    // and within the grid's surroundings, clear of earlier labels where it can be.
    std::optional<Box> labelBox(const std::vector<Point>& points, int width) const {
        const Box area{grid_.leftEdge(), grid_.top - 4, grid_.rightEdge() - grid_.leftEdge(),
                       grid_.bottom() + kMarginBottom - 2 - (grid_.top - 4)};
        for (const bool clearOfLabels : {true, false}) {
            for (const Point& centre : points) {
                const Box box{centre.x - width / 2, centre.y - kLabelHeight / 2, width,
                              kLabelHeight};
                const auto hits = [&](const Box& other) { return box.overlaps(other); };
                if (box.x < area.x || box.y < area.y || box.x + box.width > area.x + area.width ||
                    box.y + box.height > area.y + area.height ||
                    std::any_of(sliceBoxes_.begin(), sliceBoxes_.end(), hits) ||
                    (clearOfLabels && std::any_of(labels_.begin(), labels_.end(), hits))) {
                    continue;
                }
                return box;
            }
        }
        return std::nullopt;
    }

    // The points of a segment every two units, from `from` to `to`, and at most
    // kMostSamples of them, evenly spread: a route across a far-flung netlist is tried at
    // as many places as a short one, so that placing labels stays in proportion.
    static std::vector<Point> samples(Point from, Point to) {
        const double length = std::hypot(to.x - from.x, to.y - from.y);
        const int steps = std::clamp(static_cast<int>(length / 2), 1, kMostSamples);
        std::vector<Point> points;
        for (int k = 0; k <= steps; ++k) {
            const double t = static_cast<double>(k) / steps;
            points.push_back({static_cast<int>(std::lround(from.x + t * (to.x - from.x))),
                              static_cast<int>(std::lround(from.y + t * (to.y - from.y)))});
        }
        return points;
    }

    void drawLabel(std::ostream& svg, const Box& box, const std::string& text, const char* colour,
                   const char* labelClass) {
        labels_.push_back(box);
        svg << "<g class=\"" << labelClass << "\"><rect x=\"" << box.x << "\" y=\"" << box.y
            << "\" width=\"" << box.width << "\" height=\"" << box.height
            << "\" rx=\"3\" fill=\"white\" stroke=\"" << colour << "\"/><text x=\""
            << box.x + box.width / 2 << "\" y=\"" << box.y + kLabelHeight - 4 << "\" font-size=\""
            << kLabelSize << "\" text-anchor=\"middle\" fill=\"" << colour << "\">" << escaped(text)
            << "</text></g>";
    }

    void drawHeader(std::ostream& svg) const {
        svg << "<text x=\"" << kMarginLeft << "\" y=\"" << kTitleBaseline << "\" font-size=\""
            << kTitleSize << "\" font-weight=\"bold\">" << escaped(title_) << "</text>\n";
        for (std::size_t k = 0; k < captionLines_.size(); ++k) {
            svg << "<text class=\"caption\" x=\"" << kMarginLeft << "\" y=\""
                << kCaptionBaseline + kCaptionLine * static_cast<int>(k) << "\" font-size=\""
                << kCaptionSize << "\">" << escaped(captionLines_[k]) << "</text>\n";
        }
    }

    void drawGrid(std::ostream& svg) const {
        const int labels = grid_.top - 8;
        for (int column = 1; column <= grid_.columns; ++column) {
            svg << "<text class=\"column\" x=\"" << grid_.clbX(column) + kClbWidth / 2 << "\" y=\""
                << labels << "\" font-size=\"12\" text-anchor=\"middle\">C" << column
                << "</text>\n";
        }
        for (const auto& [edge, port] :
             {std::pair(grid_.leftEdge(), "x"), std::pair(grid_.rightEdge(), "y")}) {
            svg << "<g class=\"edge\"><title>" << port
                << (*port == 'x' ? " enters here in every row" : " leaves here in every row")
                << "</title><line x1=\"" << edge << "\" y1=\"" << grid_.top << "\" x2=\"" << edge
                << "\" y2=\"" << grid_.bottom()
                << "\" stroke=\"#b0b0b0\" stroke-dasharray=\"2 3\"/>"
                << "<text x=\"" << edge << "\" y=\"" << labels
                << "\" font-size=\"12\" text-anchor=\"middle\" fill=\"#808080\">" << port
                << "</text></g>\n";
        }
        const std::vector<ClbSite> clbs = drawnClbs();
        auto next = clbs.begin();
        for (int row = 1; row <= grid_.rows; ++row) {
            svg << "<text class=\"row\" x=\"" << grid_.leftEdge() - 4 << "\" y=\""
                << grid_.clbY(row) + grid_.clbHeight() / 2 + 4
                << "\" font-size=\"12\" text-anchor=\"end\">R" << row << "</text>\n";
            for (; next != clbs.end() && next->first == row; ++next) {
                const int column = next->second;
                // Without a picture there is nothing to leave out.
                const bool marked = marks_.empty() || marks_.count({row, column}) != 0;
                svg << "<rect class=\"clb\" x=\"" << grid_.clbX(column) << "\" y=\""
                    << grid_.clbY(row) << "\" width=\"" << kClbWidth << "\" height=\""
                    << grid_.clbHeight() << "\" fill=\"" << (marked ? "#f4f4f4" : "none")
                    << "\" stroke=\"#909090\"" << (marked ? "" : " stroke-dasharray=\"4 3\"")
                    << "><title>" << device::clbText(row, column)
                    << (marked ? "" : ", not marked in the picture") << "</title></rect>\n";
            }
        }
    }

    // Every CLB of the grid, row by row, column by column; beyond kLargestDrawnGrid CLBs
    // only the marked and the occupied ones.
    std::vector<ClbSite> drawnClbs() const {
        std::vector<ClbSite> clbs;
        if (static_cast<long long>(grid_.rows) * grid_.columns <= kLargestDrawnGrid) {
            for (int row = 1; row <= grid_.rows; ++row) {
                for (int column = 1; column <= grid_.columns; ++column) {
                    clbs.push_back({row, column});
                }
            }
            return clbs;
        }
        std::set<ClbSite> some(marks_.begin(), marks_.end());
        for (const auto& slice : slices_) {
            some.insert(clbOf(slice.first));
        }
        return {some.begin(), some.end()};
    }

    // The fill of a slice: carry orange, logic blue, registers alone green.
    std::string fillOf(const std::vector<int>& cells) const {
        bool carry = false;
        bool logic = false;
        for (int cell : cells) {
            const CellKind kind = netlist_.kind(cell);
            carry = carry || kind == CellKind::kCarryMux || kind == CellKind::kCarryXor;
            logic = logic || kind == CellKind::kLut4;
        }
        return carry ? "#fde3c8" : logic ? "#d8e8f8" : "#dcefd8";
    }

    void drawSlices(std::ostream& svg) const {
        for (const auto& [site, cells] : slices_) {
            const Box box = grid_.sliceBox(site);
            svg << "<g class=\"slice\"><title>" << device::placeText(site)
                << (outside(site) ? ", outside the picture's marks" : "") << "</title><rect x=\""
                << box.x << "\" y=\"" << box.y << "\" width=\"" << box.width << "\" height=\""
                << box.height << "\" rx=\"3\" fill=\"" << fillOf(cells) << "\" stroke=\""
                << (outside(site) ? kRouteColour : "#505050") << "\" stroke-width=\""
                << (outside(site) ? "2.5" : "1") << "\"/><text class=\"slice-index\" x=\""
                << box.x + box.width - 4 << "\" y=\"" << box.y + 9 << "\" font-size=\""
                << kIndexSize << "\" text-anchor=\"end\" fill=\"#707070\">S" << site.slice
                << "</text></g>\n";
        }
    }

    void drawChains(std::ostream& svg) const {
        for (const auto& chain : chains_) {
            std::vector<SliceSite> path;
            for (int mux : chain) {
                const auto& site = netlist_.sites[mux];
                if (site && (path.empty() || path.back() != *site)) {
                    path.push_back(*site);
                }
            }
            if (path.empty()) {
                continue;
            }
            svg << "<polyline class=\"chain\" fill=\"none\" stroke=\"" << kChainColour
                << "\" stroke-width=\"3\" marker-end=\"url(#head)\" points=\"";
            // From the bottom of the first bit's slice through the middle of every other
            // one to the top of the last.
            for (std::size_t k = 0; k < path.size(); ++k) {
                const int x = grid_.sliceX(path[k]) + kArrowInset;
                const int y = k == 0 ? grid_.sliceY(path[k]) + grid_.sliceHeight() - 4
                                     : grid_.sliceY(path[k]) + grid_.sliceHeight() / 2;
                svg << (k == 0 ? "" : " ") << x << "," << y;
            }
            svg << " " << grid_.sliceX(path.back()) + kArrowInset << ","
                << grid_.sliceY(path.back()) + 3;
            svg << "\"><title>carry chain from " << escaped(design_.instances[chain.front()].name)
                << ", " << plural(chain.size(), "bit") << "</title></polyline>\n";
        }
    }

    // The corners of the critical path, each with what happens there: from x at the left
    // edge of its first load's row, or from the launching register, through every cell
    // to the capturing register, or to the right edge in the row of y's driver.
    std::vector<std::pair<Point, std::string>> criticalCorners() const {
        std::vector<std::pair<Point, std::string>> corners;
        std::string launch;  // of x, drawn where its route starts
        const TimingPath& path = *critical();
        const auto stepText = [](const TimingStep& step) {
            return step.point + ": " + step.text + ", " + nanoseconds(step.delay) +
                   ", arrives at " + nanoseconds(step.arrival);
        };
        for (const TimingStep& step : path.steps) {
            const bool toCell = step.cell >= 0;
            switch (step.kind) {
                case TimingStep::Kind::kLaunch:
                    if (toCell) {
                        corners.push_back({pin(instanceOf(step.cell)), stepText(step)});
                    } else {
                        launch = stepText(step);
                    }
                    break;
                case TimingStep::Kind::kPortRoute:
                    if (toCell) {
                        const Point load = pin(instanceOf(step.cell));
                        corners.push_back({{grid_.leftEdge(), load.y}, launch});
                        corners.push_back({load, stepText(step)});
                    } else {
                        if (corners.empty()) {  // x passed straight on to y
                            corners.push_back(
                                {{grid_.leftEdge(), grid_.sliceY({1, 1, 0}) + kFirstBaseline},
                                 launch});
                        }
                        corners.push_back(
                            {{grid_.rightEdge(), corners.back().first.y}, stepText(step)});
                    }
                    break;
                case TimingStep::Kind::kRoute:
                case TimingStep::Kind::kDedicated:
                    corners.push_back({pin(instanceOf(step.cell)), stepText(step)});
                    break;
                case TimingStep::Kind::kCell:
                case TimingStep::Kind::kSetup:
                    corners.back().second += "; " + stepText(step);
                    break;
            }
        }
        return corners;
    }

    void drawCriticalPath(std::ostream& svg) {
        const TimingPath* path = critical();
        if (!path) {
            return;
        }
        const auto corners = criticalCorners();
        svg << "<g class=\"critical\"><title>critical path, " << escaped(path->from) << " to "
            << escaped(path->to.name) << ": " << criticalLabel()
            << "</title><polyline fill=\"none\" stroke=\"" << kCriticalColour
            << "\" stroke-width=\"5\" stroke-opacity=\"0.55\" stroke-linejoin=\"round\" points=\"";
        for (std::size_t k = 0; k < corners.size(); ++k) {
            svg << (k == 0 ? "" : " ") << corners[k].first.x << "," << corners[k].first.y;
        }
        svg << "\"/>";
        for (const auto& [at, text] : corners) {
            svg << "<circle cx=\"" << at.x << "\" cy=\"" << at.y << "\" r=\"3.5\" fill=\""
                << kCriticalColour << "\"><title>" << escaped(text) << "</title></circle>";
        }
        svg << "</g>\n";
        for (const TimingStep& step : path->steps) {
            if (step.cell >= 0) {
                onCriticalPath_.insert(instanceOf(step.cell));
            }
        }
        criticalEnd_ = corners.back().first;
        // Where the path ends at a register, its label stands near that end.
        if (path->to.cell >= 0) {
            std::vector<Point> tried;
            for (std::size_t k = corners.size() - 1; k > 0 && tried.size() < kMostSamples; --k) {
                auto points = samples(corners[k].first, corners[k - 1].first);
                tried.insert(tried.end(), points.begin(), points.end());
            }
            criticalLabelBox_ = labelBox(tried, labelWidth(criticalLabel()));
        }
    }

    void drawRoutes(std::ostream& svg) {
        int drawn = 0;
        for (const NetSpan& net : spans_.nets) {
            if (drawn == kDrawnRoutes || net.span == 0) {
                break;
            }
            ++drawn;
            const Point from = pin(net.driver);
            const Point to = pin(net.farthestLoad);
            svg << "<g class=\"route\"><title>net " << escaped(design_.nets[net.net].name) << ": "
                << escaped(design_.instances[net.driver].name) << " to "
                << escaped(design_.instances[net.farthestLoad].name) << ", span " << net.span
                << "</title><line x1=\"" << from.x << "\" y1=\"" << from.y << "\" x2=\"" << to.x
                << "\" y2=\"" << to.y << "\" stroke=\"" << kRouteColour
                << "\" stroke-width=\"2\" stroke-opacity=\"0.7\"/><circle cx=\"" << from.x
                << "\" cy=\"" << from.y << "\" r=\"3\" fill=\"" << kRouteColour << "\"/>";
            // The label as near the middle as a free place allows.
            std::vector<Point> points = samples(from, to);
            const Point middle{(from.x + to.x) / 2, (from.y + to.y) / 2};
            std::stable_sort(points.begin(), points.end(), [&](Point a, Point b) {
                return std::hypot(a.x - middle.x, a.y - middle.y) <
                       std::hypot(b.x - middle.x, b.y - middle.y);
            });
            const std::string span = std::to_string(net.span);
            const int width = labelWidth(span);
            const Box box = labelBox(points, width)
                                .value_or(Box{middle.x - width / 2, middle.y - kLabelHeight / 2,
                                              width, kLabelHeight});
            drawLabel(svg, box, span, kRouteColour, "span-label");
            svg << "</g>\n";
        }
    }

    // The cells' names over every line, each on a patch of its slice's fill, so that a
    // line passing under a name stops short of it.
    void drawNames(std::ostream& svg) const {
        for (const auto& [site, cells] : slices_) {
            const std::string fill = fillOf(cells);
            svg << "<g class=\"names\" font-size=\"" << kNameSize << "\">";
            for (int cell : cells) {
                const std::string text =
                    shortKind(netlist_.kind(cell)) + " " + design_.instances[cell].name;
                const int x = grid_.sliceX(site) + kTextInset;
                const int baseline =
                    grid_.sliceY(site) + kFirstBaseline + line_[cell] * kLineHeight;
                const int width = std::min(textWidth(text, kNameSize), kNameWidth);
                svg << "<rect x=\"" << x - 1 << "\" y=\"" << baseline - kNameSize << "\" width=\""
                    << width + 2 << "\" height=\"" << kNameSize + 3 << "\" fill=\"" << fill
                    << "\"/><text x=\"" << x << "\" y=\"" << baseline << "\"";
                if (width < textWidth(text, kNameSize)) {
                    svg << " textLength=\"" << width << "\" lengthAdjust=\"spacingAndGlyphs\"";
                }
                if (onCriticalPath_.count(cell) != 0) {
                    svg << " fill=\"" << kCriticalColour << "\" font-weight=\"bold\"";
                }
                svg << ">" << escaped(text) << "</text>";
            }
            svg << "</g>\n";
        }
    }

    void drawCriticalLabel(std::ostream& svg) {
        const TimingPath* path = critical();
        if (!path) {
            return;
        }
        const int width = labelWidth(criticalLabel());
        Box box;
        if (path->to.cell < 0) {
            box = {grid_.rightEdge() + 6, criticalEnd_.y - kLabelHeight / 2, width, kLabelHeight};
        } else if (criticalLabelBox_) {
            box = *criticalLabelBox_;
        } else {  // a path within one CLB: below it
            box = {criticalEnd_.x - width / 2,
                   grid_.clbY(path->steps.back().cell >= 0
                                  ? view_->cells[path->steps.back().cell].site.row
                                  : 1) +
                       grid_.clbHeight() + (kClbGap - kLabelHeight) / 2,
                   width, kLabelHeight};
        }
        drawLabel(svg, box, criticalLabel(), kCriticalColour, "critical-label");
        svg << "\n";
    }

    const Netlist& netlist_;
    const Design& design_;
    const std::set<ClbSite>& marks_;
    std::string title_;
    std::map<SliceSite, std::vector<int>> slices_;  // each slice's cells in listing order
    std::vector<int> line_;                         // per instance: its line in its slice
    std::map<std::pair<SliceSite, std::string>, int> instanceNamed_;
    SpanReport spans_;
    std::vector<std::vector<int>> chains_;
    std::optional<TimingView> view_;
    std::optional<TimingAnalysis> analysis_;
    Grid grid_;
    int width_ = 0;
    int height_ = 0;
    std::vector<std::string> captionLines_;
    std::vector<Box> sliceBoxes_;
    std::vector<Box> labels_;
    std::set<int> onCriticalPath_;
    Point criticalEnd_;
    std::optional<Box> criticalLabelBox_;
};

}  // namespace

std::string floorplanSvg(const Netlist& netlist, const std::set<ClbSite>& marks,
                         std::string_view title) {
    return Floorplan(netlist, marks, title).svg();
}

}  // namespace coefgen::edncheck
