// Writes a fixture netlist to standard output, for benchmarks and for trying edncheck
// by hand: fixture_writer N K S|U C|R [W].
#include <cstdlib>
#include <iostream>
#include <string>

#include "edncheck/fixture_netlist.h"

int main(int argc, char** argv) {
    using namespace coefgen::edncheck::test;
    if (argc < 5 || argc > 6) {
        std::cerr << "usage: fixture_writer N K S|U C|R [W]\n";
        return 2;
    }
    KcmRequest request;
    request.operandSize = std::atoi(argv[1]);
    request.coefficient = std::atoll(argv[2]);
    request.signedInput = std::string(argv[3]) == "S";
    request.pipelined = std::string(argv[4]) == "R";
    KcmShape shape;
    shape.outputWidth = argc == 6 ? std::atoi(argv[5]) : 0;
    FixtureNetlist netlist = kcmFixture(request, shape);
    netlist.designName = "WIDE";
    std::cout << netlist.text();
    return 0;
}
