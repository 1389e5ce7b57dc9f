#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

// Lists as one line of comma-separated items, as plug-ins exchange them:
// items that are empty or hold a comma, a quote, a blank or a line break are
// quoted, their quotes doubled.
std::string joinCommaText(const std::vector<std::string>& items);
std::vector<std::string> splitCommaText(std::string_view text);

} // namespace ostrel
