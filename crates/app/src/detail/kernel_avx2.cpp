// The AVX2 kernel, built with -mavx2: the SSE2 block steps, long runs of ASCII whitespace 128
// bytes at a time, and whitespace runs compacted with a byte shuffle.
#include <immintrin.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "block_scan.hpp"
#include "kernel.hpp"
#include "sse2_ops.hpp"

namespace app::detail {
namespace {

struct Ops : Sse2Ops {
  // All ones in the lanes of the 32 bytes at `bytes` that hold ASCII whitespace.
  [[nodiscard]] static __m256i ascii_white_space_lanes(const char* bytes) noexcept {
    const __m256i loaded = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
    const __m256i from_tab =
        _mm256_cmpeq_epi8(_mm256_max_epu8(loaded, _mm256_set1_epi8('\t')), loaded);
    const __m256i beyond_return =
        _mm256_cmpeq_epi8(_mm256_max_epu8(loaded, _mm256_set1_epi8('\r' + 1)), loaded);
    return _mm256_or_si256(_mm256_andnot_si256(beyond_return, from_tab),
                           _mm256_cmpeq_epi8(loaded, _mm256_set1_epi8(' ')));
  }

  // Returns the first position at or after `pos`, in steps of 128 bytes, from which the next
  // 128 bytes are not all ASCII whitespace or fewer than 128 bytes remain.
  [[nodiscard]] static std::size_t skip_long_ascii_white_space(std::string_view text,
                                                               std::size_t pos) noexcept {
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
  // Writes the lanes of `block` that `lanes` has to `out`, in order: each half of the block
  // shuffled by its table entry, the high half stored right after the lanes of the low one.
  [[nodiscard]] static std::size_t compress(__m128i block, LaneBits lanes, char* out) noexcept {
    constexpr unsigned HALF = 8;
    constexpr std::uint64_t TO_HIGH_HALF = 0x0808080808080808;
    const LaneBits low = lanes & 0xFFU;
    const LaneBits high = (lanes >> HALF) & 0xFFU;
    const std::uint64_t high_indices = COMPRESS_INDICES.at(high) + TO_HIGH_HALF;
    const __m128i indices = _mm_set_epi64x(static_cast<long long>(high_indices),
                                           static_cast<long long>(COMPRESS_INDICES.at(low)));
    const __m128i packed = _mm_shuffle_epi8(block, indices);
    const auto low_count = static_cast<std::size_t>(std::popcount(low));
    const auto high_count = static_cast<std::size_t>(std::popcount(high));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), packed);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + low_count),
                     _mm_unpackhi_epi64(packed, packed));
    return low_count + high_count;
  }
};

bool runs_here() noexcept {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}

}  // namespace

constinit const Kernel AVX2_KERNEL = kernel_of<BlockScan<Ops>>("avx2", &runs_here);

}  // namespace app::detail
