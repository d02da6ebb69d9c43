// The AVX-512 kernel, for processors with AVX-512 F, BW and VBMI2 and POPCNT: blocks of 64
// bytes, comparisons that give their lanes as mask registers, the end of a text read with a
// masked load, and whitespace runs compacted with one compress.
#include <immintrin.h>

#include <cstddef>

#include "kernel_prelude.hpp"

DASHBOARD_TARGET_REGION("avx512f,avx512bw,avx512vbmi2,popcnt")
namespace app::detail::avx512 {
namespace {

struct Ops {
  using Vector = __m512i;
  using Lanes = __mmask64;
  static constexpr std::size_t LANES = 64;

  [[nodiscard, gnu::always_inline]] static Vector load(const char* bytes) noexcept {
    return _mm512_loadu_si512(bytes);
  }
  // The `size` bytes at `bytes` (fewer than LANES), 0xFF beyond them; the masked lanes are not
  // read, so they may lie on a page the process cannot read.
  [[nodiscard, gnu::always_inline]] static Vector load_partial(const char* bytes,
                                                               std::size_t size) noexcept {
    return _mm512_mask_loadu_epi8(_mm512_set1_epi8(-1), _cvtu64_mask64(lanes_below(size)), bytes);
  }
  [[gnu::always_inline]] static void store(char* bytes, Vector block) noexcept {
    _mm512_storeu_si512(bytes, block);
  }
  [[nodiscard, gnu::always_inline]] static Vector broadcast(unsigned char byte) noexcept {
    return _mm512_set1_epi8(static_cast<char>(byte));
  }
  [[nodiscard, gnu::always_inline]] static Lanes equal(Vector block, unsigned char byte) noexcept {
    return _mm512_cmpeq_epi8_mask(block, broadcast(byte));
  }
  [[nodiscard, gnu::always_inline]] static Lanes same(Vector a, Vector b) noexcept {
    return _mm512_cmpeq_epi8_mask(a, b);
  }
  [[nodiscard, gnu::always_inline]] static Lanes at_least(Vector block,
                                                          unsigned char byte) noexcept {
    return _mm512_cmpge_epu8_mask(block, broadcast(byte));
  }
  [[nodiscard, gnu::always_inline]] static Lanes within(Vector block, unsigned char low,
                                                        unsigned char high) noexcept {
    return _mm512_cmple_epu8_mask(_mm512_sub_epi8(block, broadcast(low)), broadcast(high - low));
  }
  [[nodiscard, gnu::always_inline]] static Lanes both(Lanes a, Lanes b) noexcept { return a & b; }
  [[nodiscard, gnu::always_inline]] static Lanes either(Lanes a, Lanes b) noexcept { return a | b; }
  [[nodiscard, gnu::always_inline]] static Lanes but_not(Lanes a, Lanes b) noexcept {
    return a & ~b;
  }
  [[nodiscard, gnu::always_inline]] static Vector blend(Lanes mask, Vector a, Vector b) noexcept {
    return _mm512_mask_blend_epi8(mask, b, a);
  }
  // Byte shifts stay within 128-bit lanes: each lane takes its last bytes from the start of the
  // lane above, which a shift by four 32-bit elements brings down, with zeros above the top one.
  template <int N>
  [[nodiscard, gnu::always_inline]] static Vector next(Vector block) noexcept {
    constexpr __mmask16 BELOW_TOP_LANE = 0x0FFF;
    const Vector lanes_above = _mm512_maskz_alignr_epi32(BELOW_TOP_LANE, block, block, 4);
    return _mm512_alignr_epi8(lanes_above, block, N);
  }
  [[nodiscard, gnu::always_inline]] static LaneBits lane_bits(Lanes mask) noexcept {
    return _cvtmask64_u64(mask);
  }
  [[nodiscard, gnu::always_inline]] static std::size_t compress(Vector block, LaneBits lanes,
                                                                char* out) noexcept {
    store(out, _mm512_maskz_compress_epi8(_cvtu64_mask64(lanes), block));
    return lane_count(lanes);
  }
};

#include "generic_kernel.hpp"

}  // namespace
}  // namespace app::detail::avx512
DASHBOARD_END_TARGET_REGION

namespace app::detail {

constinit const Kernel AVX512_KERNEL{"avx512",
                                     {ProcessorFeature::avx512f, ProcessorFeature::avx512bw,
                                      ProcessorFeature::avx512vbmi2, ProcessorFeature::popcnt},
                                     avx512::preview_prefix,
                                     avx512::flatten};

}  // namespace app::detail
