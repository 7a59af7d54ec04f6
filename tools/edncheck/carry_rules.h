// The rules of the dedicated carry logic: chains that climb one slice column two bits a
// slice, no forks, and each bit's CARRY_XOR and half-sum LUT4 in its CARRY_MUX's slice.
#pragma once

#include <string>
#include <vector>

#include "edncheck/netlist.h"

namespace coefgen::edncheck {

// One failure per broken rule, each naming the cell, its place and the rule. Instances
// without a readable PLACE are left to the other checks.
std::vector<std::string> carryRuleFailures(const Netlist& netlist);

// The carry chains: each one's CARRY_MUX instances from its first bit up, following the
// first CARRY_MUX that each carry enters. A chain starts where a CI comes from no CARRY_MUX.
std::vector<std::vector<int>> carryChains(const Netlist& netlist);

// Whether a GND or a VCC drives the net: one net that many chains' first bits share, so
// that it names no bit.
bool isConstantNet(const Netlist& netlist, int net);

// Per instance: for a CARRY_XOR whose CI is a constant, the first CARRY_MUX of the chain it
// belongs to, the one whose S the LUT4 on its LI drives, or -1 where it stands alone; -1
// for every other instance.
std::vector<int> firstBitsOfConstantSums(const Netlist& netlist);

}  // namespace coefgen::edncheck
