// The fast paths of the flattening walk: skipping runs of whitespace and flattening plain ASCII
// text a block at a time. They use SSE2, which every x86-64 processor has, and portable scalar
// code elsewhere; long runs of ASCII whitespace switch to AVX2 when the processor has it, checked
// at run time. Defining DASHBOARD_FORCE_SCALAR selects the scalar code everywhere, so that it is
// built and tested on x86-64 too.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <string_view>

#include "white_space.hpp"

#if defined(__SSE2__) && !defined(DASHBOARD_FORCE_SCALAR)
#define DASHBOARD_WHITE_SPACE_SCAN_SSE2 1
#include <emmintrin.h>
#if defined(__GNUC__)
#define DASHBOARD_WHITE_SPACE_SCAN_AVX2 1
#include <immintrin.h>
#endif
#endif

namespace app::detail {

// U+3000 IDEOGRAPHIC SPACE, encoded: the whitespace of CJK text, and the only multi-byte
// whitespace that commonly comes in long runs.
inline constexpr std::string_view IDEOGRAPHIC_SPACE_UTF8 = "\xE3\x80\x80";

// The bytes flatten_ascii_block() reads and writes at a time.
inline constexpr std::size_t ASCII_BLOCK_SIZE = 16;

// starts_ideographic_space()
//
// Returns whether a U+3000 encoding starts at byte `pos` of `text` (requires
// `pos <= text.size()`).
[[nodiscard]] constexpr bool starts_ideographic_space(std::string_view text,
                                                      std::size_t pos) noexcept {
  return text.size() - pos >= IDEOGRAPHIC_SPACE_UTF8.size() &&
         text[pos] == IDEOGRAPHIC_SPACE_UTF8[0] && text[pos + 1] == IDEOGRAPHIC_SPACE_UTF8[1] &&
         text[pos + 2] == IDEOGRAPHIC_SPACE_UTF8[2];
}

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
  return is_ascii_white_space(byte) || byte == 0xC2 || (byte >= 0xE1 && byte <= 0xE3);
}

#ifdef DASHBOARD_WHITE_SPACE_SCAN_SSE2

