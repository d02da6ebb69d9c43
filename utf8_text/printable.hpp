// Text from files, command lines and the environment, as a message may show it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "utf8_step.hpp"

namespace utf8_text {
namespace detail {

// Whether a terminal or a text view would act on `code_point` rather than show it: ill-formed
// bytes (negative), C0 controls (line breaks and tabs included), DEL and C1 controls; the
// bidirectional formatting controls, which reorder the rest of the line (U+061C, U+200E, U+200F,
// U+202A to U+202E, U+2066 to U+2069); and the line and paragraph separators, which break it
// (U+2028, U+2029).
[[nodiscard]] constexpr bool acts_on_the_line(std::int32_t code_point) noexcept {
  return code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F) || code_point == 0x061C ||
         code_point == 0x200E || code_point == 0x200F ||
         (code_point >= 0x2028 && code_point <= 0x202E) ||
         (code_point >= 0x2066 && code_point <= 0x2069);
}

inline void append_escaped(std::string& out, std::string_view bytes) {
  constexpr std::string_view HEX_DIGITS = "0123456789ABCDEF";
  for (const char byte : bytes) {
    const auto value = static_cast<unsigned char>(byte);
    out += "\\x";
    out += HEX_DIGITS[value >> 4U];
    out += HEX_DIGITS[value & 0xFU];
  }
}

}  // namespace detail

// printable()
//
// Returns `text` as it may be shown on one line of a terminal, as valid UTF-8, without changing
// how the rest of the line reads: each ill-formed byte, C0 control (line breaks and tabs
// included), DEL, C1 control, bidirectional formatting control and line or paragraph separator
// written as its bytes in \xNN form, and everything after the first `max_chars` characters (an
// ill-formed subsequence counts as one) replaced by "...". printable("a\tb") is "a\x09b".
[[nodiscard]] inline std::string printable(
    std::string_view text, std::size_t max_chars = std::numeric_limits<std::size_t>::max()) {
  std::string shown;
  std::size_t chars = 0;
  for (std::size_t pos = 0; pos < text.size(); ++chars) {
    if (chars == max_chars) {
      return shown + "...";
    }
    const Utf8Step step = utf8_step_at(text, pos);
    const std::string_view piece = text.substr(pos, step.size);
    if (detail::acts_on_the_line(step.code_point)) {
      detail::append_escaped(shown, piece);
    } else {
      shown.append(piece);
    }
    pos += step.size;
  }
  return shown;
}

}  // namespace utf8_text
