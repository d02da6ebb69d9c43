// The kernels of a build for any other architecture: the portable one.
#include <array>

#include "detail/kernel.hpp"

namespace app::detail {

std::span<const Kernel* const> compiled_kernels() noexcept {
  static constexpr std::array<const Kernel*, 1> KERNELS{&SCALAR_KERNEL};
  return KERNELS;
}

}  // namespace app::detail
