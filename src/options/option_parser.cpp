#include "options/option_parser.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace coefgen::options {

namespace {

// The option an argument names, with its value when joined to it (--opt=value, -Cvalue).
struct Recognised {
    const Option* option = nullptr;
    std::string_view spelling;
    std::optional<std::string_view> joinedValue;
};

Recognised recognise(std::span<const Option> table, std::string_view argument) {
    for (const Option& option : table) {
        for (const std::string_view name : {option.name, option.olderName}) {
            if (name.empty() || !argument.starts_with(name)) {
                continue;
            }
            const std::string_view rest = argument.substr(name.size());
            if (rest.empty()) {
                return {&option, name, std::nullopt};
            }
            if (rest.front() == '=') {
                return {&option, name, rest.substr(1)};
            }
        }
        if (option.letter != 0 && argument.size() >= 2 && argument[0] == '-' &&
            argument[1] == option.letter) {
            if (argument.size() == 2) {
                return {&option, argument, std::nullopt};
            }
            if (option.takesValue) {
                return {&option, argument.substr(0, 2), argument.substr(2)};
            }
        }
    }
    return {};
}

// Whether the word, where a value is due, is an option of the table in its place: a long
// option (joined value or not) or a short one alone. "-77" and "-" stay values.
bool namesAnOption(std::span<const Option> table, std::string_view word) {
    return recognise(table, word).option != nullptr && (word.starts_with("--") || word.size() == 2);
}

}  // namespace

const Given* Arguments::find(int id) const {
    for (const Given& given : options) {
        if (given.id == id) {
            return &given;
        }
    }
    return nullptr;
}

std::variant<Arguments, std::string> readArguments(std::span<const Option> table,
                                                   std::span<const std::string_view> arguments) {
    Arguments read;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        const Recognised found = recognise(table, argument);
        if (found.option == nullptr) {
            if (argument.starts_with("-") && argument != "-") {
                return "unknown option " + quoted(argument);
            }
            read.operands.push_back(argument);
            continue;
        }
        const Option& option = *found.option;
        const std::string name(option.name);
        Given given{option.id, found.spelling, {}};
        if (option.takesValue) {
            if (found.joinedValue) {
                given.value = *found.joinedValue;
            } else if (i + 1 < arguments.size() && !namesAnOption(table, arguments[i + 1])) {
                given.value = arguments[++i];
            } else {
                return "option " + name + " needs a value";
            }
        } else if (found.joinedValue) {
            return "option " + name + " takes no value";
        }
        if (read.find(option.id) != nullptr) {
            return "option " + name + " given twice";
        }
        read.options.push_back(given);
        if (option.endsLine) {
            break;
        }
    }
    return read;
}

std::string printable(std::string_view text) {
    std::string shown;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            shown += "\\x";
            shown += "0123456789ABCDEF"[byte >> 4];
            shown += "0123456789ABCDEF"[byte & 15];
        } else {
            shown += c;
        }
    }
    return shown;
}

std::optional<std::size_t> readChoice(std::span<const Choice> choices, std::string_view value) {
    const auto sameLetters = [](std::string_view text, std::string_view lower) {
        return text.size() == lower.size() &&
               std::equal(text.begin(), text.end(), lower.begin(), [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) == b;
               });
    };
    for (std::size_t k = 0; k < choices.size(); ++k) {
        const char letter = static_cast<char>(std::tolower(choices[k].letter));
        if ((letter != 0 && sameLetters(value, std::string_view(&letter, 1))) ||
            sameLetters(value, choices[k].word)) {
            return k;
        }
    }
    return std::nullopt;
}

std::string choicesText(std::span<const Choice> choices) {
    std::string letters, words;
    for (std::size_t k = 0; k < choices.size(); ++k) {
        const std::string_view separator = k == 0 ? "" : k + 1 == choices.size() ? " or " : ", ";
        letters += std::string(separator) + choices[k].letter;
        words += std::string(separator) + std::string(choices[k].word);
    }
    return letters + " (" + words + ")";
}

std::string quoted(std::string_view value) {
    return "'" + printable(value) + "'";
}

std::string valueError(std::string_view flag, std::string_view value, std::string_view reason) {
    return std::string(flag) + " " + quoted(value) + ": " + std::string(reason);
}

std::string usageLine(std::string_view program, std::string_view reason) {
    return std::string(program) + ": " + std::string(reason) + "; try '" + std::string(program) +
           " --help'\n";
}

std::string versionLine(std::string_view program) {
    return std::string(program) + " " + std::string(programVersion()) + "\n";
}

std::string_view programVersion() {
    return COEFGEN_VERSION;
}

}  // namespace coefgen::options
