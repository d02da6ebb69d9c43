// The dashboard's checks: the view model through its public interface, and the layout file that
// the package keeps beside its sources. Run from the package root, crates/app.

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "app/dashboard_view_model.hpp"
#include "check_harness/harness.hpp"
#include "dashboard_layout_tests_locations.hpp"
#include "text_file/utf8_file.hpp"

namespace {

// The check functions are defined as `void name()` at the start of a line: the build locates
// their names there for the descriptor table.

void dashboard_layout_grid_baseline_defines_three_column_shell() {
  // A failed read comes back in the result's `error`, so it is tested before the text is used.
  // `not_found` only adds the hint, because a relative path that finds nothing usually means the
  // wrong working directory.
  const text_file::Utf8File layout = text_file::read_utf8_file("ui/dashboard.slint");
  if (!layout.error.empty()) {
    FAIL_CHECK("dashboard.slint: " + layout.error +
               (layout.not_found ? "; run the checks from the package root, crates/app" : ""));
  }
  // A view into `layout`, which must stay alive and unchanged while the searches below run.
  const std::string_view slint = layout.text;
  // Both searches are plain substring matches, not a parse of the layout: the text must occur
  // somewhere in the file exactly as spelled, so "/3" without the space would fail the second one.
  ASSERT_HOLDS(slint.find("for card-data") != slint.npos, R"(slint.contains("for card-data"))");
  ASSERT_HOLDS(slint.find("/ 3") != slint.npos, R"(slint.contains("/ 3"))");
}

// The body is 138 characters long, 80 in the first literal and 58 in the second, so it is over the
// limit and the preview has to be cut.
void dashboard_view_model_note_preview_single_line_and_truncated() {
  const std::array entries{app::NoteEntry{
      .aux_text = "",
      .body = "this note has many words and should be flattened into a single line while still "
              "preserving a readable preview for rapid dashboard scanning",
  }};
  const app::NotePreview result = app::note_preview(entries);
  const std::string& preview = result.preview;
  ASSERT_HOLDS(preview.find('\n') == preview.npos, R"(!preview.contains('\n'))");
  // Counts characters, not bytes, and a preview of exactly the limit passes. The label spells out
  // 80 by hand, so it has to follow when the constant changes.
  ASSERT_HOLDS(app::char_count(preview) <= app::PREVIEW_MAX_CHARS, "preview.chars().count() <= 80");
  ASSERT_EQ(result.state, app::CardState::Ready);
}

// `{}` passes no entries at all. Text and state are both checked, because a caller can read either
// one alone.
void dashboard_view_model_missing_note_defaults_to_missing_label() {
  const app::NotePreview result = app::note_preview({});
  ASSERT_EQ(result.preview, "Missing");
  ASSERT_EQ(result.state, app::CardState::MissingNote);
}

// Expects the same result from the same call as
// dashboard_view_model_missing_note_defaults_to_missing_label, so a change to the result for an
// empty list has to update both.
void dashboard_layout_tests_missing_note_state_is_stable() {
  const app::NotePreview result = app::note_preview({});
  ASSERT_EQ(result.preview, "Missing");
  ASSERT_EQ(result.state, app::CardState::MissingNote);
}

void dashboard_layout_tests_refresh_and_selection_defaults() {
  ASSERT_EQ(app::DEFAULT_REFRESH_STATE, app::RefreshState::Idle);
  ASSERT_EQ(app::DEFAULT_SELECTION_STATE, app::SelectionState::None);
}

// Looks up the source position of `name` in the table the build makes, so `name` must be spelled
// exactly like the function it is paired with. The descriptor gets `name` as a view: pass a string
// literal.
constexpr check_harness::TestDescriptor integration_check(std::string_view name, void (*run)()) {
  const check_harness::SourceSpan span = check_harness::span_of(located_checks::NAMES, name);
  return {
      .name = name,
      .skipped = false,
      .skip_reason = std::nullopt,
      .expects_failure = false,
      .source_unit = located_checks::SOURCE_UNIT,
      .start_line = span.start_line,
      .start_col = span.start_col,
      .end_line = span.end_line,
      .end_col = span.end_col,
      .kind = check_harness::TestKind::Integration,
      .run = run,
  };
}

// A check function runs only if it has an entry here, at its place in byte order:
// "dashboard_layout_g" comes before "dashboard_layout_t", and both before "dashboard_view".
constexpr std::array CHECKS{
    integration_check("dashboard_layout_grid_baseline_defines_three_column_shell",
                      dashboard_layout_grid_baseline_defines_three_column_shell),
    integration_check("dashboard_layout_tests_missing_note_state_is_stable",
                      dashboard_layout_tests_missing_note_state_is_stable),
    integration_check("dashboard_layout_tests_refresh_and_selection_defaults",
                      dashboard_layout_tests_refresh_and_selection_defaults),
    integration_check("dashboard_view_model_missing_note_defaults_to_missing_label",
                      dashboard_view_model_missing_note_defaults_to_missing_label),
    integration_check("dashboard_view_model_note_preview_single_line_and_truncated",
                      dashboard_view_model_note_preview_single_line_and_truncated),
};

// Breaks the build on a misplaced entry. Equal neighbours count as sorted, so a name listed twice
// gets past it.
static_assert(std::is_sorted(CHECKS.begin(), CHECKS.end(),
                             [](const auto& a, const auto& b) { return a.name < b.name; }),
              "the checks are listed in ascending order of their names");

}  // namespace

int main(int argc, char** argv) {
  return check_harness::run_checks(CHECKS, argc, argv, app::version());
}
