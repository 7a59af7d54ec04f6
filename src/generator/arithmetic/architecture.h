// The multiplier architecture shared by all templates: one LUT4 table per needed bit of
// each digit's partial product, a tree of carry-chain adders, and for the pipelined style
// a register stage after every level of the tree; the 20-bit template's pipeline cuts its
// sums into low and high chains, its carries passed on from stage to stage.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "generator/arithmetic/widths.h"
#include "generator/model/netlist_model.h"

namespace coefgen::generator {

// The instances of one bit, which fill half a slice: a table bit's LUT4 and its DFF, an
// adder bit's half-sum LUT4, CARRY_MUX, CARRY_XOR and DFF, or one register.
using SliceHalf = std::vector<int>;

struct PlacementGroups {
    // Each adder's carry bits, least significant first; two a slice, they climb one slice
    // column from the bottom.
    std::vector<std::vector<SliceHalf>> chains;
    // Bits that may go anywhere.
    std::vector<SliceHalf> loose;
};

// The slices the groups fill at the fewest: each chain two bits a slice, the loose bits
// two a slice. The placer's PlacementUnits::fewestSlices counts the same.
int fewestSlices(const PlacementGroups& groups);

struct Architecture {
    MultiplierNetlist netlist;
    PlacementGroups groups;
};

// x is read in digits of this many bits, each one table (the top digit holds what is
// left); a template's report picture has one grid column per digit.
inline constexpr int kDigitBits = 4;

struct MultiplierShape {
    int inputBits = 0;        // of x: kLeastInputBits ... kMostInputBits
    int coefficientBits = 0;  // 1 ... kMostCoefficientBits; y has inputBits + this many
    bool pipelined = false;
};

// What the table LUTs hold for one coefficient, x read signed or unsigned.
struct TableContents {
    std::int64_t coefficient = 0;
    bool signedInput = true;
};

// The unplaced multiplier that works for every coefficient of the shape's width and both
// input modes: its table LUTs hold the contents for one coefficient, or without them the
// placeholders that coefgen fills in a template. Throws std::invalid_argument for a
// width out of range, placeholders for a digit of fewer than kDigitBits bits, or a
// coefficient wider than the shape's.
Architecture buildArchitecture(std::string_view designName, const MultiplierShape& shape,
                               const std::optional<TableContents>& contents = std::nullopt);

}  // namespace coefgen::generator
