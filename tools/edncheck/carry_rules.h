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

}  // namespace coefgen::edncheck
