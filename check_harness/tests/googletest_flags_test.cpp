// The harness's list of GoogleTest's settings against the GoogleTest it is built with, so that an
// upgrade cannot add a setting that passes unscreened: the flags that the library defines, read
// from a plain GoogleTest program's symbols (its --help names only some of them), and those that
// its command line takes.

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "googletest_settings.hpp"
#include "process_runner.hpp"

namespace check_harness::detail {
namespace {

// Flags that GoogleTest sets for itself: a death test's child is started with the one, and only a
// program's own code sets the other.
const std::set<std::string> INTERNAL_FLAGS{"internal_run_death_test", "show_internal_stack_frames"};

// The flags that the GoogleTest library defines, each as testing::FLAGS_gtest_<name>, less its
// internal ones.
std::set<std::string> flags_googletest_defines() {
  const auto symbols =
      test_support::run_process({NM_PROGRAM, "--demangle", "--defined-only", PLAIN_GOOGLETEST});
  EXPECT_EQ(symbols.exit_code, 0) << symbols.err;
  constexpr std::string_view PREFIX = "testing::FLAGS_gtest_";
  std::set<std::string> flags;
  std::istringstream lines{symbols.out};
  for (std::string line; std::getline(lines, line);) {
    if (const std::size_t at = line.find(PREFIX); at != std::string::npos) {
      const std::size_t start = at + PREFIX.size();
      const std::size_t end =
          line.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_", start);
      flags.insert(line.substr(start, end - start));
    }
  }
  for (const std::string& flag : INTERNAL_FLAGS) {
    EXPECT_EQ(flags.erase(flag), 1U) << "GoogleTest no longer defines " << flag;
  }
  return flags;
}

std::set<std::string> names_of(const std::vector<SettingPlaces>& settings, bool on_command_line) {
  std::set<std::string> names;
  for (const SettingPlaces& s : settings) {
    if (!on_command_line || s.on_command_line) {
      names.emplace(s.name);
    }
  }
  return names;
}

TEST(GoogleTestFlags, AreTheSettingsTheHarnessScreens) {
  EXPECT_EQ(names_of(googletest_settings(), false), flags_googletest_defines())
      << "googletest_settings.cpp must list the settings of the GoogleTest it is built with";
}

// GoogleTest removes from the command line each flag that it takes there.
TEST(GoogleTestFlags, OnTheCommandLineAreTheFlagsTheHarnessScreensThere) {
  std::vector<std::string> argv{PLAIN_GOOGLETEST};
  for (const std::string& flag : flags_googletest_defines()) {
    // GoogleTest reads the flag file as it takes the flag; /dev/null holds no flags.
    argv.push_back("--gtest_" + flag + "=" + (flag == "flagfile" ? "/dev/null" : "1"));
  }
  const auto result = test_support::run_process(argv);
  ASSERT_EQ(result.exit_code, 0) << result.err;
  std::set<std::string> taken = flags_googletest_defines();
  std::istringstream lines{result.out};
  for (std::string line; std::getline(lines, line);) {
    constexpr std::string_view LEFT = "left: --gtest_";
    if (line.starts_with(LEFT)) {
      taken.erase(line.substr(LEFT.size(), line.find('=') - LEFT.size()));
    }
  }
  // The harness takes --gtest_flagfile on the command line by expanding its file.
  std::set<std::string> screened = names_of(googletest_settings(), true);
  screened.insert("flagfile");
  EXPECT_EQ(screened, taken);
}

}  // namespace
}  // namespace check_harness::detail
