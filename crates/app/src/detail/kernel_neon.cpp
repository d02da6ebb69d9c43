// The NEON kernel, for aarch64, where every processor has NEON.
#include <arm_neon.h>

#include <cstdint>

#include "block_scan.hpp"
#include "kernel.hpp"

namespace app::detail {
namespace {

// Supplies the 16-byte block operations that BlockScan is instantiated with to make NEON_KERNEL.
// Comparisons yield vectors whose lanes are all ones or all zeros; such masks can be combined,
// passed to blend to pick bytes, or reduced by lane_bits to an integer with bit i for lane i. No
// state is kept between calls.
struct Ops {
  using Vector = uint8x16_t;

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
  [[nodiscard]] static Vector both(Vector a, Vector b) noexcept { return vandq_u8(a, b); }
  [[nodiscard]] static Vector either(Vector a, Vector b) noexcept { return vorrq_u8(a, b); }
  // Keeps a where b is clear: vbicq_u8 complements its second operand, so the order matters.
  [[nodiscard]] static Vector but_not(Vector a, Vector b) noexcept { return vbicq_u8(a, b); }
  [[nodiscard]] static Vector blend(Vector mask, Vector a, Vector b) noexcept {
    return vbslq_u8(mask, a, b);
  }
  template <int N>
  [[nodiscard]] static Vector next(Vector block) noexcept {
    // Lane i receives lane i + N, and zeros fill the top N lanes; N must be a compile-time
    // constant from 0 to 15.
    return vextq_u8(block, vdupq_n_u8(0), N);
  }
  // NEON has no movemask: each lane keeps its own bit of a byte, and each half adds up to one.
  [[nodiscard]] static unsigned lane_bits(Vector mask) noexcept {
    static constexpr std::uint8_t WEIGHTS[16] = {1, 2, 4, 8, 16, 32, 64, 128,
                                                 1, 2, 4, 8, 16, 32, 64, 128};
    const uint8x16_t weighted = vandq_u8(mask, vld1q_u8(WEIGHTS));
    // Distinct weights sum to at most 255, so neither byte overflows. Lanes 0, 2 and 9 give 5 and
    // 2, hence 0x205.
    return static_cast<unsigned>(vaddv_u8(vget_low_u8(weighted))) |
           (static_cast<unsigned>(vaddv_u8(vget_high_u8(weighted))) << 8U);
  }
};

bool runs_everywhere() noexcept { return true; }

}  // namespace

constinit const Kernel NEON_KERNEL = kernel_of<BlockScan<Ops>>("neon", &runs_everywhere);

}  // namespace app::detail
