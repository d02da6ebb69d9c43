// The block steps of the flattening walk, written once for every instruction set: skipping runs
// of whitespace and flattening text BLOCK_SIZE bytes at a time. Each kernel supplies the operations
// on one block (see VectorOps); nothing here reads a byte outside the text it is given.
#pragma once

#include <array>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "flatten_sink.hpp"
#include "white_space.hpp"

namespace app::detail {

// U+3000 IDEOGRAPHIC SPACE, encoded: the whitespace of CJK text, and the only multi-byte
// whitespace that commonly comes in long runs.
inline constexpr std::string_view IDEOGRAPHIC_SPACE_UTF8 = "\xE3\x80\x80";

// All lanes of a block, as VectorOps::lane_bits() gives them.
inline constexpr unsigned ALL_LANES = (1U << BLOCK_SIZE) - 1;

// VectorOps
//
// One instruction set's operations on blocks of BLOCK_SIZE bytes. A mask has all bits set in
// the lanes where it holds and none elsewhere; lane 0 is the byte at the lowest address.
//   load(bytes)           the block at `bytes`, which needs no alignment
//   store(bytes, block)   writes the block to `bytes`
//   broadcast(byte)       a block of `byte`
//   equal(block, byte)    the lanes equal to `byte`
//   same(block, block)    the lanes where both blocks hold the same byte
//   at_least(block, byte) the lanes at or above `byte`, compared unsigned
//   both, either, but_not the lanes of both masks, of either, of the first and not the second
//   blend(mask, a, b)     `a` in the lanes of `mask`, `b` elsewhere
//   next<N>(block)        lane i holds lane i + N of `block`; the last N lanes hold zero
//   lane_bits(mask)       bit i set where lane i of `mask` is
// Their definitions are always inlined: kernels built for different processors must share no
// out-of-line copy, which the linker could pick for a processor that lacks its instructions.
template <typename Ops>
concept VectorOps = requires(const char* in, char* out, typename Ops::Vector v, unsigned char b) {
  { Ops::load(in) } -> std::same_as<typename Ops::Vector>;
  Ops::store(out, v);
  { Ops::broadcast(b) } -> std::same_as<typename Ops::Vector>;
  { Ops::equal(v, b) } -> std::same_as<typename Ops::Vector>;
  { Ops::same(v, v) } -> std::same_as<typename Ops::Vector>;
  { Ops::at_least(v, b) } -> std::same_as<typename Ops::Vector>;
  { Ops::both(v, v) } -> std::same_as<typename Ops::Vector>;
  { Ops::either(v, v) } -> std::same_as<typename Ops::Vector>;
  { Ops::but_not(v, v) } -> std::same_as<typename Ops::Vector>;
  { Ops::blend(v, v, v) } -> std::same_as<typename Ops::Vector>;
  { Ops::template next<1>(v) } -> std::same_as<typename Ops::Vector>;
  { Ops::lane_bits(v) } -> std::same_as<unsigned>;
};

// What a flattening block step gives the walk.
struct FlatBlock {
  std::size_t read;     // Bytes of the text taken; 0 when the step does not apply.
  std::size_t written;  // Bytes of flattened text written, a trailing separator excluded.
  std::size_t chars;    // The characters among them.
  bool ends_white;      // The bytes taken end in whitespace, whose separator depends on what
                        // follows.
};

// COMPRESS_INDICES
//
// For each mask of eight lanes, the indices of its lanes in order, one a byte from the lowest
// byte; the bytes beyond them hold 0x80. A byte shuffle by these indices moves the lanes of the
// mask to the front: the table behind compress() in kernels whose processor has one.
inline constexpr std::array<std::uint64_t, 256> COMPRESS_INDICES = [] {
  std::array<std::uint64_t, 256> table{};
  for (unsigned mask = 0; mask < table.size(); ++mask) {
    std::uint64_t indices = 0;
    unsigned filled = 0;
    for (unsigned lane = 0; lane < 8; ++lane) {
      if (((mask >> lane) & 1U) != 0) {
        indices |= std::uint64_t{lane} << (8 * filled++);
      }
    }
    for (; filled < 8; ++filled) {
      indices |= std::uint64_t{0x80} << (8 * filled);
    }
    table.at(mask) = indices;
  }
  return table;
}();

// BlockScan
//
// The block steps of one kernel, built on its VectorOps. An `Ops` that also provides
// `skip_long_ascii_white_space(text, pos)` (a wider loop, returning where the next wide step
// would not be all ASCII whitespace) gets it for long runs; one that provides
// `compress(block, lanes, out)` (writes to `out`, which has BLOCK_SIZE bytes of room, the lanes of
// `block` that the lane mask `lanes` has, in order, and returns how many) gets it for compacting
// whitespace runs.
template <VectorOps Ops>
struct BlockScan {
  using Vector = typename Ops::Vector;

