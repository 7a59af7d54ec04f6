// The words of failure lines: counts, plurals and lists of names.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace coefgen::edncheck {

// "no", "one" ... "four", then digits.
std::string countWord(std::size_t count);
// "two nets", "one DFF".
std::string plural(std::size_t count, const std::string& noun);
// The first `limit` names, comma-separated, then ", ..." for any more.
std::string joinNames(const std::vector<std::string>& names, std::size_t limit = 6);

}  // namespace coefgen::edncheck
