// The kernels of the view model: one whole implementation of the flattening walk per
// instruction set, and the one place that picks the kernel a process uses.
//
// The view model calls dispatched_kernel(). Tests, fuzzers and benchmarks run every kernel in one
// process through the `_with` functions below:
//
//   for (const detail::Kernel* kernel : detail::supported_kernels()) {
//     SCOPED_TRACE(kernel->name);
//     EXPECT_EQ(detail::note_preview_with(*kernel, entries).preview, "...");
//   }
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "app/dashboard_view_model.hpp"
#include "preview_sinks.hpp"
#include "processor_features.hpp"

namespace app::detail {

// One instruction set's implementation of the flattening walk. Every kernel gives the same
// result, byte for byte, on every input. Its functions are those of its own namespace
// (kernels/generic_kernel.hpp), built with its instruction set.
struct Kernel {
  // "scalar", "sse2", "avx2", "avx512" or "neon": the value of DASHBOARD_KERNEL that forces it.
  std::string_view name;
  // The processor features its instructions need.
  ProcessorFeatures needs;
  // The counts of the PreviewPrefix of `text`, whose bytes it writes to `bytes`. The prefix is
  // the kernel's own local while it walks, so its counts can stay in registers.
  PrefixCounts (*preview_prefix)(std::string_view text, PrefixBytes& bytes) noexcept;
  // flatten_into() with a FlatText sink.
  void (*flatten)(std::string_view text, FlatText& flat);
};

// prefetch_preview_reach()
//
// Asks at once for the cache lines of the first bytes of `text` that hold the most characters
// a preview takes, 81 of four bytes: a note is usually far from the processor's caches, and the
// walk would otherwise wait for each line in turn. Notes with long whitespace runs read further,
// a line at a time. Reads nothing itself; only speed depends on it.
inline void prefetch_preview_reach(std::string_view text) noexcept {
  constexpr std::size_t CACHE_LINE = 64;
  constexpr std::size_t REACH = (PREVIEW_MAX_CHARS + 1) * MAX_CHAR_BYTES;
  const std::size_t end = std::min(text.size(), REACH);
  for (std::size_t offset = CACHE_LINE; offset < end; offset += CACHE_LINE) {
    __builtin_prefetch(text.data() + offset);
  }
  if (end > CACHE_LINE) {
    // The line of the last byte, which the steps above miss when the text starts mid-line.
    __builtin_prefetch(text.data() + end - 1);
  }
}

// The kernels, each defined in its own file of kernels/, with its code in a namespace of its own
// (`scalar`, `sse2`, `avx2`, `avx512`, `neon`); a build holds those of its architecture.
extern const Kernel SCALAR_KERNEL;
extern const Kernel SSE2_KERNEL;
extern const Kernel AVX2_KERNEL;
extern const Kernel AVX512_KERNEL;
extern const Kernel NEON_KERNEL;

// compiled_kernels()
//
// Returns every kernel this build holds, portable first and the fastest last, whether or not
// this processor runs it. Defined in the kernel list of the target architecture,
// kernels/compiled_kernels_<architecture>.cpp.
[[nodiscard]] std::span<const Kernel* const> compiled_kernels() noexcept;

// Every kernel any build may hold, as DASHBOARD_KERNEL names them.
inline constexpr std::array<std::string_view, 5> KERNEL_NAMES{"scalar", "sse2", "avx2", "avx512",
                                                              "neon"};

// Some of the kernels of a build, in the order of compiled_kernels().
struct KernelList {
  std::array<const Kernel*, KERNEL_NAMES.size()> kernels{};
  std::size_t count = 0;

  [[nodiscard]] std::span<const Kernel* const> view() const noexcept {
    return {kernels.data(), count};
  }
};

// kernels_for()
//
// Returns the kernels of `compiled` (at most KERNEL_NAMES.size()) that a processor with
// `features` runs: those whose every needed feature it has, in the order of `compiled`.
[[nodiscard]] KernelList kernels_for(std::span<const Kernel* const> compiled,
                                     ProcessorFeatures features) noexcept;

// supported_kernels()
//
// Returns the kernels this processor runs, kernels_for(compiled_kernels(), processor_features())
// read once per process; the scalar kernel is always first.
[[nodiscard]] std::span<const Kernel* const> supported_kernels() noexcept;

// active_kernel()
//
// Returns the kernel the view model uses, chosen once per process: the one the environment
// variable DASHBOARD_KERNEL names, or else the last of supported_kernels(). When
// DASHBOARD_KERNEL names no kernel, or one this processor does not run, prints one line saying
// so, and which kernels it may name, to stderr and aborts: a forced kernel is for tests,
// benchmarks and bug reports, where silently running another would mislead.
[[nodiscard]] const Kernel& active_kernel() noexcept;

// The kernel that note_preview() and flatten_whitespace() call; read through dispatched_kernel().
// Hidden, like all of the library but its interface, so the library reads it without an
// indirection through its symbol table.
[[gnu::visibility("hidden")]] extern std::atomic<const Kernel*> dispatched_kernel_slot;

// dispatched_kernel()
//
// Returns the kernel that note_preview() and flatten_whitespace() call: active_kernel() once a
// first call has chosen it, and before that a stand-in (named "") whose functions choose it,
// keep it here for every later call, and call it. Either way the results are the active
// kernel's, and a call costs one load and the kernel's own call, with no check of whether the
// choice is made.
[[nodiscard]] inline const Kernel& dispatched_kernel() noexcept {
  return *dispatched_kernel_slot.load(std::memory_order_relaxed);
}

// note_preview_with(), flatten_whitespace_with()
//
// Return what note_preview() and flatten_whitespace() return, computed with `kernel`, which
// must be one of supported_kernels().
[[nodiscard]] NotePreview note_preview_with(const Kernel& kernel,
                                            std::span<const NoteEntry> entries);
[[nodiscard]] std::string flatten_whitespace_with(const Kernel& kernel, std::string_view text);

}  // namespace app::detail
