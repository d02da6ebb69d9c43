#include "processor_features.hpp"

namespace app::detail {

ProcessorFeatures processor_features() noexcept {
  ProcessorFeatures features;
#if defined(__x86_64__) || defined(__i386__)
  // Each feature counts only with the operating system's support of its registers, which the
  // compiler's run-time check includes for AVX2 and AVX-512. The check takes only a literal.
  const auto add_if = [&features](int present, ProcessorFeature feature) {
    if (present != 0) {
      features.add(feature);
    }
  };
  __builtin_cpu_init();
  add_if(__builtin_cpu_supports("sse2"), ProcessorFeature::sse2);
  add_if(__builtin_cpu_supports("popcnt"), ProcessorFeature::popcnt);
  add_if(__builtin_cpu_supports("avx2"), ProcessorFeature::avx2);
  add_if(__builtin_cpu_supports("avx512f"), ProcessorFeature::avx512f);
  add_if(__builtin_cpu_supports("avx512bw"), ProcessorFeature::avx512bw);
  add_if(__builtin_cpu_supports("avx512vbmi2"), ProcessorFeature::avx512vbmi2);
#endif
  return features;
}

}  // namespace app::detail
