// The Unicode White_Space property.
#pragma once

namespace app::detail {

// is_ascii_white_space()
//
// Returns whether `byte` is one of the ASCII White_Space characters: U+0009..U+000D and U+0020.
[[nodiscard]] constexpr bool is_ascii_white_space(unsigned char byte) noexcept {
  return byte == ' ' || (byte >= '\t' && byte <= '\r');
}

// is_white_space()
//
// Returns whether `c` has the Unicode White_Space property: U+0009..U+000D, U+0020, U+0085,
// U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F and U+3000. Zero-width
// characters such as U+200B are not White_Space.
[[nodiscard]] constexpr bool is_white_space(char32_t c) noexcept {
  if (c <= U' ') {
    return is_ascii_white_space(static_cast<unsigned char>(c));
  }
  switch (c) {
    case U'\u0085':
    case U'\u00A0':
    case U'\u1680':
    case U'\u2028':
    case U'\u2029':
    case U'\u202F':
    case U'\u205F':
    case U'\u3000':
      return true;
    default:
      return c >= U'\u2000' && c <= U'\u200A';
  }
}

}  // namespace app::detail
