// A count with its noun, as every line of both programs words one.
#pragma once

#include <string>
#include <string_view>

namespace coefgen::options {

// "1 stage", "3 stages", "0 bits": the count in digits and the noun, plural but for one.
inline std::string counted(long long count, std::string_view noun) {
    return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

}  // namespace coefgen::options