  // The lanes of `block` that hold ASCII whitespace: U+0009..U+000D and U+0020.
  [[nodiscard]] static Vector ascii_white_space(Vector block) noexcept {
    return Ops::either(Ops::equal(block, ' '),
                       Ops::but_not(Ops::at_least(block, '\t'), Ops::at_least(block, '\r' + 1)));
  }

  // skip_ascii_white_space()
  //
  // Returns the position of the first byte at or after `pos` that is not ASCII whitespace, or
  // text.size() when there is none. Reads no byte before `pos` or at or after text.size().
  [[nodiscard]] static std::size_t skip_ascii_white_space(std::string_view text,
                                                          std::size_t pos) noexcept {
    // Four blocks per step, tested together: long runs cost about one comparison per block.
    constexpr std::size_t STEP = 4 * BLOCK_SIZE;
    // Most runs are short; a wider loop pays for its set-up only on long ones.
    constexpr std::size_t STEPS_BEFORE_WIDE = 4;
    // The first block alone: short runs end there, before the wider steps start.
    if (text.size() - pos >= BLOCK_SIZE) {
      const unsigned white = Ops::lane_bits(ascii_white_space(Ops::load(text.data() + pos)));
      if (white != ALL_LANES) {
        return pos + static_cast<std::size_t>(std::countr_one(white));
      }
      pos += BLOCK_SIZE;
    }
    for (std::size_t steps = 0; text.size() - pos >= STEP; ++steps) {
      if constexpr (requires { Ops::skip_long_ascii_white_space(text, pos); }) {
        if (steps == STEPS_BEFORE_WIDE) {
          pos = Ops::skip_long_ascii_white_space(text, pos);
          break;
        }
      }
      const char* step = text.data() + pos;
      const Vector first = Ops::both(ascii_white_space(Ops::load(step)),
                                     ascii_white_space(Ops::load(step + BLOCK_SIZE)));
      const Vector second = Ops::both(ascii_white_space(Ops::load(step + 2 * BLOCK_SIZE)),
                                      ascii_white_space(Ops::load(step + 3 * BLOCK_SIZE)));
      if (Ops::lane_bits(Ops::both(first, second)) != ALL_LANES) {
        break;
      }
      pos += STEP;
    }
    while (text.size() - pos >= BLOCK_SIZE) {
      const unsigned white = Ops::lane_bits(ascii_white_space(Ops::load(text.data() + pos)));
      if (white != ALL_LANES) {
        return pos + static_cast<std::size_t>(std::countr_one(white));
      }
      pos += BLOCK_SIZE;
    }
    while (pos < text.size() && is_ascii_white_space(static_cast<unsigned char>(text[pos]))) {
      ++pos;
    }
    return pos;
  }

  // starts_ideographic_space()
  //
  // Returns whether a U+3000 encoding starts at byte `pos` of `text` (requires
  // `pos <= text.size()`).
  [[nodiscard]] static bool starts_ideographic_space(std::string_view text,
                                                     std::size_t pos) noexcept {
    return text.size() - pos >= IDEOGRAPHIC_SPACE_UTF8.size() &&
           text[pos] == IDEOGRAPHIC_SPACE_UTF8[0] && text[pos + 1] == IDEOGRAPHIC_SPACE_UTF8[1] &&
           text[pos + 2] == IDEOGRAPHIC_SPACE_UTF8[2];
  }

