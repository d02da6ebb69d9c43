// The AVX2 kernel, for processors with AVX2 and POPCNT: blocks of 32 bytes, and whitespace runs
// compacted with a byte shuffle.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "kernel_prelude.hpp"

DASHBOARD_TARGET_REGION("avx2,popcnt")
namespace app::detail::avx2 {
namespace {

struct Ops {
  using Vector = __m256i;
  using Lanes = __m256i;
  static constexpr std::size_t LANES = 32;

  [[nodiscard, gnu::always_inline]] static Vector load(const char* bytes) noexcept {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
  }
  [[gnu::always_inline]] static void store(char* bytes, Vector block) noexcept {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes), block);
  }
  [[nodiscard, gnu::always_inline]] static Vector broadcast(unsigned char byte) noexcept {
    return _mm256_set1_epi8(static_cast<char>(byte));
  }
  [[nodiscard, gnu::always_inline]] static Lanes equal(Vector block, unsigned char byte) noexcept {
    return _mm256_cmpeq_epi8(block, broadcast(byte));
  }
  [[nodiscard, gnu::always_inline]] static Lanes same(Vector a, Vector b) noexcept {
    return _mm256_cmpeq_epi8(a, b);
  }
  // AVX2 compares bytes as signed only; the unsigned maximum equals a lane exactly when the
  // lane is at least `byte`.
  [[nodiscard, gnu::always_inline]] static Lanes at_least(Vector block,
                                                          unsigned char byte) noexcept {
    return _mm256_cmpeq_epi8(_mm256_max_epu8(block, broadcast(byte)), block);
  }
  // The lanes whose distance above `low`, wrapping, is at most `high - low`: subtracting that
  // with saturation leaves zero exactly there.
  [[nodiscard, gnu::always_inline]] static Lanes within(Vector block, unsigned char low,
                                                        unsigned char high) noexcept {
    return _mm256_cmpeq_epi8(
        _mm256_subs_epu8(_mm256_sub_epi8(block, broadcast(low)), broadcast(high - low)),
        _mm256_setzero_si256());
  }
  [[nodiscard, gnu::always_inline]] static Lanes both(Lanes a, Lanes b) noexcept {
    return _mm256_and_si256(a, b);
  }
  [[nodiscard, gnu::always_inline]] static Lanes either(Lanes a, Lanes b) noexcept {
    return _mm256_or_si256(a, b);
  }
  [[nodiscard, gnu::always_inline]] static Lanes but_not(Lanes a, Lanes b) noexcept {
    return _mm256_andnot_si256(b, a);
  }
  [[nodiscard, gnu::always_inline]] static Vector blend(Lanes mask, Vector a, Vector b) noexcept {
    return _mm256_blendv_epi8(b, a, mask);
  }
  // Byte shifts stay within 128-bit lanes: the low lane takes its last bytes from the high one,
  // brought down, with zeros above it.
  template <int N>
  [[nodiscard, gnu::always_inline]] static Vector next(Vector block) noexcept {
    constexpr int HIGH_LANE_DOWN_ZERO_ABOVE = 0x81;
    return _mm256_alignr_epi8(_mm256_permute2x128_si256(block, block, HIGH_LANE_DOWN_ZERO_ABOVE),
                              block, N);
  }
  [[nodiscard, gnu::always_inline]] static LaneBits lane_bits(Lanes mask) noexcept {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(mask));
  }
  // Writes the lanes of `block` that `lanes` has to `out`, in order: each eight lanes shuffled
  // by their table entry within their 128-bit lane, and stored right after those before them.
  [[nodiscard]] static std::size_t compress(Vector block, LaneBits lanes, char* out) noexcept {
    constexpr unsigned EIGHT = 8;
    constexpr std::uint64_t TO_UPPER_EIGHT = 0x0808080808080808;
    const auto group_lanes = [&](unsigned group) { return (lanes >> (EIGHT * group)) & 0xFFU; };
    const auto indices = [&](unsigned group) {
      return COMPRESS_INDICES.at(group_lanes(group)) + ((group % 2) != 0 ? TO_UPPER_EIGHT : 0);
    };
    const auto count = [&](unsigned group) { return lane_count(group_lanes(group)); };
    const __m256i shuffle =
        _mm256_set_epi64x(static_cast<long long>(indices(3)), static_cast<long long>(indices(2)),
                          static_cast<long long>(indices(1)), static_cast<long long>(indices(0)));
    const __m256i packed = _mm256_shuffle_epi8(block, shuffle);
    const __m128i low = _mm256_castsi256_si128(packed);
    const __m128i high = _mm256_extracti128_si256(packed, 1);
    std::size_t written = 0;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), low);
    written += count(0);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + written), _mm_unpackhi_epi64(low, low));
    written += count(1);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + written), high);
    written += count(2);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + written), _mm_unpackhi_epi64(high, high));
    return written + count(3);
  }
};

#include "generic_kernel.hpp"

}  // namespace
}  // namespace app::detail::avx2
DASHBOARD_END_TARGET_REGION

namespace app::detail {

constinit const Kernel AVX2_KERNEL{"avx2",
                                   {ProcessorFeature::avx2, ProcessorFeature::popcnt},
                                   avx2::preview_prefix,
                                   avx2::flatten};

}  // namespace app::detail
