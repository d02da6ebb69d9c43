#include "kernel.hpp"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "printable.hpp"

namespace app::detail {
namespace {

[[noreturn]] void refuse_forced_kernel(std::string_view forced, const char* problem) noexcept {
  std::fprintf(stderr, "DASHBOARD_KERNEL=%s: %s; this processor runs",
               utf8_text::printable(forced).c_str(), problem);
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

// Chooses the active kernel, keeps it for every later call of the view model, and returns it.
const Kernel& dispatch_to_active_kernel() noexcept {
  const Kernel& kernel = active_kernel();
  dispatched_kernel_slot.store(&kernel, std::memory_order_relaxed);
  return kernel;
}

// Stands in for the active kernel until the view model's first call chooses it.
constexpr Kernel CHOOSING_KERNEL{
    "",
    {},
    [](std::string_view text, PrefixBytes& bytes) noexcept {
      return dispatch_to_active_kernel().preview_prefix(text, bytes);
    },
    [](std::string_view text, FlatText& flat) { dispatch_to_active_kernel().flatten(text, flat); }};

}  // namespace

// Relaxed: the kernels are constants, initialised before any thread starts, so a call that still
// reads the stand-in only chooses again and gets the same kernel.
constinit std::atomic<const Kernel*> dispatched_kernel_slot{&CHOOSING_KERNEL};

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
