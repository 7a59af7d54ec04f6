/*
 * Plays the question dialogue at a pseudo-terminal, typing each answer once its prompt turns up in
 * the output read since the previous answer was sent.
 */
#include "support/dialogue.h"

#include <unistd.h>

namespace coefgen::test {

::testing::AssertionResult sendAnswers(PtySession& session, const std::vector<Answer>& answers) {
    for (const Answer& answer : answers) {
        if (!session.waitForReply(answer.prompt)) {
            return ::testing::AssertionFailure()
                   << "no \"" << answer.prompt << "\" on the screen:\n"
                   << session.output();
        }
        session.send(answer.keys);
    }
    return ::testing::AssertionSuccess();
}

std::vector<Answer> typicalAnswers(const std::string& fileName) {
    // Four answers bring their own Enter; the file name is passed on unchanged.
    return {{kOperandPrompt, "8\r"},
            {kStylePrompt, "c\r"},
            {kCoefficientPrompt, "100\r"},
            {kModePrompt, "s\r"},
            {kNamePrompt, fileName}};
}

bool runningAsRoot() {
    // The effective user decides, as it does for file permissions.
    return geteuid() == 0;
}

}  // namespace coefgen::test