  // skip_ideographic_spaces()
  //
  // Returns the end of the run of U+3000 encodings that starts at `pos`: `pos` itself when none
  // starts there, text.size() at most.
  [[nodiscard]] static std::size_t skip_ideographic_spaces(std::string_view text,
                                                           std::size_t pos) noexcept {
    // Three blocks hold sixteen whole encodings, so every step starts the pattern afresh.
    constexpr std::size_t STEP = 3 * BLOCK_SIZE;
    static constexpr std::array<char, STEP> PATTERN = [] {
      std::array<char, STEP> pattern{};
      for (std::size_t i = 0; i < STEP; ++i) {
        pattern[i] = IDEOGRAPHIC_SPACE_UTF8[i % IDEOGRAPHIC_SPACE_UTF8.size()];
      }
      return pattern;
    }();
    const Vector first = Ops::load(PATTERN.data());
    const Vector second = Ops::load(PATTERN.data() + BLOCK_SIZE);
    const Vector third = Ops::load(PATTERN.data() + 2 * BLOCK_SIZE);
    while (text.size() - pos >= STEP) {
      const char* step = text.data() + pos;
      const Vector equal = Ops::both(Ops::same(Ops::load(step), first),
                                     Ops::both(Ops::same(Ops::load(step + BLOCK_SIZE), second),
                                               Ops::same(Ops::load(step + 2 * BLOCK_SIZE), third)));
      if (Ops::lane_bits(equal) != ALL_LANES) {
        break;
      }
      pos += STEP;
    }
    while (starts_ideographic_space(text, pos)) {
      pos += IDEOGRAPHIC_SPACE_UTF8.size();
    }
    return pos;
  }

  // skip_mixed_white_space()
  //
  // Returns a position at or after `pos` (which must start a character) such that the bytes
  // between are whole White_Space characters of any kind, mixed freely; text.size() at most. It
  // goes a block at a time, stops at the first character that is not whitespace and leaves the
  // last bytes of the text to the caller.
  [[nodiscard]] static std::size_t skip_mixed_white_space(std::string_view text,
                                                          std::size_t pos) noexcept {
    // A character starting in the last lane of a block ends two bytes beyond it.
    constexpr std::size_t LOOKAHEAD = 2;
    unsigned carried = 0;
    while (text.size() - pos >= BLOCK_SIZE + LOOKAHEAD) {
      const WhiteSpaceCover cover = white_space_cover(text.data() + pos);
      const unsigned covered = cover.lanes | carried;
      if (covered != ALL_LANES) {
        // Everything before the first uncovered lane is whole characters, so it starts one.
        return pos + static_cast<std::size_t>(std::countr_one(covered));
      }
      carried = cover.carried;
      pos += BLOCK_SIZE;
    }
    // The carried lanes end a character begun in the last block.
    return pos + static_cast<std::size_t>(std::countr_one(carried));
  }

