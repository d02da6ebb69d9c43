#include "processor_features.hpp"

namespace app::detail {

ProcessorFeatures processor_features() noexcept {
  ProcessorFeatures features;
#if defined(__x86_64__) || defined(__i386__)
  // Each feature counts only with the operating system's support of its registers, which the
  // compiler's run-time check includes for AVX2 and AVX-512.
  __builtin_cpu_init();
  if (__builtin_cpu_supports("sse2") != 0) {
    features.add(ProcessorFeature::sse2);
  }
  if (__builtin_cpu_supports("popcnt") != 0) {
    features.add(ProcessorFeature::popcnt);
  }
  if (__builtin_cpu_supports("avx2") != 0) {
    features.add(ProcessorFeature::avx2);
  }
  if (__builtin_cpu_supports("avx512f") != 0) {
    features.add(ProcessorFeature::avx512f);
  }
  if (__builtin_cpu_supports("avx512bw") != 0) {
    features.add(ProcessorFeature::avx512bw);
  }
  if (__builtin_cpu_supports("avx512vbmi2") != 0) {
    features.add(ProcessorFeature::avx512vbmi2);
  }
#endif
  return features;
}

}  // namespace app::detail
