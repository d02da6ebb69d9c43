// The SSE2 kernel: every x86-64 processor runs it.
#include <emmintrin.h>

#include <cstddef>

#include "kernel_prelude.hpp"

DASHBOARD_TARGET_REGION("sse2")
namespace app::detail::sse2 {
namespace {

struct Ops {
  using Vector = __m128i;
  using Lanes = __m128i;
  static constexpr std::size_t LANES = 16;

  [[nodiscard, gnu::always_inline]] static Vector load(const char* bytes) noexcept {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  }
  [[gnu::always_inline]] static void store(char* bytes, Vector block) noexcept {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), block);
  }
  [[nodiscard, gnu::always_inline]] static Vector broadcast(unsigned char byte) noexcept {
    return _mm_set1_epi8(static_cast<char>(byte));
  }
  [[nodiscard, gnu::always_inline]] static Vector equal(Vector block, unsigned char byte) noexcept {
    return _mm_cmpeq_epi8(block, broadcast(byte));
  }
  [[nodiscard, gnu::always_inline]] static Vector same(Vector a, Vector b) noexcept {
    return _mm_cmpeq_epi8(a, b);
  }
  // SSE2 compares bytes as signed only; the unsigned maximum equals a lane exactly when the
  // lane is at least `byte`.
  [[nodiscard, gnu::always_inline]] static Vector at_least(Vector block,
                                                           unsigned char byte) noexcept {
    return _mm_cmpeq_epi8(_mm_max_epu8(block, broadcast(byte)), block);
  }
  // The lanes whose distance above `low`, wrapping, is at most `high - low`: subtracting that
  // with saturation leaves zero exactly there.
  [[nodiscard, gnu::always_inline]] static Vector within(Vector block, unsigned char low,
                                                         unsigned char high) noexcept {
    return _mm_cmpeq_epi8(_mm_subs_epu8(_mm_sub_epi8(block, broadcast(low)), broadcast(high - low)),
                          _mm_setzero_si128());
  }
  [[nodiscard, gnu::always_inline]] static Vector both(Vector a, Vector b) noexcept {
    return _mm_and_si128(a, b);
  }
  [[nodiscard, gnu::always_inline]] static Vector either(Vector a, Vector b) noexcept {
    return _mm_or_si128(a, b);
  }
  [[nodiscard, gnu::always_inline]] static Vector but_not(Vector a, Vector b) noexcept {
    return _mm_andnot_si128(b, a);
  }
  [[nodiscard, gnu::always_inline]] static Vector blend(Vector mask, Vector a, Vector b) noexcept {
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
  }
  template <int N>
  [[nodiscard, gnu::always_inline]] static Vector next(Vector block) noexcept {
    return _mm_srli_si128(block, N);
  }
  [[nodiscard, gnu::always_inline]] static LaneBits lane_bits(Lanes mask) noexcept {
    return static_cast<unsigned>(_mm_movemask_epi8(mask));
  }
};

#include "generic_kernel.hpp"

}  // namespace
}  // namespace app::detail::sse2
DASHBOARD_END_TARGET_REGION

namespace app::detail {

constinit const Kernel SSE2_KERNEL{
    "sse2", {ProcessorFeature::sse2}, sse2::preview_prefix, sse2::flatten};

}  // namespace app::detail
