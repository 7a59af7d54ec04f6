#include "device/vhdl_names.h"

#include <gtest/gtest.h>

namespace coefgen::device {
namespace {

// The words that a shorter list once missed, so that a model named after one was written
// and refused by the simulator.
TEST(VhdlReservedWords, HoldTheNewerStandardsWordsInAnyCase) {
    for (const char* word : {"PROTECTED", "context", "Sequence", "PROPERTY", "VUNIT", "view",
                             "PRIVATE", "assume_guarantee", "entity"}) {
        EXPECT_TRUE(isVhdlReservedWord(word)) << word;
        EXPECT_FALSE(isVhdlBasicIdentifier(word)) << word;
    }
    for (const char* name : {"PROTECTE", "KCM8C", "mult", "VIEWS"}) {
        EXPECT_FALSE(isVhdlReservedWord(name)) << name;
    }
}

}  // namespace
}  // namespace coefgen::device
