// What the fuzz targets share: the failure report of a broken property, and small
// independent models of the placeholder rules to check the program against.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/entry.h"
#include "tables/tables.h"

namespace coefgen::fuzz {

// Prints the property and the input (escaped) on stderr, then aborts.
[[noreturn]] void propertyFailed(std::string_view property, std::string_view input);

// The input as printable text: bytes outside 20h-7Eh and the backslash as \xHH.
std::string escaped(std::string_view bytes);

// What a two-character placeholder field reads as, worked out case by case.
int fieldNumberModel(char first, char second);

// Tables whose every init word is distinct and tells where it came from: the nibble
// word of product bit b is "A0" + two hex digits of b, the top word "B0" + the same.
ProductTables distinctTables(int topTableNumber);

// The word a placeholder with this table number and product bit must receive from
// distinctTables(topTableNumber); none when it selects no word.
std::optional<std::string> initWordModel(int topTableNumber, int tableNumber, int productBit);

// A word the program may put into a placeholder that selects none: one it filled in
// earlier (any word of distinctTables), or nothing yet.
bool isEarlierWordOrEmpty(std::string_view text);

const char* verdictName(EntryVerdict verdict);

}  // namespace coefgen::fuzz
