// The Unicode White_Space property, and the bytes that start its characters in UTF-8.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>
#include <utility>

namespace app::detail {

// is_ascii_white_space()
//
// Returns whether `byte` is one of the ASCII White_Space characters: U+0009..U+000D and U+0020.
[[nodiscard]] constexpr bool is_ascii_white_space(unsigned char byte) noexcept {
  return byte == ' ' || (byte >= '\t' && byte <= '\r');
}

// The White_Space characters beyond ASCII, in increasing order. Zero-width characters such as
// U+200B are not White_Space.
inline constexpr std::array<char32_t, 19> NON_ASCII_WHITE_SPACE{
    U'\u0085', U'\u00A0', U'\u1680', U'\u2000', U'\u2001', U'\u2002', U'\u2003',
    U'\u2004', U'\u2005', U'\u2006', U'\u2007', U'\u2008', U'\u2009', U'\u200A',
    U'\u2028', U'\u2029', U'\u202F', U'\u205F', U'\u3000'};

// is_listed_white_space() with the indices of NON_ASCII_WHITE_SPACE: one comparison per
// character, which the compilers turn into the few range tests of a switch.
template <std::size_t... INDEX>
[[nodiscard, gnu::always_inline]] constexpr bool is_listed_white_space(
    char32_t c, std::index_sequence<INDEX...> /*indices*/) noexcept {
  return ((c == NON_ASCII_WHITE_SPACE[INDEX]) || ...);
}

// is_white_space()
//
// Returns whether `c` has the Unicode White_Space property: U+0009..U+000D, U+0020 and the
// characters of NON_ASCII_WHITE_SPACE.
[[nodiscard]] constexpr bool is_white_space(char32_t c) noexcept {
  if (c <= U' ') {
    return is_ascii_white_space(static_cast<unsigned char>(c));
  }
  return is_listed_white_space(c, std::make_index_sequence<NON_ASCII_WHITE_SPACE.size()>{});
}

// A set of bytes, as runs of consecutive bytes in increasing order, for tests that compile to a
// comparison per run.
struct ByteRuns {
  struct Run {
    unsigned char first;
    unsigned char last;
  };
  std::array<Run, 8> runs{};
  std::size_t count = 0;
};

// utf8_lead_byte()
//
// Returns the first byte of the UTF-8 encoding of the code point `c` (requires c <= U+10FFFF).
[[nodiscard]] constexpr unsigned char utf8_lead_byte(char32_t c) noexcept {
  if (c < 0x80) {
    return static_cast<unsigned char>(c);
  }
  if (c < 0x800) {
    return static_cast<unsigned char>(0xC0 | (c >> 6));
  }
  if (c < 0x10000) {
    return static_cast<unsigned char>(0xE0 | (c >> 12));
  }
  return static_cast<unsigned char>(0xF0 | (c >> 18));
}

// white_space_lead_bytes()
//
// Returns the bytes that start the UTF-8 encoding of a White_Space character beyond ASCII,
// leaving out the characters of `excluded`: C2, E1, E2 and E3 when none is left out.
[[nodiscard]] consteval ByteRuns white_space_lead_bytes(std::span<const char32_t> excluded = {}) {
  std::array<bool, 256> leads{};
  for (const char32_t c : NON_ASCII_WHITE_SPACE) {
    bool left_out = false;
    for (const char32_t skipped : excluded) {
      left_out = left_out || skipped == c;
    }
    if (!left_out) {
      leads.at(utf8_lead_byte(c)) = true;
    }
  }
  ByteRuns set;
  for (std::size_t byte = 0; byte < leads.size(); ++byte) {
    if (!leads.at(byte)) {
      continue;
    }
    const auto value = static_cast<unsigned char>(byte);
    if (set.count != 0 && std::size_t{set.runs.at(set.count - 1).last} + 1 == byte) {
      set.runs.at(set.count - 1).last = value;
    } else {
      set.runs.at(set.count++) = {value, value};
    }
  }
  return set;
}

// in_byte_runs()
//
// Returns whether `byte` is in `SET`, with one comparison per run.
template <ByteRuns::Run RUN>
[[nodiscard, gnu::always_inline]] constexpr bool in_byte_run(unsigned char byte) noexcept {
  if constexpr (RUN.first == RUN.last) {
    return byte == RUN.first;
  } else {
    return byte >= RUN.first && byte <= RUN.last;
  }
}
template <ByteRuns SET, std::size_t... INDEX>
[[nodiscard, gnu::always_inline]] constexpr bool in_byte_runs(
    unsigned char byte, std::index_sequence<INDEX...> /*runs*/) noexcept {
  return (... || in_byte_run<SET.runs[INDEX]>(byte));
}
template <ByteRuns SET>
[[nodiscard, gnu::always_inline]] constexpr bool in_byte_runs(unsigned char byte) noexcept {
  return in_byte_runs<SET>(byte, std::make_index_sequence<SET.count>{});
}

// The bytes that start a White_Space character beyond ASCII.
inline constexpr ByteRuns WHITE_SPACE_LEAD_BYTES = white_space_lead_bytes();

// U+3000 IDEOGRAPHIC SPACE, encoded: the whitespace of CJK text, and the only multi-byte
// whitespace that commonly comes in long runs.
inline constexpr std::string_view IDEOGRAPHIC_SPACE_UTF8 = "\xE3\x80\x80";

// The lead bytes of the whitespace that the block steps look for only in blocks that hold one:
// that of every White_Space character beyond ASCII but U+3000.
inline constexpr ByteRuns OTHER_WHITE_SPACE_LEAD_BYTES =
    white_space_lead_bytes(std::array{U'\u3000'});

// may_start_white_space()
//
// Returns whether the byte at `pos` could begin a White_Space character: ASCII whitespace or the
// lead byte of a multi-byte one. False at the end of `text` (requires `pos <= text.size()`).
[[nodiscard]] constexpr bool may_start_white_space(std::string_view text,
                                                   std::size_t pos) noexcept {
  if (pos == text.size()) {
    return false;
  }
  const auto byte = static_cast<unsigned char>(text[pos]);
  return is_ascii_white_space(byte) || in_byte_runs<WHITE_SPACE_LEAD_BYTES>(byte);
}

}  // namespace app::detail
