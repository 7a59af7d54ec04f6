// The dialogue as every test through the real program meets it: the questions' prompts,
// answers typed at a terminal, and what a test needs that only root may do.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/process.h"

namespace coefgen::test {

// The prompts of the five questions, each up to the blank after its question mark.
inline const std::string kOperandPrompt = "Operand size (8, 12, 16 or 20 bits) ? ";
inline const std::string kStylePrompt = "Combinatorial or Register-Pipelined (C or R) ? ";
inline const std::string kCoefficientPrompt = "                               ----->? ";
inline const std::string kModePrompt = "Indicate if input data is signed or unsigned (S or U) ? ";
inline const std::string kNamePrompt = "please specify the EDN filename for output ? ";

// Keys typed at a terminal once a text has appeared.
struct Answer {
    std::string prompt;  // waited for in what the program shows after the keys typed last
    std::string keys;
};

// Types each answer's keys as soon as its prompt has appeared; fails, with the screen so
// far, at the first prompt that does not appear in time.
::testing::AssertionResult sendAnswers(PtySession& session, const std::vector<Answer>& answers);

// The answers that reach the file name question of an 8-bit combinatorial multiplier by
// 100 with signed input; `fileName` (keys, Enter included) is typed there.
std::vector<Answer> typicalAnswers(const std::string& fileName);

// The command that runs a program as the unprivileged user, whom file modes do stop.
inline const std::vector<std::string> kAsNobody = {"/usr/bin/setpriv", "--reuid=65534",
                                                   "--regid=65534", "--clear-groups"};

bool runningAsRoot();

}  // namespace coefgen::test

// Ends the running test as skipped unless it runs as root, saying what needs root.
#define COEFGEN_SKIP_UNLESS_ROOT(what)      \
    if (::coefgen::test::runningAsRoot()) { \
    } else                                  \
        GTEST_SKIP() << "needs root: " << (what)