  // flatten_block()
  //
  // Flattens the longest start of the first `size` of the BLOCK_SIZE bytes at `in` (1 to
  // BLOCK_SIZE; the bytes beyond are 0xFF, which never starts a character), applied right
  // after a word character, that is whole, well-formed characters whose only whitespace is
  // ASCII and U+3000: writes to `out` (BLOCK_SIZE bytes of room) those bytes with each
  // whitespace run reduced to one U+0020. A leading whitespace character is kept as the
  // separator after that word; a trailing one is not counted, since what follows decides it.
  // Reads nothing beyond the block: a character that continues beyond it is left out, and so
  // is other whitespace, for the walk. Inlined into the walk's one call site, where its result
  // then stays in registers.
  [[nodiscard, gnu::always_inline]] static FlatBlock flatten_block(const char* in, std::size_t size,
                                                                   char* out) noexcept {
    const Vector bytes = Ops::load(in);
    const unsigned not_ascii = Ops::lane_bits(Ops::at_least(bytes, 0x80));
    if ((not_ascii & ((1U << size) - 1)) == 0) {
      return flatten_ascii_block(bytes, size, out);
    }
    const Vector second = Ops::template next<1>(bytes);
    const Vector third = Ops::template next<2>(bytes);
    const unsigned from_c0 = Ops::lane_bits(Ops::at_least(bytes, 0xC0));
    const unsigned from_c2 = Ops::lane_bits(Ops::at_least(bytes, 0xC2));
    const unsigned from_e0 = Ops::lane_bits(Ops::at_least(bytes, 0xE0));
    const unsigned from_f0 = Ops::lane_bits(Ops::at_least(bytes, 0xF0));
    const unsigned from_f5 = Ops::lane_bits(Ops::at_least(bytes, 0xF5));
    const unsigned continuation = not_ascii & ~from_c0;
    const unsigned lead3 = from_e0 & ~from_f0;
    const unsigned lead4 = from_f0 & ~from_f5;
    const unsigned leads = (from_c2 & ~from_e0) | lead3 | lead4;
    const unsigned starts = (~not_ascii & ALL_LANES) | leads;
    // The lanes each lead byte needs to hold continuation bytes; bits beyond the block mark
    // characters that the block cuts short.
    const unsigned needed = (leads << 1) | ((lead3 | lead4) << 2) | (lead4 << 3);
    // Overlong forms, surrogates and code points beyond U+10FFFF: a lead whose second byte is
    // out of its range, marked at the second byte.
    const Vector second_from_a0 = Ops::at_least(second, 0xA0);
    const Vector second_from_90 = Ops::at_least(second, 0x90);
    const unsigned out_of_range =
        Ops::lane_bits(
            Ops::either(Ops::either(Ops::but_not(Ops::equal(bytes, 0xE0), second_from_a0),
                                    Ops::both(Ops::equal(bytes, 0xED), second_from_a0)),
                        Ops::either(Ops::but_not(Ops::equal(bytes, 0xF0), second_from_90),
                                    Ops::both(Ops::equal(bytes, 0xF4), second_from_90))))
        << 1;
    // Lead bytes of the other whitespace, and of some neighbours of it: U+0085 and U+00A0,
    // U+1680, U+2000..U+205F.
    const unsigned other_white = Ops::lane_bits(Ops::either(
        Ops::both(Ops::equal(bytes, 0xC2),
                  Ops::either(Ops::equal(second, 0x85), Ops::equal(second, 0xA0))),
        Ops::either(
            Ops::both(Ops::equal(bytes, 0xE1), Ops::equal(second, 0x9A)),
            Ops::both(Ops::equal(bytes, 0xE2),
                      Ops::but_not(Ops::at_least(second, 0x80), Ops::at_least(second, 0x82))))));
    const unsigned invalid = (from_c0 & ~from_c2) | from_f5;
    const unsigned stops = invalid | other_white | out_of_range |
                           ((needed ^ continuation) & ALL_LANES) | (1U << BLOCK_SIZE);
    // Every lane before the first stop agrees with its lead bytes, so only the last character
    // there can be incomplete.
    const auto stop = static_cast<unsigned>(std::countr_zero(stops));
    const unsigned starts_before = starts & ((1U << stop) - 1);
    if (starts_before == 0) {
      return {0, 0, 0, false};
    }
    const auto last = static_cast<unsigned>(std::bit_width(starts_before) - 1);
    const unsigned last_size = ((lead4 >> last) & 1U) != 0   ? 4
                               : ((lead3 >> last) & 1U) != 0 ? 3
                               : ((leads >> last) & 1U) != 0 ? 2
                                                             : 1;
    const unsigned end = last + last_size <= stop ? stop : last;
    if (end == 0) {
      return {0, 0, 0, false};
    }
    const unsigned taken = (1U << end) - 1;

    const Vector ideographic_lanes = Ops::both(
        Ops::equal(bytes, 0xE3), Ops::both(Ops::equal(second, 0x80), Ops::equal(third, 0x80)));
    const Vector white_lanes = Ops::either(ascii_white_space(bytes), ideographic_lanes);
    const unsigned ideographic = Ops::lane_bits(ideographic_lanes) & taken;
    const unsigned white = Ops::lane_bits(white_lanes) & taken;
    const unsigned ideographic_rest = (ideographic << 1) | (ideographic << 2);
    // Whitespace that follows whitespace is dropped, and so are the last two bytes of U+3000.
    const unsigned dropped = (white & ((white | ideographic_rest) << 1)) | ideographic_rest;
    const unsigned kept = taken & ~dropped;
    const Vector spaced = Ops::blend(white_lanes, Ops::broadcast(' '), bytes);
    const std::size_t written =
        kept == taken ? (Ops::store(out, spaced), end) : compacted(spaced, kept, end, out);
    const bool ends_white = ((white | ideographic_rest) >> (end - 1) & 1U) != 0;
    const std::size_t trailing = ends_white ? 1 : 0;
    return {end, written - trailing,
            static_cast<std::size_t>(std::popcount(kept & starts)) - trailing, ends_white};
  }

