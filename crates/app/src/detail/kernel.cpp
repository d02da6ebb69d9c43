#include "kernel.hpp"

#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace app::detail {
namespace {

[[noreturn]] void refuse_forced_kernel(std::string_view forced, const char* problem) noexcept {
  std::fprintf(stderr, "DASHBOARD_KERNEL=%.*s: %s; this processor runs",
               static_cast<int>(forced.size()), forced.data(), problem);
  const char* separator = " ";
  for (const Kernel* kernel : supported_kernels()) {
    std::fprintf(stderr, "%s%.*s", separator, static_cast<int>(kernel->name.size()),
                 kernel->name.data());
    separator = ", ";
  }
  std::fprintf(stderr, "\n");
  std::abort();
}

bool holds(std::span<const Kernel* const> kernels, std::string_view name) noexcept {
  for (const Kernel* kernel : kernels) {
    if (kernel->name == name) {
      return true;
    }
  }
  return false;
}

const Kernel& choose_kernel() noexcept {
  const std::span<const Kernel* const> supported = supported_kernels();
  const char* variable = std::getenv("DASHBOARD_KERNEL");
  if (variable == nullptr || *variable == '\0') {
    return *supported.back();
  }
  const std::string_view forced{variable};
  for (const Kernel* kernel : supported) {
    if (kernel->name == forced) {
      return *kernel;
    }
  }
  if (holds(compiled_kernels(), forced)) {
    refuse_forced_kernel(forced, "this processor lacks its instructions");
  }
  for (const std::string_view name : KERNEL_NAMES) {
    if (name == forced) {
      refuse_forced_kernel(forced, "not built for this architecture");
    }
  }
  refuse_forced_kernel(forced, "no such kernel");
}

}  // namespace

KernelList kernels_for(std::span<const Kernel* const> compiled,
                       ProcessorFeatures features) noexcept {
  KernelList list;
  for (const Kernel* kernel : compiled) {
    if (features.includes(kernel->needs)) {
      list.kernels.at(list.count++) = kernel;
    }
  }
  return list;
}

std::span<const Kernel* const> supported_kernels() noexcept {
  static const KernelList list = kernels_for(compiled_kernels(), processor_features());
  return list.view();
}

const Kernel& active_kernel() noexcept {
  static const Kernel& kernel = choose_kernel();
  return kernel;
}

}  // namespace app::detail
