// The kernels of an aarch64 build: NEON, which every aarch64 processor has.
#include <array>

#include "detail/kernel.hpp"

namespace app::detail {

std::span<const Kernel* const> compiled_kernels() noexcept {
  static constexpr std::array<const Kernel*, 2> KERNELS{&SCALAR_KERNEL, &NEON_KERNEL};
  return KERNELS;
}

}  // namespace app::detail
