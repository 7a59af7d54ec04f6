// Every number that tunes the placer: the weights of its cost and the course of its
// search. The defaults made the shipped templates; another value gives another layout
// (still one that keeps the picture's rules), so a change means regenerating them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace coefgen::generator {

struct PlacerSettings {
    // The cost of a layout, in CLBs of span: every routed net counts its span once, a
    // net that feeds an adder bit's operand operandNetWeight times, and the largest span
    // of all nets counts largestSpanWeight times more.
    int operandNetWeight = 2;
    int largestSpanWeight = 60;
    // Where the picture promises a speed: every route on a path longer than the promise
    // less timingMargin ps costs timingWeight per 50 ps of the excess, the paths measured
    // on the layout at the start of a search and timingMeasures times more during it.
    int timingWeight = 100;
    int timingMargin = 100;
    int timingMeasures = 20;
    // A generated multiplier's region promises nothing: its search takes as the promise
    // this share (in percent) of the period or delay that its first layout gives.
    int ownRegionTimingPercent = 90;

    // A broken rule of the picture (an empty marked CLB, a slice over the figure) costs
    // ruleWeightEarly at first, rising to ruleWeightLate, so that the search can pass
    // through such layouts; in the last 1/strictPhaseDivisor of the moves it costs
    // ruleWeightStrict, more than any route.
    int ruleWeightEarly = 2;
    int ruleWeightLate = 32;
    int ruleWeightStrict = 100000;
    int strictPhaseDivisor = 10;

    // The search starts from the `starts` best chain layouts in turn, start k drawing
    // from its own random sequence seeded seed + k. More starts or moves than these change
    // the figures by a CLB or two at most.
    std::uint64_t seed = 0xC0EF6E7;
    std::size_t starts = 3;
    // How many partial chain layouts the ranking of the starts carries from one chain to
    // the next; the templates of up to four chains have fewer, so for them it is exact.
    std::size_t chainLayoutBeam = 20000;
    int movesPerUnit = 2500;
    // A move is kept when it costs at most the threshold, which falls from this to zero
    // over a start's moves.
    int startThreshold = 3;

    // The kinds of move, each chosen one time in N: a carry chain to another place (else
    // one loose half slice); that half slice to any slot (else to a near one); and its
    // whole slice with it.
    int chainMoveOneIn = 40;
    int anywhereOneIn = 2;
    int wholeSliceOneIn = 4;
    // A near slot lies at most this many rows and grid columns away.
    int nearRows = 2;
    int nearColumns = 1;
};

// The settings for a multiplier generated on request, which the designer waits for: the
// search starts once, from the first layout of its region (generator/region.h), and runs
// a tenth as long.
inline PlacerSettings generatedDesignSettings() {
    PlacerSettings settings;
    settings.starts = 1;
    settings.movesPerUnit = 250;
    return settings;
}

}  // namespace coefgen::generator
