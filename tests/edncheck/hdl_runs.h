// Compiling and running edncheck's models and benches in Icarus Verilog and GHDL, in a
// test folder. A missing tool fails the test: tools/install-test-tools installs both.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "edncheck/edncheck_runs.h"

namespace coefgen::edncheck::test {

// The shipped primitive models: "v" or "vhd".
inline std::filesystem::path primitiveModels(const std::string& extension) {
    return std::filesystem::path(COEFGEN_EDNCHECK_SOURCE_DIR) / ("corvana_primitives." + extension);
}

inline std::string quoted(const std::vector<std::string>& files) {
    std::string text;
    for (const std::string& file : files) {
        text += " '" + file + "'";
    }
    return text;
}

// Compiles the primitive models and `files` with Icarus Verilog and runs the result.
inline RunResult runInIcarus(const std::filesystem::path& dir,
                             const std::vector<std::string>& files) {
    requireTool("iverilog");
    return runShell("iverilog -Wall -o sim.vvp '" + primitiveModels("v").string() + "'" +
                        quoted(files) + " && vvp -n sim.vvp",
                    dir);
}

// Analyses the primitive models into library corvana and `files` into work, then
// elaborates and runs `top` with GHDL.
inline RunResult runInGhdl(const std::filesystem::path& dir, const std::vector<std::string>& files,
                           const std::string& top) {
    requireTool("ghdl");
    return runShell("ghdl -a --work=corvana '" + primitiveModels("vhd").string() + "' && ghdl -a" +
                        quoted(files) + " && ghdl --elab-run " + top,
                    dir);
}

}  // namespace coefgen::edncheck::test
