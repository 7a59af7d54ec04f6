// The routes of the shipped templates as their documentation gives them: largest and
// total span, and the deepest path, measured on netlists that coefgen writes. The
// template generator's own span measure must agree with the checker's.
#include <gtest/gtest.h>

#include <string>

#include "edncheck/check_helpers.h"
#include "edncheck/deepest_path.h"
#include "edncheck/edncheck_runs.h"
#include "edncheck/spans.h"
#include "generator/route_spans.h"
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

}  // namespace
}  // namespace coefgen::edncheck::test
