// Lenient UTF-8 decoding, one character at a time.
#pragma once

#include <unicode/utf8.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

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
  // A sequence is at most four bytes: a four-byte window keeps ICU's 32-bit offsets exact on
  // texts of any size.
  constexpr std::int32_t MAX_SEQUENCE = 4;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data() + pos);
  const auto length =
      static_cast<std::int32_t>(std::min<std::size_t>(text.size() - pos, MAX_SEQUENCE));
  std::int32_t consumed = 0;
  UChar32 code_point = 0;
  U8_NEXT(bytes, consumed, length, code_point);
  if (code_point < 0) {
    return {U'\uFFFD', static_cast<std::size_t>(consumed), false};
  }
  return {static_cast<char32_t>(code_point), static_cast<std::size_t>(consumed), true};
}

}  // namespace app::detail
