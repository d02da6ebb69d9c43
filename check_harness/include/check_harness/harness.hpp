// Runs a fixed table of check descriptors through GoogleTest, and the assertions checks use.
//
// A check is a plain `void()` function. Besides the macros below, checks may use GoogleTest's
// own ASSERT_*/EXPECT_* assertions, which show both sides of a failed comparison.
#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string_view>

#include "check_harness/test_descriptor.hpp"

namespace check_harness {

// run_checks()
//
// Registers every descriptor of `checks` as a GoogleTest test named by the descriptor, in the
// suite named after its source unit's file stem, and runs the ones the command line selects.
// Returns the process exit status: 0 only when every selected check passed.
//
// The command line takes every GoogleTest flag (--gtest_filter, --gtest_output, ...), and flag
// files and GTEST_* variables as GoogleTest does. A bare word selects the checks whose name
// contains it; several words select any of them. An unknown option, or a GoogleTest setting with
// a value GoogleTest would misread or die on, wherever it comes from, prints one line to stderr,
// runs nothing and returns 2; so does a report or result stream that cannot be opened. A
// selection that matches no check prints one line and returns 1; an empty shard of a sharded run
// returns 0. A report that was asked for and could not be written returns 1.
//
// Given a `version`, --version prints one line, the program's name and `version`, runs nothing
// and returns 0; without one, --version is an unknown option.
[[nodiscard]] int run_checks(std::span<const TestDescriptor> checks, int argc, char** argv,
                             std::string_view version = {});

}  // namespace check_harness

// ASSERT_HOLDS(condition, condition_text)
//
// Ends the running check as failed, with the message "assertion failed: <condition_text>",
// unless `condition` holds. `condition_text` is a string literal naming the condition as reports
// should show it.
#define ASSERT_HOLDS(condition, condition_text)                  \
  do {                                                           \
    if (!(condition)) {                                          \
      GTEST_FATAL_FAILURE_("assertion failed: " condition_text); \
    }                                                            \
  } while (false)

// FAIL_CHECK(message)
//
// Ends the running check as failed with `message` (a std::string), word for word.
#define FAIL_CHECK(message) GTEST_FATAL_FAILURE_((message).c_str())
