// A check table that uses every way a descriptor can ask to be run, for the harness's tests.

#include <array>

#include "check_harness/harness.hpp"
#include "sample_checks_locations.hpp"

namespace {

// run_checks_test.cpp looks in the report for this name's line and columns, 6 to 12 with the end
// exclusive, and for the line of the assertion in fails(). Moving either function means updating
// those expectations.
void passes() {}

void fails() { ASSERT_HOLDS(1 + 1 == 3, "1 + 1 == 3"); }

void expected_to_fail_and_fails() { ASSERT_EQ(1 + 1, 3); }

void expected_to_fail_but_passes() {}

// The body would fail if it ran, so a skip that is not honoured shows up as a failure.
void skipped_with_reason() { ASSERT_HOLDS(false, "skipped checks never run"); }

void skipped_without_reason() { ASSERT_HOLDS(false, "skipped checks never run"); }

constexpr check_harness::TestDescriptor describe(std::string_view name, void (*run)(),
                                                 bool skipped = false,
                                                 std::optional<std::string_view> reason = {},
                                                 bool expects_failure = false) {
  // The position is looked up by name, so the name passed must be spelled as it is in
  // located_checks::NAMES.
  const check_harness::SourceSpan span = check_harness::span_of(located_checks::NAMES, name);
  return {name,
          skipped,
          reason,
          expects_failure,
          located_checks::SOURCE_UNIT,
          span.start_line,
          span.start_col,
          span.end_line,
          span.end_col,
          check_harness::TestKind::Unit,
          run};
}

constexpr std::array CHECKS{
    describe("expected_to_fail_and_fails", expected_to_fail_and_fails, false, {}, true),
    describe("expected_to_fail_but_passes", expected_to_fail_but_passes, false, {}, true),
    describe("fails", fails),
    describe("passes", passes),
    describe("skipped_with_reason", skipped_with_reason, true, "needs a display server"),
    describe("skipped_without_reason", skipped_without_reason, true),
};

}  // namespace

// No version is passed, so --version is refused as an unknown option with exit code 2.
int main(int argc, char** argv) { return check_harness::run_checks(CHECKS, argc, argv); }
