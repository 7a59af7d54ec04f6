// A small generator of Corvana KCM netlists for the checker's tests: partial-product
// LUTs per 4-bit digit of x, carry-chain adders in a tree, and in the pipelined style a
// register stage after the LUTs and after every level of the tree.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace coefgen::edncheck::test {

struct FixtureInstance {
    std::string name;
    std::string cell;
    std::string initKeyword;  // "INIT" for a partial product, "init" for a fixed one, "" none
    std::string init;
    std::string place;
};

struct FixtureNet {
    std::string name;
    std::vector<std::string> pins;  // portRef forms
};

struct FixtureNetlist {
    std::string designName = "TEST";
    int operandSize = 8;
    bool pipelined = false;
    std::vector<FixtureInstance> instances;
    std::vector<FixtureNet> nets;

    FixtureInstance& instance(const std::string& name);
    FixtureNet& net(const std::string& name);
    // The net that joins the portRef form `pin`; throws std::out_of_range where none does.
    FixtureNet& netJoining(const std::string& pin);
    // Takes the portRef form `pin` off its net.
    void removePin(const std::string& pin);
    // The EDIF text, lines ended by LF or by CR LF.
    std::string text(bool crlf = false) const;
};

// The portRef form of an instance's pin: (portRef I0 (instanceRef lut3)).
std::string instancePin(const std::string& pin, const std::string& instance);

struct KcmRequest {
    int operandSize = 8;
    bool pipelined = false;
    long long coefficient = 100;
    bool signedInput = true;
    // The CLBs to spread the slices over (round robin, slice 0 first); empty: a column.
    std::vector<std::pair<int, int>> clbs;
};

FixtureNetlist kcmFixture(const KcmRequest& request);

// The init word of digit table `table` (1 = least significant digit) for product bit b.
std::string initWordOf(const KcmRequest& request, int table, int bit);

}  // namespace coefgen::edncheck::test