namespace sse2 {

// The 16 bytes at `bytes`, which need no alignment.
[[nodiscard]] inline __m128i load(const char* bytes) noexcept {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

// All ones in the lanes of `bytes` that hold ASCII whitespace.
[[nodiscard]] inline __m128i ascii_white_space_lanes(__m128i bytes) noexcept {
  // SSE2 compares bytes as signed only: shifting by 119 maps '\t'..'\r' onto -128..-124 and
  // every other byte above -124.
  const __m128i shifted = _mm_add_epi8(bytes, _mm_set1_epi8(119));
  const __m128i controls = _mm_cmplt_epi8(shifted, _mm_set1_epi8(-123));
  return _mm_or_si128(controls, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')));
}

// One bit per lane, lane 0 lowest: set where the lane's top bit is.
[[nodiscard]] inline unsigned lane_bits(__m128i lanes) noexcept {
  return static_cast<unsigned>(_mm_movemask_epi8(lanes));
}

constexpr unsigned ALL_LANES = 0xFFFF;

// The number of ASCII whitespace bytes that the 16 bytes at `bytes` start with, 16 when all are.
[[nodiscard]] inline std::size_t ascii_white_space_prefix(const char* bytes) noexcept {
  return static_cast<std::size_t>(std::countr_one(lane_bits(ascii_white_space_lanes(load(bytes)))));
}

}  // namespace sse2

#endif

#ifdef DASHBOARD_WHITE_SPACE_SCAN_AVX2

namespace avx2 {

// Whether this processor and operating system run AVX2 code; asked once per process.
[[nodiscard]] inline bool available() noexcept {
  static const bool supported = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return supported;
}

// All ones in the lanes of the 32 bytes at `bytes` that hold ASCII whitespace, mapped as in
// sse2::ascii_white_space_lanes().
[[nodiscard, gnu::target("avx2")]] inline __m256i ascii_white_space_lanes(
    const char* bytes) noexcept {
  const __m256i loaded = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
  const __m256i shifted = _mm256_add_epi8(loaded, _mm256_set1_epi8(119));
  const __m256i controls = _mm256_cmpgt_epi8(_mm256_set1_epi8(-123), shifted);
  return _mm256_or_si256(controls, _mm256_cmpeq_epi8(loaded, _mm256_set1_epi8(' ')));
}

// skip_white_space_steps()
//
// Returns the first position at or after `pos`, in steps of 128 bytes, from which the next 128
// bytes are not all ASCII whitespace or fewer than 128 bytes remain. Requires available().
[[nodiscard, gnu::target("avx2")]] inline std::size_t skip_white_space_steps(
    std::string_view text, std::size_t pos) noexcept {
  constexpr std::size_t LANES = 32;
  constexpr std::size_t STEP = 4 * LANES;
  while (text.size() - pos >= STEP) {
    const char* step = text.data() + pos;
    const __m256i first =
        _mm256_and_si256(ascii_white_space_lanes(step), ascii_white_space_lanes(step + LANES));
    const __m256i second = _mm256_and_si256(ascii_white_space_lanes(step + 2 * LANES),
                                            ascii_white_space_lanes(step + 3 * LANES));
    if (_mm256_movemask_epi8(_mm256_and_si256(first, second)) != -1) {
      break;
    }
    pos += STEP;
  }
  return pos;
}

}  // namespace avx2

#endif

// skip_ascii_white_space()
//
// Returns the position of the first byte at or after `pos` that is not ASCII whitespace, or
// text.size() when there is none. Reads no byte before `pos` or at or after text.size().
[[nodiscard]] inline std::size_t skip_ascii_white_space(std::string_view text,
                                                        std::size_t pos) noexcept {
#ifdef DASHBOARD_WHITE_SPACE_SCAN_SSE2
  // Four blocks per step, tested together: long runs cost about one comparison per block.
  constexpr std::size_t STEP = 4 * ASCII_BLOCK_SIZE;
#ifdef DASHBOARD_WHITE_SPACE_SCAN_AVX2
  // Most runs are short; the wider loop pays for its check only on long ones.
  constexpr std::size_t STEPS_BEFORE_AVX2 = 4;
  std::size_t steps = 0;
#endif
  // The first block alone: short runs end there, before the wider steps start.
  if (text.size() - pos >= ASCII_BLOCK_SIZE) {
    const std::size_t white = sse2::ascii_white_space_prefix(text.data() + pos);
    if (white != ASCII_BLOCK_SIZE) {
      return pos + white;
    }
    pos += ASCII_BLOCK_SIZE;
  }
  while (text.size() - pos >= STEP) {
#ifdef DASHBOARD_WHITE_SPACE_SCAN_AVX2
    if (++steps > STEPS_BEFORE_AVX2 && avx2::available()) {
      pos = avx2::skip_white_space_steps(text, pos);
      break;
    }
#endif
    const char* step = text.data() + pos;
    const __m128i first = _mm_and_si128(sse2::ascii_white_space_lanes(sse2::load(step)),
                                        sse2::ascii_white_space_lanes(sse2::load(step + 16)));
    const __m128i second = _mm_and_si128(sse2::ascii_white_space_lanes(sse2::load(step + 32)),
                                         sse2::ascii_white_space_lanes(sse2::load(step + 48)));
    if (sse2::lane_bits(_mm_and_si128(first, second)) != sse2::ALL_LANES) {
      break;
    }
    pos += STEP;
  }
  while (text.size() - pos >= ASCII_BLOCK_SIZE) {
    const std::size_t white = sse2::ascii_white_space_prefix(text.data() + pos);
    if (white != ASCII_BLOCK_SIZE) {
      return pos + white;
    }
    pos += ASCII_BLOCK_SIZE;
  }
#endif
  while (pos < text.size() && is_ascii_white_space(static_cast<unsigned char>(text[pos]))) {
    ++pos;
  }
  return pos;
}

// skip_ideographic_spaces()
//
// Returns the end of the run of U+3000 encodings that starts at `pos`: `pos` itself when none
// starts there, text.size() at most.
[[nodiscard]] inline std::size_t skip_ideographic_spaces(std::string_view text,
                                                         std::size_t pos) noexcept {
#ifdef DASHBOARD_WHITE_SPACE_SCAN_SSE2
  // Three blocks hold sixteen whole encodings, so every step starts the pattern afresh.
  constexpr std::size_t STEP = 3 * ASCII_BLOCK_SIZE;
  static constexpr std::array<char, STEP> PATTERN = [] {
    std::array<char, STEP> pattern{};
    for (std::size_t i = 0; i < STEP; ++i) {
      pattern[i] = IDEOGRAPHIC_SPACE_UTF8[i % IDEOGRAPHIC_SPACE_UTF8.size()];
    }
    return pattern;
  }();
  const __m128i first = sse2::load(PATTERN.data());
  const __m128i second = sse2::load(PATTERN.data() + 16);
  const __m128i third = sse2::load(PATTERN.data() + 32);
  while (text.size() - pos >= STEP) {
    const char* step = text.data() + pos;
    const __m128i equal =
        _mm_and_si128(_mm_cmpeq_epi8(sse2::load(step), first),
                      _mm_and_si128(_mm_cmpeq_epi8(sse2::load(step + 16), second),
                                    _mm_cmpeq_epi8(sse2::load(step + 32), third)));
    if (sse2::lane_bits(equal) != sse2::ALL_LANES) {
      break;
    }
    pos += STEP;
  }
#endif
  while (starts_ideographic_space(text, pos)) {
    pos += IDEOGRAPHIC_SPACE_UTF8.size();
  }
  return pos;
}

#ifdef DASHBOARD_WHITE_SPACE_SCAN_SSE2

namespace sse2 {

// Which lanes of a block whitespace characters cover.
struct WhiteSpaceCover {
  unsigned lanes;    // One bit per lane of the block, as lane_bits() gives them.
  unsigned carried;  // Lanes of the next block covered by characters that start in this one.
};

[[nodiscard]] inline __m128i equal(__m128i bytes, unsigned char byte) noexcept {
  return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(byte)));
}

// The lanes covered by whitespace characters that start in the block at `block`, assuming a
// character starts at its first byte; reads two bytes beyond the block, where a character
// starting in its last lane ends.
[[nodiscard]] inline WhiteSpaceCover white_space_cover(const char* block) noexcept {
  const __m128i first = load(block);
  const __m128i second = load(block + 1);
  const __m128i third = load(block + 2);
  // U+0085 and U+00A0.
  const __m128i two_byte =
      _mm_and_si128(equal(first, 0xC2), _mm_or_si128(equal(second, 0x85), equal(second, 0xA0)));
  // U+1680.
  const __m128i ogham =
      _mm_and_si128(equal(first, 0xE1), _mm_and_si128(equal(second, 0x9A), equal(third, 0x80)));
  // U+2000..U+200A, U+2028, U+2029, U+202F and U+205F.
  const __m128i up_to_0a =
      _mm_cmpeq_epi8(_mm_subs_epu8(_mm_sub_epi8(third, _mm_set1_epi8(static_cast<char>(0x80))),
                                   _mm_set1_epi8(0x0A)),
                     _mm_setzero_si128());
  const __m128i general_80 = _mm_and_si128(
      equal(second, 0x80), _mm_or_si128(_mm_or_si128(up_to_0a, equal(third, 0xA8)),
                                        _mm_or_si128(equal(third, 0xA9), equal(third, 0xAF))));
  const __m128i general_81 = _mm_and_si128(equal(second, 0x81), equal(third, 0x9F));
  const __m128i general = _mm_and_si128(equal(first, 0xE2), _mm_or_si128(general_80, general_81));
  // U+3000.
  const __m128i ideographic =
      _mm_and_si128(equal(first, 0xE3), _mm_and_si128(equal(second, 0x80), equal(third, 0x80)));

  const unsigned two = lane_bits(two_byte);
  const unsigned three = lane_bits(_mm_or_si128(ogham, _mm_or_si128(general, ideographic)));
  const unsigned covered = lane_bits(ascii_white_space_lanes(first)) | two | (two << 1) | three |
                           (three << 1) | (three << 2);
  return {covered & ALL_LANES, covered >> ASCII_BLOCK_SIZE};
}

}  // namespace sse2

