#include "driver/names.h"

#include <algorithm>
#include <iterator>

#include "console/console.h"
#include "device/catalogue.h"
#include "device/vhdl_names.h"
#include "runtime/file_layer.h"

namespace coefgen {

namespace {

constexpr std::string_view kNetlistExtension = ".EDN";
// ".EDN" and any folder included.
constexpr std::size_t kMaxOutputNameLength = 12;

// Where the file's own name starts: after the last directory separator.
std::size_t ownNameStart(std::string_view name) {
    const std::size_t separator = name.find_last_of("/\\");
    return separator == std::string_view::npos ? 0 : separator + 1;
}

}  // namespace

std::string templateNameFor(const MultiplierRequest& request) {
    return device::templateName(request.operandSize, request.style == Style::kPipelined);
}

std::string outputFileNameFor(std::string_view answer) {
    const std::size_t own = ownNameStart(answer);
    std::string name(answer.substr(0, own));
    name += upperCase(answer.substr(own));
    if (!name.ends_with(kNetlistExtension)) {
        name += kNetlistExtension;
    }
    return name;
}

std::string baseNameOf(std::string_view outputFileName) {
    std::string_view own = outputFileName.substr(ownNameStart(outputFileName));
    own.remove_suffix(std::min(own.size(), kNetlistExtension.size()));
    return std::string(own);
}

std::optional<NameRefusal> nameRefusal(std::string_view outputFileName) {
    if (outputFileName.size() > kMaxOutputNameLength) {
        return NameRefusal::kTooLong;
    }
    // A name the file name rules refuse keeps its error number when it is opened.
    if (!files::outputNameError(outputFileName) &&
        !device::isVhdlBasicIdentifier(baseNameOf(outputFileName))) {
        return NameRefusal::kNotIdentifier;
    }
    return std::nullopt;
}

std::string_view refusalMessage(NameRefusal refusal) {
    switch (refusal) {
        case NameRefusal::kTooLong:
            return "Name must be less than 8 characters";
        case NameRefusal::kNotIdentifier:
            return "Name must be a valid VHDL identifier";
    }
    return {};
}

}  // namespace coefgen
