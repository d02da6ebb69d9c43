#include "command_line.hpp"

#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>

namespace check_harness::detail {
namespace {

bool looks_like_option(std::string_view arg) {
  return (arg.size() > 1 && arg.front() == '-') || arg.starts_with("/gtest");
}

void append_escaped_byte(std::string& out, std::uint8_t byte) {
  constexpr std::string_view HEX_DIGITS = "0123456789ABCDEF";
  out += "\\x";
  out += HEX_DIGITS[byte >> 4];
  out += HEX_DIGITS[byte & 0xF];
}

}  // namespace

Selection parse_selection(std::span<const char* const> args) {
  Selection selection;
  for (const std::string_view arg : args) {
    if (arg == "--help") {
      selection.help = true;
    } else if (looks_like_option(arg)) {
      if (!selection.unknown_option) {
        selection.unknown_option = std::string{arg};
      }
    } else {
      selection.words.emplace_back(arg);
    }
  }
  return selection;
}

bool is_selected(const Selection& selection, std::string_view name) {
  return selection.words.empty() ||
         std::any_of(selection.words.begin(), selection.words.end(),
                     [name](const std::string& word) { return name.find(word) != name.npos; });
}

std::string shown_argument(std::string_view arg) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(arg.data());
  std::string shown;
  std::size_t chars = 0;
  std::size_t pos = 0;
  while (pos < arg.size()) {
    if (chars == MAX_SHOWN_ARGUMENT_CHARS) {
      return shown + "...";
    }
    // A four-byte window keeps ICU's 32-bit offsets exact for arguments of any size.
    const auto window = static_cast<std::int32_t>(std::min<std::size_t>(arg.size() - pos, 4));
    std::int32_t consumed = 0;
    UChar32 code_point = 0;
    U8_NEXT(bytes + pos, consumed, window, code_point);
    // Ill-formed bytes (negative), C0 controls, DEL and C1 controls, which terminals obey.
    if (code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F)) {
      for (std::int32_t i = 0; i < consumed; ++i) {
        append_escaped_byte(shown, bytes[pos + static_cast<std::size_t>(i)]);
      }
    } else {
      shown.append(arg.substr(pos, static_cast<std::size_t>(consumed)));
    }
    pos += static_cast<std::size_t>(consumed);
    ++chars;
  }
  return shown;
}

}  // namespace check_harness::detail
