// The checks catch faulty view models: each one below fails exactly the checks it should, at
// the assertion it should, showing the values it should.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "check_report.hpp"
#include "process_runner.hpp"

namespace {

using test_support::ProcessResult;
using test_support::run_process;

using test_support::checks_reported;

// The search resumes one character after each match, so overlapping matches count. Two reports
// that share a newline, as in "\nX\nX\n" searched for "\nX\n", therefore give 2.
std::size_t occurrences(const std::string& text, const std::string& piece) {
  std::size_t count = 0;
  for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
    ++count;
  }
  return count;
}

struct FaultCase {
  // GoogleTest uses this as the parameter's test name, so it must be unique in the suite and hold
  // only letters, digits and underscores.
  std::string name;
  std::string executable;
  std::set<std::string> failed;
  std::string failure;  // What each failed check's report shows.
};

// GoogleTest prints the parameter through this operator, which keeps its messages to the case
// name.
std::ostream& operator<<(std::ostream& out, const FaultCase& c) { return out << c.name; }

class FaultyViewModelTest : public testing::TestWithParam<FaultCase> {};

TEST_P(FaultyViewModelTest, FailsTheChecksThatGuardTheFault) {
  const FaultCase& c = GetParam();
  // The layout check opens a path relative to the package root. Started elsewhere, it would fail
  // too and add an unexpected name to the failed set.
  const ProcessResult result = run_process({c.executable}, {.working_directory = PACKAGE_ROOT});
  EXPECT_EQ(result.exit_code, 1) << result.out;
  // The sets must be equal, so an extra failing check breaks the case just as a missing one does.
  EXPECT_EQ(checks_reported(result.out, "FAILED"), c.failed) << result.out;
  // The text must occur once per failed check: twice for PlaceholderWithReady, which lists two
  // checks, and once for the others.
  EXPECT_EQ(occurrences(result.out, c.failure), c.failed.size()) << result.out;
}

// The expected texts repeat the assertion wording of dashboard_layout_tests.cpp. The doubled
// backslash in '\\n' stands for the two characters that the raw string there prints, not for a
// line break.
INSTANTIATE_TEST_SUITE_P(
    Faults, FaultyViewModelTest,
    testing::Values(FaultCase{"BodyReturnedUncut",
                              UNCUT_PREVIEW_CHECKS,
                              {"dashboard_view_model_note_preview_single_line_and_truncated"},
                              "\nassertion failed: preview.chars().count() <= 80\n"},
                    FaultCase{"LineBreakInCutPreview",
                              LINE_BREAK_IN_PREVIEW_CHECKS,
                              {"dashboard_view_model_note_preview_single_line_and_truncated"},
                              "\nassertion failed: !preview.contains('\\n')\n"},
                    FaultCase{"PlaceholderWithReady",
                              READY_PLACEHOLDER_CHECKS,
                              {"dashboard_view_model_missing_note_defaults_to_missing_label",
                               "dashboard_layout_tests_missing_note_state_is_stable"},
                              "  result.state\n    Which is: Ready\n  app::CardState::MissingNote\n"
                              "    Which is: MissingNote\n"},
                    FaultCase{"SelectionDefaultIsTheFirstVariant",
                              ZERO_SELECTION_DEFAULT_CHECKS,
                              {"dashboard_layout_tests_refresh_and_selection_defaults"},
                              "  app::DEFAULT_SELECTION_STATE\n    Which is: Hovered\n"
                              "  app::SelectionState::None\n    Which is: None\n"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
