// The lanes of a block as bits, and the table that turns them into byte shuffles: the helpers
// with which every kernel's block operations and the block steps count and compact lanes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace app::detail {

// The lanes of a block as bits, bit i for lane i; wide enough for the largest block.
using LaneBits = std::uint64_t;

// The functions on LaneBits below are built for the build's own instruction set, outside every
// kernel's target region: whichever copy the linker keeps runs on every processor. They are always
// inlined, so that in a kernel they count with its own instructions (POPCNT where it has them).

// lanes_below()
//
// Returns the bits of lanes 0 to `count` - 1 (requires `count <= 64`).
[[nodiscard, gnu::always_inline]] constexpr LaneBits lanes_below(std::size_t count) noexcept {
  return count >= 64 ? ~LaneBits{0} : (LaneBits{1} << count) - 1;
}

// lane_count()
//
// Returns how many bits of `bits` are set.
[[nodiscard, gnu::always_inline]] constexpr std::size_t lane_count(LaneBits bits) noexcept {
  return static_cast<std::size_t>(__builtin_popcountll(bits));
}

// first_lane()
//
// Returns the position of the lowest set bit of `bits`, or 64 when none is set.
[[nodiscard, gnu::always_inline]] constexpr std::size_t first_lane(LaneBits bits) noexcept {
  return bits == 0 ? 64 : static_cast<std::size_t>(__builtin_ctzll(bits));
}

// lanes_before_clear()
//
// Returns how many of the lowest bits of `bits` are set before the first clear one.
[[nodiscard, gnu::always_inline]] constexpr std::size_t lanes_before_clear(LaneBits bits) noexcept {
  return first_lane(~bits);
}

// last_lane()
//
// Returns the position of the highest set bit of `bits` (requires `bits != 0`).
[[nodiscard, gnu::always_inline]] constexpr std::size_t last_lane(LaneBits bits) noexcept {
  return 63 - static_cast<std::size_t>(__builtin_clzll(bits));
}

// nth_set_bit()
//
// Returns the position of set bit number `n`, counted from 0 at the lowest, of `bits`, which has
// more than `n` bits set. Halves the bits six times, without a loop over them.
[[nodiscard, gnu::always_inline]] constexpr std::size_t nth_set_bit(LaneBits bits,
                                                                    std::size_t n) noexcept {
  std::size_t position = 0;
  for (std::size_t width = 32; width != 0; width /= 2) {
    const LaneBits low = bits & lanes_below(width);
    const std::size_t count = lane_count(low);
    const bool above = n >= count;
    n -= above ? count : 0;
    bits = above ? bits >> width : low;
    position += above ? width : 0;
  }
  return position;
}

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

}  // namespace app::detail
