// Lenient UTF-8 decoding, one character at a time.
#pragma once

#include <cstddef>
#include <string_view>

#include "utf8_step.hpp"

namespace app::detail {

// U+FFFD REPLACEMENT CHARACTER, encoded.
inline constexpr std::string_view REPLACEMENT_CHARACTER_UTF8 = "\xEF\xBF\xBD";

// One character read from UTF-8 text.
struct DecodedChar {
  char32_t code_point;  // U+FFFD when the bytes were ill-formed.
  std::size_t size;     // Bytes consumed, 1 to 4.
  bool well_formed;     // False when the bytes were a maximal ill-formed subsequence.
};

// decode_utf8_char()
//
// Returns the character that starts at byte `pos` of `text` (requires `pos < text.size()`).
// Ill-formed input is consumed one maximal ill-formed subsequence at a time, as the Unicode
// Standard recommends, so every byte of any input belongs to exactly one character.
[[nodiscard]] inline DecodedChar decode_utf8_char(std::string_view text, std::size_t pos) noexcept {
  const utf8_text::Utf8Step step = utf8_text::utf8_step_at(text, pos);
  if (step.code_point < 0) {
    return {U'\uFFFD', step.size, false};
  }
  return {static_cast<char32_t>(step.code_point), step.size, true};
}

}  // namespace app::detail
