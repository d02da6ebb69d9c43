// Text from files and command lines, as a message may show it.
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

namespace app {

// printable()
//
// Returns `text` as it may be shown on one line of a terminal: every ill-formed UTF-8 byte, C0
// control (line breaks and tabs included), DEL and C1 control written as \xNN, and everything
// after the first `max_chars` characters replaced by "...".
[[nodiscard]] std::string printable(
    std::string_view text, std::size_t max_chars = std::numeric_limits<std::size_t>::max());

}  // namespace app
