// The portable kernel: the block steps on plain arrays of bytes, for any processor.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#include "kernel_prelude.hpp"

namespace app::detail::scalar {
namespace {

// Supplies the block operations as byte loops over plain arrays, so they need no instruction set
// extension. Comparisons go through each() and mask() and yield 0xFF or 0x00 per lane; the bitwise
// operations and lane_bits() rely on that form. It has no compress(), which VectorOps does not
// require. The generic code is included below inside this namespace, so it binds to this Ops.
struct Ops {
  static constexpr std::size_t LANES = 16;
  using Vector = std::array<unsigned char, LANES>;
  using Lanes = Vector;

  // Applies `lane` to each lane of the blocks.
  template <typename Lane>
  [[nodiscard]] static Vector each(Vector a, Vector b, Lane lane) noexcept {
    Vector result{};
    for (std::size_t i = 0; i < LANES; ++i) {
      result[i] = lane(a[i], b[i]);
    }
    return result;
  }
  [[nodiscard]] static unsigned char mask(bool holds) noexcept { return holds ? 0xFF : 0x00; }

  // Reads exactly LANES bytes, so all 16 must be readable; memcpy lets `bytes` have any alignment.
  [[nodiscard]] static Vector load(const char* bytes) noexcept {
    Vector block{};
    std::memcpy(block.data(), bytes, LANES);
    return block;
  }
  static void store(char* bytes, Vector block) noexcept { std::memcpy(bytes, block.data(), LANES); }
  [[nodiscard]] static Vector broadcast(unsigned char byte) noexcept {
    Vector block{};
    block.fill(byte);
    return block;
  }
  [[nodiscard]] static Vector same(Vector a, Vector b) noexcept {
    return each(a, b, [](unsigned char x, unsigned char y) { return mask(x == y); });
  }
  [[nodiscard]] static Vector equal(Vector block, unsigned char byte) noexcept {
    return same(block, broadcast(byte));
  }
  [[nodiscard]] static Vector at_least(Vector block, unsigned char byte) noexcept {
    return each(block, broadcast(byte),
                [](unsigned char x, unsigned char y) { return mask(x >= y); });
  }
  // Both bounds are inclusive: 0x09 to 0x0D accepts 0x0D and rejects 0x0E. `low` arrives as the
  // second block, `high` by capture, since each() takes only two blocks.
  [[nodiscard]] static Vector within(Vector block, unsigned char low, unsigned char high) noexcept {
    return each(block, broadcast(low),
                [high](unsigned char x, unsigned char y) { return mask(x >= y && x <= high); });
  }
  [[nodiscard]] static Vector both(Vector a, Vector b) noexcept {
    return each(a, b, [](unsigned char x, unsigned char y) { return x & y; });
  }
  [[nodiscard]] static Vector either(Vector a, Vector b) noexcept {
    return each(a, b, [](unsigned char x, unsigned char y) { return x | y; });
  }
  [[nodiscard]] static Vector but_not(Vector a, Vector b) noexcept {
    return each(a, b, [](unsigned char x, unsigned char y) { return x & ~y; });
  }
  // Selects bit by bit, so a lane of the mask that is neither 0xFF nor 0x00 would mix `a` and `b`.
  [[nodiscard]] static Vector blend(Vector mask_lanes, Vector a, Vector b) noexcept {
    return either(both(mask_lanes, a), but_not(b, mask_lanes));
  }
  template <int N>
  [[nodiscard]] static Vector next(Vector block) noexcept {
    // Zeroed first because the copy fills only LANES - N lanes; the last N must read as zero.
    Vector result{};
    std::copy(block.begin() + N, block.end(), result.begin());
    return result;
  }
  [[nodiscard]] static LaneBits lane_bits(Lanes mask_lanes) noexcept {
    LaneBits bits = 0;
    for (std::size_t i = 0; i < LANES; ++i) {
      // The top bit stands for the whole lane: 0xFF in lanes 0 and 3 alone gives 0b1001. Widening
      // to LaneBits comes before the shift.
      bits |= LaneBits{static_cast<unsigned char>(mask_lanes[i] >> 7U)} << i;
    }
    return bits;
  }
};

#include "generic_kernel.hpp"

}  // namespace
}  // namespace app::detail::scalar

namespace app::detail {

// The empty feature set is included in any processor's, so this kernel qualifies even when no
// feature is detected.
constinit const Kernel SCALAR_KERNEL{"scalar", {}, scalar::preview_prefix, scalar::flatten};

}  // namespace app::detail
