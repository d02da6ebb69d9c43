// Which kernels run: the rule from a processor's features to the kernels, over feature sets this
// machine may lack, and the kernels this processor runs against a reading of its features that
// does not go through the compiler's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "detail/kernel.hpp"
#include "detail/processor_features.hpp"

namespace app::detail {
namespace {

std::vector<std::string_view> names_of(std::span<const Kernel* const> kernels) {
  std::vector<std::string_view> names;
  for (const Kernel* kernel : kernels) {
    names.push_back(kernel->name);
  }
  return names;
}

// Under an emulator of a given processor model (scripts/test-processor-models), whose
// /proc/cpuinfo describes the host instead, DASHBOARD_EXPECTED_KERNEL names the kernel that model
// allows; the view model must choose it, and run no kernel beyond it.
TEST(ActiveKernel, IsTheOneTheProcessorModelAllows) {
  const char* expected = std::getenv("DASHBOARD_EXPECTED_KERNEL");
  if (expected == nullptr) {
    GTEST_SKIP() << "DASHBOARD_EXPECTED_KERNEL names no processor model's kernel";
  }
  EXPECT_EQ(active_kernel().name, expected);
  EXPECT_EQ(supported_kernels().back()->name, expected);
}

#if defined(__x86_64__) || defined(__i386__)

TEST(KernelsFor, RunEachKernelOnlyWhereTheProcessorHasEveryFeatureItNeeds) {
  using enum ProcessorFeature;
  struct Case {
    std::string_view features_named;
    ProcessorFeatures features;
    std::vector<std::string_view> kernels;
  };
  const std::vector<Case> cases{
      {"none", {}, {"scalar"}},
      {"SSE2", {sse2}, {"scalar", "sse2"}},
      {"AVX2 without POPCNT", {sse2, avx2}, {"scalar", "sse2"}},
      {"POPCNT without AVX2", {sse2, popcnt}, {"scalar", "sse2"}},
      {"AVX2 and POPCNT", {sse2, popcnt, avx2}, {"scalar", "sse2", "avx2"}},
      {"AVX-512 without F",
       {sse2, popcnt, avx2, avx512bw, avx512vbmi2},
       {"scalar", "sse2", "avx2"}},
      {"AVX-512 without BW",
       {sse2, popcnt, avx2, avx512f, avx512vbmi2},
       {"scalar", "sse2", "avx2"}},
      {"AVX-512 without VBMI2",
       {sse2, popcnt, avx2, avx512f, avx512bw},
       {"scalar", "sse2", "avx2"}},
      {"AVX2 and AVX-512 without POPCNT",
       {sse2, avx2, avx512f, avx512bw, avx512vbmi2},
       {"scalar", "sse2"}},
      {"all",
       {sse2, popcnt, avx2, avx512f, avx512bw, avx512vbmi2},
       {"scalar", "sse2", "avx2", "avx512"}},
  };
  for (const Case& row : cases) {
    EXPECT_EQ(names_of(kernels_for(compiled_kernels(), row.features).view()), row.kernels)
        << row.features_named;
  }
}

// The kernels a processor with these /proc/cpuinfo flags runs.
std::vector<std::string_view> kernels_by_flags(const std::set<std::string>& flags) {
  const auto has = [&](const char* flag) { return flags.contains(flag); };
  std::vector<std::string_view> kernels{"scalar"};
  if (has("sse2")) {
    kernels.emplace_back("sse2");
  }
  if (has("avx2") && has("popcnt")) {
    kernels.emplace_back("avx2");
  }
  if (has("avx512f") && has("avx512bw") && has("avx512_vbmi2") && has("popcnt")) {
    kernels.emplace_back("avx512");
  }
  return kernels;
}

// Linux lists in /proc/cpuinfo the features that the processor has and the kernel enables, the
// saving of the AVX and AVX-512 registers included.
TEST(SupportedKernels, AreThoseTheProcessorsFeaturesInProcCpuinfoAllow) {
  std::ifstream cpuinfo{"/proc/cpuinfo"};
  if (!cpuinfo) {
    GTEST_SKIP() << "no /proc/cpuinfo to read the processor's features from";
  }
  std::string line;
  while (std::getline(cpuinfo, line) && !line.starts_with("flags")) {
  }
  ASSERT_TRUE(line.starts_with("flags")) << "no flags line in /proc/cpuinfo";
  std::istringstream words{line.substr(line.find(':') + 1)};
  const std::set<std::string> flags{std::istream_iterator<std::string>{words},
                                    std::istream_iterator<std::string>{}};
  EXPECT_EQ(names_of(supported_kernels()), kernels_by_flags(flags));
}

#else

// The other architectures' kernels need nothing beyond what the architecture guarantees (NEON
// on aarch64), so every kernel built runs on every processor. An emulator's /proc/cpuinfo
// describes the host, so it is not read here.
TEST(KernelsFor, RunEveryKernelOfThisArchitectureOnAnyProcessor) {
  EXPECT_EQ(names_of(kernels_for(compiled_kernels(), {}).view()), names_of(compiled_kernels()));
}

TEST(SupportedKernels, AreThoseTheArchitectureGuarantees) {
#if defined(__aarch64__)
  const std::vector<std::string_view> guaranteed{"scalar", "neon"};
#else
  const std::vector<std::string_view> guaranteed{"scalar"};
#endif
  EXPECT_EQ(names_of(supported_kernels()), guaranteed);
}

#endif

}  // namespace
}  // namespace app::detail
