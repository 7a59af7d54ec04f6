// Reading the design cell of an EDIF file: its ports, instances and nets.
#include "edncheck/design.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edncheck/edif_reader.h"

namespace coefgen::edncheck {
namespace {

// The design's ports and nets: array members count from the left, names ignore case.
TEST(EdifDesign, MapsMembersToBitsAndNamesWithoutCase) {
    // Keywords and the names of cells, libraries and instances change case between definition and
    // use: GND is referred to as gnd, DESIGNS as designs, G0 as g0. The instance is joined by its
    // EDIF name G0, not by the string "g" it was renamed from.
    const char* text = R"EDIF((EDIF t
  (EXTERNAL CORVANA (cell GND (cellType GENERIC) (view NETLIST (viewType NETLIST)
     (interface (port G (direction OUTPUT))))))
  (Library DESIGNS
    (cell t (view NETLIST
      (interface
        (port (array (rename x "x(7:0)") 8) (direction INPUT))
        (port (ARRAY (RENAME y "y(15:0)") 16) (Direction output)))
      (contents
        (instance (rename G0 "g") (viewRef NETLIST (cellRef gnd (libraryRef corvana))))
        (net a (joined (portRef (member x 0)) (PortRef (Member Y 15))))
        (net b (joined (portRef (member x 7)) (portRef g (instanceRef g0))))))))
  (design t (cellRef T (libraryRef designs))))
)EDIF";
    std::vector<std::string> failures;
    Design design = readDesign(parseEdif(text), failures);
    // Faults found in the netlist are added to this list, so it must be empty before the ports and
    // nets below mean anything.
    EXPECT_EQ(failures, std::vector<std::string>{});
    ASSERT_EQ(design.ports.size(), 2u);
    EXPECT_EQ(design.ports[0].shownName, "x(7:0)");
    EXPECT_EQ(design.ports[1].width, 16);
    EXPECT_EQ(design.ports[1].direction, Direction::kOutput);
    ASSERT_EQ(design.instances.size(), 1u);
    EXPECT_EQ(design.instances[0].kind, CellKind::kGnd);
    ASSERT_EQ(design.nets.size(), 2u);
    // A pin is the bit's weight, width - 1 - member: 8 - 1 - 0 = 7 for x and 16 - 1 - 15 = 0 for
    // y.
    const auto& a = design.nets[0].endpoints;
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0].pin, 7);  // member 0 of x(7:0) is x(7)
    EXPECT_EQ(a[1].pin, 0);  // member 15 of y(15:0) is y(0)
    const auto& b = design.nets[1].endpoints;
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].pin, 0);
    EXPECT_FALSE(b[1].isPort);
}

// Instances are found by name in any case among many, and a name is taken once.
TEST(EdifDesign, FindsEachOfManyInstancesByNameInAnyCase) {
    std::string text = R"EDIF((edif t
  (external CORVANA (cell GND (cellType GENERIC) (view NETLIST (viewType NETLIST)
     (interface (port G (direction OUTPUT))))))
  (library DESIGNS (cell t (view NETLIST (interface (port y (direction OUTPUT)))
    (contents
)EDIF";
    constexpr int kCount = 3000;
    for (int i = 0; i < kCount; ++i) {
        text += "(instance g" + std::to_string(i) +
                " (viewRef NETLIST (cellRef GND (libraryRef CORVANA))))\n";
    }
    // Differs from g17 in case alone, so it must be reported and left out of the instances.
    text += "(instance G17 (viewRef NETLIST (cellRef GND (libraryRef CORVANA))))\n";
    for (int i = 0; i < kCount; i += 7) {
        text += "(net n" + std::to_string(i) + " (joined (portRef G (instanceRef G" +
                std::to_string(i) + "))))\n";
    }
    // The last instance is g2999, so this name is one past the end.
    text += "(net lost (joined (portRef G (instanceRef g3000))))\n";
    text += ")))) (design t (cellRef t (libraryRef DESIGNS))))";
    std::vector<std::string> failures;
    const Design design = readDesign(parseEdif(text), failures);
    const int duplicateLine = 6 + kCount;
    const int lostLine = duplicateLine + 1 + (kCount + 6) / 7;
    EXPECT_EQ(
        failures,
        (std::vector<std::string>{
            "instance name G17 is used twice (line " + std::to_string(duplicateLine) + ")",
            "net lost joins unknown instance g3000 (line " + std::to_string(lostLine) + ")"}));
    ASSERT_EQ(design.instances.size(), static_cast<std::size_t>(kCount));
    // The 1 added is the net lost, which stays in the design although its instance is unknown.
    ASSERT_EQ(design.nets.size(), static_cast<std::size_t>((kCount + 6) / 7 + 1));
    for (int n = 0; n * 7 < kCount; ++n) {
        const std::vector<Endpoint>& joined = design.nets[n].endpoints;
        ASSERT_EQ(joined.size(), 1u);
        // The owner is an index into the instances, which keep the order of the file: net 2 is n14
        // and joins instance 14. The loop ends at net 428, before the lost one.
        EXPECT_EQ(joined[0].owner, n * 7) << design.nets[n].name;
    }
}

// With no design form there is no cell to start from, which is thrown as an error and not added to
// the failures.
TEST(EdifDesign, WithoutADesignFormThrows) {
    std::vector<std::string> failures;
    EXPECT_THROW(readDesign(parseEdif("(edif a (library L))"), failures), EdifError);
}

}  // namespace
}  // namespace coefgen::edncheck
