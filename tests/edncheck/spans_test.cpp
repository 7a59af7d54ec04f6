// The routes of the shipped templates as their documentation gives them: largest and
// total span, and the deepest path, measured on netlists that coefgen writes. The
// template generator's own span measure must agree with the checker's.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "edncheck/check_helpers.h"
#include "edncheck/deepest_path.h"
#include "edncheck/edncheck_runs.h"
#include "edncheck/spans.h"
#include "generator/placer/route_spans.h"
#include "templategen/template_catalogue.h"

namespace coefgen::edncheck::test {
namespace {

using coefgen::test::readFile;

struct RouteFigures {
    const char* templateName;
    int operandSize;
    bool pipelined;
    int largestSpan;
    int totalSpan;
    int lutLevels;  // of the deepest path
    int carryBits;
    int pathSpan;
};

// tools/templategen/README.md and README.md show these figures.
const RouteFigures kShipped[] = {
    {"KCM8C", 8, false, 1, 9, 2, 11, 1},     {"KCM8R", 8, true, 1, 10, 1, 11, 0},
    {"KCM12C", 12, false, 2, 47, 3, 19, 3},  {"KCM12R", 12, true, 3, 70, 1, 15, 2},
    {"KCM16C", 16, false, 3, 171, 3, 27, 6}, {"KCM16R", 16, true, 3, 137, 1, 23, 1},
    {"KCM20R", 20, true, 7, 451, 2, 0, 1},
};

TEST(ShippedTemplateRoutes, AreTheDocumentedFigures) {
    for (const RouteFigures& f : kShipped) {
        TempDir dir;
        const auto file =
            generateWithCoefgen(dir, {f.templateName, f.operandSize, f.pipelined, -77, true}, "M");
        const Checked checked = checkText(readFile(file));
        ASSERT_TRUE(checked.loaded.netlist) << f.templateName;
        const SpanReport spans = routeSpans(checked.netlist());
        EXPECT_EQ(spans.largest, f.largestSpan) << f.templateName;
        EXPECT_EQ(spans.total, f.totalSpan) << f.templateName;
        const auto path = deepestPath(checked.netlist());
        ASSERT_TRUE(path) << f.templateName;
        EXPECT_EQ(path->lutLevels, f.lutLevels) << f.templateName;
        EXPECT_EQ(path->carryBits, f.carryBits) << f.templateName;
        EXPECT_EQ(path->span, f.pathSpan) << f.templateName;

        const auto generator =
            generator::placedSpans(templategen::buildTemplate(f.templateName).netlist);
        EXPECT_EQ(generator.largest, spans.largest) << f.templateName;
        EXPECT_EQ(generator.total, spans.total) << f.templateName;
    }
}

// More nets than an int can sum the spans of: 120000 nets, each from a LUT4 at R1C1 to one
// at R9999C9999 (the load's inputs four nets apiece, the drivers' on a GND net). The
// total adds up exactly.
TEST(RouteSpans, ATotalBeyondAnIntAddsUpExactly) {
    constexpr int kNets = 120000;
    const SliceSite near{1, 1, 0};
    const SliceSite far{9999, 9999, 0};
    Netlist netlist;
    auto add = [&](CellKind kind, std::optional<SliceSite> site, std::vector<int> pins) {
        netlist.design.instances.push_back({"", kind, {}, 0});
        netlist.sites.push_back(site);
        netlist.pinNet.push_back(std::move(pins));
        return static_cast<int>(netlist.design.instances.size()) - 1;
    };
    netlist.design.nets.resize(kNets + 1);
    netlist.driver.assign(kNets + 1, -1);
    netlist.driver[kNets] = add(CellKind::kGnd, std::nullopt, {kNets});
    for (int net = 0; net < kNets; ++net) {
        netlist.driver[net] = add(CellKind::kLut4, near, {kNets, kNets, kNets, kNets, net});
    }
    for (int net = 0; net < kNets; net += 4) {
        add(CellKind::kLut4, far, {net, net + 1, net + 2, net + 3, -1});
    }
    const SpanReport spans = routeSpans(netlist);
    EXPECT_EQ(spans.largest, 19996);
    EXPECT_EQ(spans.total, 19996LL * kNets);
    EXPECT_EQ(spans.nets.size(), static_cast<std::size_t>(kNets));
}

}  // namespace
}  // namespace coefgen::edncheck::test
