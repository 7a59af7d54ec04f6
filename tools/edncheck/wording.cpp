#include "edncheck/wording.h"

namespace coefgen::edncheck {

std::string countWord(std::size_t count) {
    static const char* const words[] = {"no", "one", "two", "three", "four"};
    return count < 5 ? words[count] : std::to_string(count);
}

std::string plural(std::size_t count, const std::string& noun) {
    return countWord(count) + " " + noun + (count == 1 ? "" : "s");
}

std::string joinNames(const std::vector<std::string>& names, std::size_t limit) {
    std::string joined;
    for (std::size_t i = 0; i < names.size() && i < limit; ++i) {
        joined += (i == 0 ? "" : ", ") + names[i];
    }
    if (names.size() > limit) {
        joined += ", ...";
    }
    return joined;
}

}  // namespace coefgen::edncheck
