// Telling well-formed UTF-8 from anything else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace text_file {

// One step through UTF-8 text.
struct Utf8Step {
  std::int32_t code_point;  // Negative when the bytes are ill-formed.
  std::size_t size;         // Bytes taken: the character, or one maximal ill-formed subsequence.
};

// utf8_step_at()
//
// Returns the character that starts at byte `pos` of `text` (requires `pos < text.size()`), or
// the maximal ill-formed subsequence that starts there, so that stepping by `size` visits every
// byte of any text exactly once.
[[nodiscard]] Utf8Step utf8_step_at(std::string_view text, std::size_t pos) noexcept;

// first_invalid_utf8()
//
// Returns the byte offset of the first byte of `text` that does not belong to a well-formed
// UTF-8 sequence, or nothing when all of `text` is well-formed. Well-formed means the Unicode
// Standard's definition: no overlong forms, no surrogates, nothing above U+10FFFF, no truncated
// sequence. A byte-order mark is well-formed and is not treated specially.
[[nodiscard]] std::optional<std::size_t> first_invalid_utf8(std::string_view text) noexcept;

}  // namespace text_file
