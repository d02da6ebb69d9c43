// The choice of kernel: the processor's best by default, the one DASHBOARD_KERNEL names when
// set, and one clear line and an abort for a name that cannot be honoured. Each case runs in a
// fresh process, since the choice is made once per process.
#include "detail/kernel.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <string_view>

namespace app::detail {
namespace {

class KernelChoiceTest : public testing::Test {
 protected:
  // Death tests re-run the test binary, so the child chooses its kernel afresh.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Exits with status 0 when the active kernel is named `name`.
[[noreturn]] void exit_zero_if_active(std::string_view name) {
  std::exit(active_kernel().name == name ? 0 : 1);
}

std::string supported_names() {
  std::string names;
  for (const Kernel* kernel : supported_kernels()) {
    names += (names.empty() ? "" : ", ") + std::string{kernel->name};
  }
  return names;
}

TEST_F(KernelChoiceTest, WithoutTheVariableTheLastSupportedKernelIsUsed) {
  const std::string_view best = supported_kernels().back()->name;
  EXPECT_EXIT(
      {
        unsetenv("DASHBOARD_KERNEL");
        exit_zero_if_active(best);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        setenv("DASHBOARD_KERNEL", "", 1);
        exit_zero_if_active(best);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(KernelChoiceTest, TheVariableForcesEachSupportedKernel) {
  EXPECT_EQ(supported_kernels().front()->name, "scalar");
  for (const Kernel* kernel : supported_kernels()) {
    const std::string name{kernel->name};
    EXPECT_EXIT(
        {
          setenv("DASHBOARD_KERNEL", name.c_str(), 1);
          exit_zero_if_active(name);
        },
        testing::ExitedWithCode(0), "")
        << name;
  }
}

// `text` as a POSIX extended regular expression that matches it literally.
std::string literally(std::string_view text) {
  std::string pattern;
  for (const char c : text) {
    if (std::string_view{"\\^$.|?*+()[]{}"}.find(c) != std::string_view::npos) {
      pattern += '\\';
    }
    pattern += c;
  }
  return pattern;
}

TEST_F(KernelChoiceTest, AnUnknownNameStopsWithOneLineNamingTheChoices) {
  struct NameCase {
    const char* value;
    std::string_view shown;  // As the line shows it: controls escaped, so it stays one line.
  };
  for (const NameCase& c :
       {NameCase{"sse4", "sse4"}, NameCase{"SCALAR", "SCALAR"}, NameCase{"scalar ", "scalar "},
        NameCase{"avx2\n\x1B[2J\u202E", "avx2\\x0A\\x1B[2J\\xE2\\x80\\xAE"},
        NameCase{"\xFF", "\\xFF"}}) {
    const std::string expected =
        "^" +
        literally("DASHBOARD_KERNEL=" + std::string{c.shown} +
                  ": no such kernel; this processor runs " + supported_names()) +
        "\n$";
    EXPECT_DEATH(
        {
          setenv("DASHBOARD_KERNEL", c.value, 1);
          static_cast<void>(active_kernel());
        },
        expected)
        << c.shown;
  }
}

TEST_F(KernelChoiceTest, AKernelOfAnotherArchitectureStopsWithOneLine) {
  for (const std::string_view name : {"scalar", "sse2", "avx2", "avx512", "neon"}) {
    bool compiled = false;
    for (const Kernel* kernel : compiled_kernels()) {
      compiled = compiled || kernel->name == name;
    }
    if (compiled) {
      continue;
    }
    const std::string forced{name};
    EXPECT_DEATH(
        {
          setenv("DASHBOARD_KERNEL", forced.c_str(), 1);
          static_cast<void>(active_kernel());
        },
        "^DASHBOARD_KERNEL=" + forced + ": not built for this architecture; this processor runs " +
            supported_names() + "\n$")
        << forced;
  }
}

// The view model's first call, of either function, makes the choice, and every later call goes
// straight to the chosen kernel.
struct FirstCall {
  std::string_view function;
  void (*call)();
};
constexpr std::array<FirstCall, 2> FIRST_CALLS{{
    {"note_preview",
     [] {
       const std::array<NoteEntry, 1> entries{NoteEntry{"", " a  b "}};
       static_cast<void>(note_preview(entries));
     }},
    {"flatten_whitespace", [] { static_cast<void>(flatten_whitespace(" a  b ")); }},
}};

TEST_F(KernelChoiceTest, TheViewModelsFirstCallChoosesTheKernelItCallsFromThenOn) {
  for (const FirstCall& first : FIRST_CALLS) {
    for (const Kernel* kernel : supported_kernels()) {
      const std::string name{kernel->name};
      EXPECT_EXIT(
          {
            setenv("DASHBOARD_KERNEL", name.c_str(), 1);
            first.call();
            std::exit(&dispatched_kernel() == &active_kernel() && active_kernel().name == name ? 0
                                                                                               : 1);
          },
          testing::ExitedWithCode(0), "")
          << first.function << " with " << name;
    }
  }
}

TEST_F(KernelChoiceTest, TheViewModelsFirstCallStopsOnAForcedNameItCannotHonour) {
  for (const FirstCall& first : FIRST_CALLS) {
    EXPECT_DEATH(
        {
          setenv("DASHBOARD_KERNEL", "sse4", 1);
          first.call();
        },
        "^DASHBOARD_KERNEL=sse4: no such kernel; this processor runs " + supported_names() + "\n$")
        << first.function;
  }
}

}  // namespace
}  // namespace app::detail
