// Telling well-formed UTF-8 from anything else.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace text_file {

// first_invalid_utf8()
//
// Returns the byte offset of the first byte of `text` that does not belong to a well-formed
// UTF-8 sequence, or nothing when all of `text` is well-formed. Well-formed means the Unicode
// Standard's definition: no overlong forms, no surrogates, nothing above U+10FFFF, no truncated
// sequence. A byte-order mark is well-formed and is not treated specially.
[[nodiscard]] std::optional<std::size_t> first_invalid_utf8(std::string_view text) noexcept;

}  // namespace text_file
