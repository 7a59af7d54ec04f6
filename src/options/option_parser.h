// The command line as coefgen and edncheck read it, in the same words: options from a
// table of each program, a value after a blank or "=", the one line of a usage error and
// the line of --version.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace coefgen::options {

// One option of a program's table; `id` is the program's own name for it.
struct Option {
    int id;
    std::string_view name;            // "--directory"
    char letter = 0;                  // 'C' for "-C"; 0: no short form
    bool takesValue = false;          // "--size 8", "--size=8", "-Cout"
    bool endsLine = false;            // --help, --version: what follows is not read
    std::string_view olderName = {};  // a second spelling that keeps working
};

// An option as it was given: the spelling used, which messages repeat, and its value.
struct Given {
    int id;
    std::string_view spelling;
    std::string_view value;  // empty for an option that takes none
};

struct Arguments {
    std::vector<Given> options;              // in the order given, each option once
    std::vector<std::string_view> operands;  // the arguments that are no option ("-" is one)

    // The option as it was given, or nullptr when it was not.
    const Given* find(int id) const;
};

// The arguments after the program's name read against its table. Fails with the reason
// of a usage error for an unknown option, an option given twice (under either spelling),
// a missing value (also where the next word is one of the table's options) and a value
// joined to an option that takes none. Reads nothing after an option that ends the line.
std::variant<Arguments, std::string> readArguments(std::span<const Option> table,
                                                   std::span<const std::string_view> arguments);

// One of the few values an option takes, named by its letter or its word.
struct Choice {
    char letter;            // 'S', upper case; 0: named by its word only
    std::string_view word;  // "signed", lower case
};

// The input modes as both programs take them: S or signed, U or unsigned.
inline constexpr Choice kInputChoices[] = {{'S', "signed"}, {'U', "unsigned"}};
inline constexpr std::size_t kSignedChoice = 0;

// The index of the choice that the value names by its letter or its word, in any case;
// nothing for any other value.
std::optional<std::size_t> readChoice(std::span<const Choice> choices, std::string_view value);

// "S or U (signed or unsigned)", as a refusal lists the choices.
std::string choicesText(std::span<const Choice> choices);

// The text as a message shows it: each control character (00h-1Fh, 7Fh) as \xHH, so
// that a message stays one line whatever it repeats.
std::string printable(std::string_view text);

// The value, printable, between single quotes, as every message shows a value.
std::string quoted(std::string_view value);

// "FLAG 'VALUE': REASON", the reason of a usage error for a value that is refused.
std::string valueError(std::string_view flag, std::string_view value, std::string_view reason);

// "PROGRAM: REASON; try 'PROGRAM --help'" and LF: the one line of a usage error.
std::string usageLine(std::string_view program, std::string_view reason);

// "PROGRAM VERSION" and LF: the line of --version, the same version for both programs.
std::string versionLine(std::string_view program);
// The version alone: "1.30".
std::string_view programVersion();

}  // namespace coefgen::options