#endif

// skip_mixed_white_space()
//
// Returns a position at or after `pos` (which must start a character) such that the bytes
// between are whole White_Space characters of any kind, mixed freely; text.size() at most. It
// goes a block at a time, stops at the first character that is not whitespace and leaves the
// last bytes of the text, and everything in the scalar build, to the caller.
[[nodiscard]] inline std::size_t skip_mixed_white_space(std::string_view text,
                                                        std::size_t pos) noexcept {
#ifdef DASHBOARD_WHITE_SPACE_SCAN_SSE2
  constexpr std::size_t LOOKAHEAD = 2;
  unsigned carried = 0;
  while (text.size() - pos >= ASCII_BLOCK_SIZE + LOOKAHEAD) {
    const sse2::WhiteSpaceCover cover = sse2::white_space_cover(text.data() + pos);
    const unsigned covered = cover.lanes | carried;
    if (covered != sse2::ALL_LANES) {
      // Everything before the first uncovered lane is whole characters, so it starts one.
      return pos + static_cast<std::size_t>(std::countr_one(covered));
    }
    carried = cover.carried;
    pos += ASCII_BLOCK_SIZE;
  }
  // The carried lanes end a character begun in the last block.
  return pos + static_cast<std::size_t>(std::countr_one(carried));
#else
  static_cast<void>(text);
  return pos;
#endif
}

