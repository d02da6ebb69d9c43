// The kernels of an x86 build: SSE2, which every x86-64 processor has, AVX2 and AVX-512.
#include <array>

#include "detail/kernel.hpp"

namespace app::detail {

std::span<const Kernel* const> compiled_kernels() noexcept {
  static constexpr std::array<const Kernel*, 4> KERNELS{&SCALAR_KERNEL, &SSE2_KERNEL, &AVX2_KERNEL,
                                                        &AVX512_KERNEL};
  return KERNELS;
}

}  // namespace app::detail
