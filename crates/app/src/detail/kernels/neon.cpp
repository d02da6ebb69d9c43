// The NEON kernel, for aarch64, where every processor has NEON; whitespace runs are compacted
// with a table lookup.
#include <arm_neon.h>

#include <cstddef>
#include <cstdint>

#include "kernel_prelude.hpp"

namespace app::detail::neon {
namespace {

struct Ops {
  using Vector = uint8x16_t;
  using Lanes = uint8x16_t;
  static constexpr std::size_t LANES = 16;

  [[nodiscard]] static Vector load(const char* bytes) noexcept {
    return vld1q_u8(reinterpret_cast<const std::uint8_t*>(bytes));
  }
  static void store(char* bytes, Vector block) noexcept {
    vst1q_u8(reinterpret_cast<std::uint8_t*>(bytes), block);
  }
  [[nodiscard]] static Vector broadcast(unsigned char byte) noexcept { return vdupq_n_u8(byte); }
  [[nodiscard]] static Vector equal(Vector block, unsigned char byte) noexcept {
    return vceqq_u8(block, vdupq_n_u8(byte));
  }
  [[nodiscard]] static Vector same(Vector a, Vector b) noexcept { return vceqq_u8(a, b); }
  [[nodiscard]] static Vector at_least(Vector block, unsigned char byte) noexcept {
    return vcgeq_u8(block, vdupq_n_u8(byte));
  }
  [[nodiscard]] static Vector within(Vector block, unsigned char low, unsigned char high) noexcept {
    return vcleq_u8(vsubq_u8(block, vdupq_n_u8(low)), vdupq_n_u8(high - low));
  }
  [[nodiscard]] static Vector both(Vector a, Vector b) noexcept { return vandq_u8(a, b); }
  [[nodiscard]] static Vector either(Vector a, Vector b) noexcept { return vorrq_u8(a, b); }
  [[nodiscard]] static Vector but_not(Vector a, Vector b) noexcept { return vbicq_u8(a, b); }
  [[nodiscard]] static Vector blend(Vector mask, Vector a, Vector b) noexcept {
    return vbslq_u8(mask, a, b);
  }
  template <int N>
  [[nodiscard]] static Vector next(Vector block) noexcept {
    return vextq_u8(block, vdupq_n_u8(0), N);
  }
  // NEON has no movemask: each lane keeps its own bit of a byte, and each half adds up to one.
  [[nodiscard]] static LaneBits lane_bits(Lanes mask) noexcept {
    static constexpr std::uint8_t WEIGHTS[16] = {1, 2, 4, 8, 16, 32, 64, 128,
                                                 1, 2, 4, 8, 16, 32, 64, 128};
    const uint8x16_t weighted = vandq_u8(mask, vld1q_u8(WEIGHTS));
    return LaneBits{vaddv_u8(vget_low_u8(weighted))} |
           (LaneBits{vaddv_u8(vget_high_u8(weighted))} << 8U);
  }
  // Writes the lanes of `block` that `lanes` has to `out`, in order: each half of the block
  // looked up by its table entry, the high half stored right after the lanes of the low one.
  [[nodiscard]] static std::size_t compress(Vector block, LaneBits lanes, char* out) noexcept {
    constexpr unsigned HALF = 8;
    const LaneBits low = lanes & 0xFFU;
    const LaneBits high = (lanes >> HALF) & 0xFFU;
    const uint8x8_t low_indices = vcreate_u8(COMPRESS_INDICES.at(low));
    const uint8x8_t high_indices = vadd_u8(vcreate_u8(COMPRESS_INDICES.at(high)), vdup_n_u8(HALF));
    const uint8x16_t packed = vqtbl1q_u8(block, vcombine_u8(low_indices, high_indices));
    const auto low_count = lane_count(low);
    const auto high_count = lane_count(high);
    vst1_u8(reinterpret_cast<std::uint8_t*>(out), vget_low_u8(packed));
    vst1_u8(reinterpret_cast<std::uint8_t*>(out + low_count), vget_high_u8(packed));
    return low_count + high_count;
  }
};

#include "generic_kernel.hpp"

}  // namespace
}  // namespace app::detail::neon

namespace app::detail {

constinit const Kernel NEON_KERNEL{"neon", {}, neon::preview_prefix, neon::flatten};

}  // namespace app::detail
