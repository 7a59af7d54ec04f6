// The drive-letter rule of output names, byte by byte.
#include <gtest/gtest.h>

#include <string>

#include "runtime/file_layer.h"

namespace coefgen::files {
namespace {

bool isAsciiLetter(int byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

// Each of the 52 letters before a colon is a drive, refused with 68 as there are none;
// any other byte there leaves the colon in the name, which the name rules refuse (64).
TEST(DriveLetter, EveryAsciiLetterAndNoOtherByte) {
    for (int byte = 1; byte < 256; ++byte) {
        const std::string name = std::string(1, static_cast<char>(byte)) + ":X.EDN";
        EXPECT_EQ(outputNameError(name), isAsciiLetter(byte) ? 68 : 64) << "byte " << byte;
    }
}

}  // namespace
}  // namespace coefgen::files