// flatten_ascii_block()
//
// Flattens the ASCII_BLOCK_SIZE bytes at `in` in one step when that needs no collapsing: all of
// them are ASCII and no whitespace byte follows another. Returns 0 when it does not apply, and
// `out` holds nothing of use. Otherwise writes the block to `out` (ASCII_BLOCK_SIZE bytes) with
// each whitespace byte replaced by U+0020 and returns how many of them belong to the flattened
// text: all of them, or all but the last when the block ends in whitespace, whose separator
// depends on what follows. A leading whitespace byte is kept: the caller applies the block right
// after a word character.
[[nodiscard]] inline std::size_t flatten_ascii_block(const char* in, char* out) noexcept {
#ifdef DASHBOARD_WHITE_SPACE_SCAN_SSE2
  const __m128i bytes = sse2::load(in);
  const __m128i white_lanes = sse2::ascii_white_space_lanes(bytes);
  const unsigned white = sse2::lane_bits(white_lanes);
  // The sign bit of a byte is set exactly when it is not ASCII.
  if (sse2::lane_bits(bytes) != 0 || (white & (white << 1)) != 0) {
    return 0;
  }
  const __m128i spaces = _mm_and_si128(white_lanes, _mm_set1_epi8(' '));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                   _mm_or_si128(_mm_andnot_si128(white_lanes, bytes), spaces));
  const bool ends_white = (white >> (ASCII_BLOCK_SIZE - 1)) != 0;
#else
  bool ends_white = false;
  for (std::size_t i = 0; i < ASCII_BLOCK_SIZE; ++i) {
    const auto byte = static_cast<unsigned char>(in[i]);
    const bool white = is_ascii_white_space(byte);
    if (byte >= 0x80 || (white && ends_white)) {
      return 0;
    }
    out[i] = white ? ' ' : in[i];
    ends_white = white;
  }
#endif
  return ends_white ? ASCII_BLOCK_SIZE - 1 : ASCII_BLOCK_SIZE;
}

}  // namespace app::detail
