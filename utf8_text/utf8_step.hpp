// One step through UTF-8 text: a character, or one maximal ill-formed subsequence.
#pragma once

#include <unicode/utf8.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace utf8_text {

// One step through UTF-8 text.
struct Utf8Step {
  std::int32_t code_point;  // Negative when the bytes are ill-formed.
  std::size_t size;         // Bytes taken, 1 to 4: the character, or one maximal ill-formed
                            // subsequence.
};

// utf8_step_at()
//
// Returns the character that starts at byte `pos` of `text` (requires `pos < text.size()`), or
// the maximal ill-formed subsequence that starts there, as the Unicode Standard recommends, so
// that stepping by `size` visits every byte of any text exactly once. Reads at most four bytes.
[[nodiscard]] inline Utf8Step utf8_step_at(std::string_view text, std::size_t pos) noexcept {
  // A sequence is at most four bytes: a four-byte window keeps ICU's 32-bit offsets exact on
  // texts of any size.
  constexpr std::size_t MAX_SEQUENCE = 4;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data() + pos);
  const auto window = static_cast<std::int32_t>(std::min(text.size() - pos, MAX_SEQUENCE));
  std::int32_t consumed = 0;
  UChar32 code_point = 0;
  U8_NEXT(bytes, consumed, window, code_point);
  return {code_point, static_cast<std::size_t>(consumed)};
}

}  // namespace utf8_text
