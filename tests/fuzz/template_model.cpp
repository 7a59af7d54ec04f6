// Built without coverage feedback: the fuzzer is to explore the program, not the model.
#include "template_model.h"

#include <algorithm>
#include <utility>

#include "fuzz_support.h"

namespace coefgen::fuzz {

namespace {

constexpr std::string_view kKeyword = "INIT (string";

std::string replaceFirst(std::string_view line, std::string_view name, std::string_view base) {
    const std::size_t at = line.find(name);
    if (at == std::string_view::npos) {
        return std::string(line);
    }
    std::string replaced(line.substr(0, at));
    replaced += base;
    replaced += line.substr(at + name.size());
    return replaced;
}

// Fills the line as the placeholder rules say; none for error 5.
std::optional<ExpectedLine> fillModel(const std::string& line, int topTableNumber) {
    const std::size_t keyword = line.find(kKeyword);
    if (keyword == std::string::npos) {
        return ExpectedLine::fixed(line);
    }
    const std::size_t opening = line.find('"', keyword + kKeyword.size());
    if (opening == std::string::npos) {
        return std::nullopt;
    }
    const std::size_t closing = line.find('"', opening + 1);
    if (closing == std::string::npos) {
        return std::nullopt;
    }
    const std::string placeholder = line.substr(opening + 1, closing - opening - 1);
    if (placeholder.size() != 4) {
        return ExpectedLine::fixed(line);
    }

    const auto word =
        initWordModel(topTableNumber, fieldNumberModel(placeholder[0], placeholder[1]),
                      fieldNumberModel(placeholder[2], placeholder[3]));
    if (word) {
        return ExpectedLine::fixed(line.substr(0, opening + 1) + *word + line.substr(closing));
    }
    return ExpectedLine{line.substr(0, opening + 1), true, placeholder, line.substr(closing)};
}

}  // namespace

ExpectedRun modelRun(std::string_view bytes, std::string_view templateName,
                     std::string_view baseName, int topTableNumber) {
    ExpectedRun run;
    const std::size_t endOfText = std::min(bytes.find('\x1A'), bytes.size());
    std::size_t at = 0;
    do {
        const std::size_t lineEnd = std::min(bytes.find_first_of("\r\n", at), endOfText);
        if (lineEnd - at > kLongestLine) {
            run.failure = 5;  // the line grows past the limit before it ends
            return run;
        }
        if (lineEnd == endOfText) {
            run.failure = 62;
            return run;
        }
        const std::string line(bytes.substr(at, lineEnd - at));
        at = lineEnd + 1;
        auto filled = fillModel(replaceFirst(line, templateName, baseName), topTableNumber);
        if (!filled) {
            run.failure = 5;
            return run;
        }
        run.lines.push_back(std::move(*filled));
    } while (at < endOfText);
    return run;
}

std::optional<std::string> mismatch(std::string_view output, const ExpectedRun& run) {
    std::size_t at = 0;
    for (std::size_t number = 0; number < run.lines.size(); ++number) {
        const ExpectedLine& line = run.lines[number];
        const std::string where = "output line " + std::to_string(number + 1);
        if (output.substr(at, line.text.size()) != line.text) {
            return where + " differs";
        }
        at += line.text.size();
        if (line.open) {
            const std::string ending = line.tail + "\r\n";
            std::optional<std::size_t> length;
            for (std::size_t candidate : {line.placeholder.size(), std::size_t{0}}) {
                const std::string_view between = output.substr(at, candidate);
                if ((between == line.placeholder || isEarlierWordOrEmpty(between)) &&
                    output.substr(at + candidate, ending.size()) == ending) {
                    length = candidate;
                    break;
                }
            }
            if (!length) {
                return where + ": a placeholder that selects no word got something else";
            }
            at += *length + line.tail.size();
        }
        if (output.substr(at, 2) != "\r\n") {
            return where + " is not ended by CR LF";
        }
        at += 2;
    }
    if (at != output.size()) {
        return "the output holds " + std::to_string(output.size() - at) + " bytes too many";
    }
    return std::nullopt;
}

}  // namespace coefgen::fuzz
