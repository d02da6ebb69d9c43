// The processor features the kernels' instructions need, and how this processor has them.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace app::detail {

// A feature that some kernel's instructions need beyond what its architecture guarantees. A
// processor has it only where the operating system also saves the registers it uses.
enum class ProcessorFeature : std::uint8_t { sse2, popcnt, avx2, avx512f, avx512bw, avx512vbmi2 };

// A set of ProcessorFeature values.
class ProcessorFeatures {
 public:
  constexpr ProcessorFeatures() noexcept = default;
  constexpr ProcessorFeatures(std::initializer_list<ProcessorFeature> features) noexcept {
    for (const ProcessorFeature feature : features) {
      add(feature);
    }
  }

  // Adds `feature` to the set.
  constexpr void add(ProcessorFeature feature) noexcept { bits_ |= bit(feature); }

  // includes()
  //
  // Returns whether the set holds every feature of `needed`: true for an empty `needed`.
  [[nodiscard]] constexpr bool includes(ProcessorFeatures needed) const noexcept {
    return (needed.bits_ & ~bits_) == 0;
  }

 private:
  [[nodiscard]] static constexpr std::uint32_t bit(ProcessorFeature feature) noexcept {
    return std::uint32_t{1} << static_cast<unsigned>(feature);
  }

  std::uint32_t bits_ = 0;
};

// processor_features()
//
// Returns the features this processor and operating system have, as the compiler's run-time
// support reads them; none on an architecture whose kernels need none.
[[nodiscard]] ProcessorFeatures processor_features() noexcept;

}  // namespace app::detail
