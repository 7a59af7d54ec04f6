// The seven templates: each one's placed design and file text.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "architecture.h"

namespace coefgen::templategen {

inline constexpr std::array<std::string_view, 7> kTemplateNames = {
    "KCM8C", "KCM8R", "KCM12C", "KCM12R", "KCM16C", "KCM16R", "KCM20R"};

// The placed multiplier of a template name, laid out on its report picture. Throws
// std::invalid_argument for an unknown name, std::runtime_error when it does not fit.
Architecture buildTemplate(std::string_view templateName);

// The template file's text.
std::string templateText(std::string_view templateName);

}  // namespace coefgen::templategen
