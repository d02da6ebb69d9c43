// The bounds that the tests of card_previews put on each run of it, so that a hang or a runaway
// allocation fails one case instead of stalling the suite or the machine.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "process_runner.hpp"

namespace card_previews_tests {

// bounded_run()
//
// Returns the options that run card_previews in `working_directory` for at most `time_limit`,
// its memory bounded by an address-space limit of `address_space_limit` bytes. A sanitizer build
// (CARD_PREVIEWS_SANITIZED) reserves terabytes of address space up front, so there the sanitizer
// runtime bounds it instead: `sanitizer_limits` is added to the ASAN_OPTIONS the test inherits.
[[nodiscard]] inline test_support::ProcessOptions bounded_run(
    const std::filesystem::path& working_directory, std::chrono::milliseconds time_limit,
    std::size_t address_space_limit, std::string_view sanitizer_limits) {
  test_support::ProcessOptions options{.working_directory = working_directory,
                                       .time_limit = time_limit};
  if (CARD_PREVIEWS_SANITIZED) {
    const char* inherited = std::getenv("ASAN_OPTIONS");
    std::string asan_options = "ASAN_OPTIONS=";
    if (inherited != nullptr && *inherited != '\0') {
      asan_options += std::string{inherited} + ":";
    }
    options.environment = {asan_options + std::string{sanitizer_limits}};
  } else {
    options.address_space_limit = address_space_limit;
  }
  return options;
}

}  // namespace card_previews_tests