 private:
  // Writes to `out` the lanes of `block` below `end` that `kept` has, in order; returns how many.
  [[nodiscard]] static std::size_t compacted(Vector block, unsigned kept, std::size_t end,
                                             char* out) noexcept {
    if constexpr (requires { Ops::compress(block, kept, out); }) {
      return Ops::compress(block, kept & ((1U << end) - 1), out);
    } else {
      std::array<char, BLOCK_SIZE> lanes{};
      Ops::store(lanes.data(), block);
      std::size_t written = 0;
      for (std::size_t lane = 0; lane < end; ++lane) {
        out[written] = lanes[lane];
        written += (kept >> lane) & 1U;
      }
      return written;
    }
  }

  // flatten_block() of a block whose first `size` bytes are ASCII, so each is a character.
  [[nodiscard]] static FlatBlock flatten_ascii_block(Vector bytes, std::size_t size,
                                                     char* out) noexcept {
    const Vector white_lanes = ascii_white_space(bytes);
    const unsigned white = Ops::lane_bits(white_lanes) & ((1U << size) - 1);
    const Vector spaced = Ops::blend(white_lanes, Ops::broadcast(' '), bytes);
    // Whitespace that follows whitespace is dropped.
    const unsigned repeated = white & (white << 1);
    const std::size_t written =
        repeated == 0 ? (Ops::store(out, spaced), size) : compacted(spaced, ~repeated, size, out);
    const bool ends_white = ((white >> (size - 1)) & 1U) != 0;
    const std::size_t trailing = ends_white ? 1 : 0;
    return {size, written - trailing, written - trailing, ends_white};
  }

  // Which lanes of a block whitespace characters cover.
  struct WhiteSpaceCover {
    unsigned lanes;    // One bit per lane of the block, as lane_bits() gives them.
    unsigned carried;  // Lanes of the next block covered by characters that start in this one.
  };

  // The lanes covered by whitespace characters that start in the block at `block`, assuming a
  // character starts at its first byte; reads two bytes beyond the block, where a character
  // starting in its last lane ends.
  [[nodiscard]] static WhiteSpaceCover white_space_cover(const char* block) noexcept {
    const Vector first = Ops::load(block);
    const Vector second = Ops::load(block + 1);
    const Vector third = Ops::load(block + 2);
    // U+0085 and U+00A0.
    const Vector two_byte = Ops::both(
        Ops::equal(first, 0xC2), Ops::either(Ops::equal(second, 0x85), Ops::equal(second, 0xA0)));
    // U+1680.
    const Vector ogham = Ops::both(Ops::equal(first, 0xE1),
                                   Ops::both(Ops::equal(second, 0x9A), Ops::equal(third, 0x80)));
    // U+2000..U+200A, U+2028, U+2029, U+202F and U+205F.
    const Vector up_to_0a = Ops::but_not(Ops::at_least(third, 0x80), Ops::at_least(third, 0x8B));
    const Vector general_80 =
        Ops::both(Ops::equal(second, 0x80),
                  Ops::either(Ops::either(up_to_0a, Ops::equal(third, 0xA8)),
                              Ops::either(Ops::equal(third, 0xA9), Ops::equal(third, 0xAF))));
    const Vector general_81 = Ops::both(Ops::equal(second, 0x81), Ops::equal(third, 0x9F));
    const Vector general = Ops::both(Ops::equal(first, 0xE2), Ops::either(general_80, general_81));
    // U+3000.
    const Vector ideographic = Ops::both(
        Ops::equal(first, 0xE3), Ops::both(Ops::equal(second, 0x80), Ops::equal(third, 0x80)));

    const unsigned two = Ops::lane_bits(two_byte);
    const unsigned three = Ops::lane_bits(Ops::either(ogham, Ops::either(general, ideographic)));
    const unsigned covered = Ops::lane_bits(ascii_white_space(first)) | two | (two << 1) | three |
                             (three << 1) | (three << 2);
    return {covered & ALL_LANES, covered >> BLOCK_SIZE};
  }
};

}  // namespace app::detail
