// What the tests of the five-check executable against hostile surroundings share: running it as
// a process bounded in time and memory, and stating how each run ended.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "process_runner.hpp"
#include "scratch_package.hpp"

namespace hostile_inputs {

namespace fs = std::filesystem;
using test_support::ProcessOptions;
using test_support::ProcessResult;
using test_support::run_process;
using namespace std::chrono_literals;

inline const std::string PROGRAM = "dashboard_layout_tests";
inline const std::string LAYOUT_CHECK = "dashboard_layout_grid_baseline_defines_three_column_shell";

// Far above what the executable needs (under 50 MiB) and far below what reading a 200 MB file
// whole would take.
constexpr std::size_t ADDRESS_SPACE_LIMIT = std::size_t{128} << 20;
// Sanitizer builds reserve terabytes of address space up front, so there the sanitizer runtime
// enforces the bound instead: no single allocation above 128 MiB, no more than 256 MiB resident.
constexpr std::string_view SANITIZER_LIMITS = "max_allocation_size_mb=128:hard_rss_limit_mb=256";
// AddressSanitizer's quarantine of freed memory, 256 MiB by default, is kept small so that the
// bound measures what the program holds rather than what it has freed.
constexpr std::string_view ADDRESS_SANITIZER_QUARANTINE = ":quarantine_size_mb=16";

// Returns the sanitizer setting `variable` as the environment has it, with the bounds of a run
// (and `more`) added.
inline std::string with_limits(const char* variable, std::string_view more = "") {
  const char* inherited = std::getenv(variable);
  std::string options = std::string{variable} + "=";
  if (inherited != nullptr && *inherited != '\0') {
    options += std::string{inherited} + ":";
  }
  return options + std::string{SANITIZER_LIMITS} + std::string{more};
}

// Returns the options of a run in `working_directory` bounded in time and memory.
inline ProcessOptions bounded(const fs::path& working_directory) {
  ProcessOptions options{.working_directory = working_directory, .time_limit = 10s};
  if (CHECK_EXECUTABLE_SANITIZED) {
    options.environment = {with_limits("ASAN_OPTIONS", ADDRESS_SANITIZER_QUARANTINE),
                           with_limits("TSAN_OPTIONS")};
  } else {
    options.address_space_limit = ADDRESS_SPACE_LIMIT;
  }
  return options;
}

using test_support::ScratchPackage;

// Writes `content` to the file at `path`, replacing it.
inline void write_file(const fs::path& path, const std::string& content) {
  std::ofstream{path, std::ios::binary} << content;
}

// The run ended within its time with `exit_code`, and `message` starts a line of its report.
inline void expect_outcome(const ProcessResult& result, int exit_code, const std::string& message) {
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, exit_code) << result.out << result.err;
  if (!message.empty()) {
    EXPECT_NE(result.out.find("\n" + message), std::string::npos) << result.out;
  }
}

// Makes nothing at `path`: the case where a file is left out.
inline void nothing(const fs::path& /*path*/) {}

// A layout file with both pieces the layout check looks for.
inline const std::string PIECES = "for card-data in root.cards: Card {}\nwidth: self.width / 3;\n";

// Standard error is `message` alone on one line, or nothing when `message` is empty.
inline void expect_one_line(const ProcessResult& result, const std::string& message) {
  if (message.empty()) {
    EXPECT_EQ(result.err, "");
    return;
  }
  EXPECT_TRUE(result.err.starts_with(PROGRAM + ": " + message)) << result.err;
  EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
}

// The run ended within its time with `exit_code` and standard error `message` alone on one line
// (nothing when `message` is empty). A run that fails has run no check unless `checks_run`: what
// the harness refuses, it refuses before the first check starts.
inline void expect_ended_with(const ProcessResult& result, int exit_code,
                              const std::string& message, bool checks_run) {
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, exit_code) << result.err;
  expect_one_line(result, message);
  if (exit_code != 0 && !checks_run) {
    EXPECT_EQ(result.out.find("[ RUN      ]"), std::string::npos) << result.out;
  }
}

// Runs the executable with `args` and `environment` in `working_directory`, bounded.
inline ProcessResult run_bounded(const std::vector<std::string>& args,
                                 const std::vector<std::string>& environment,
                                 const fs::path& working_directory) {
  std::vector<std::string> argv = args;
  argv.insert(argv.begin(), CHECK_EXECUTABLE);
  ProcessOptions options = bounded(working_directory);
  options.environment.insert(options.environment.end(), environment.begin(), environment.end());
  return run_process(argv, options);
}

}  // namespace hostile_inputs
