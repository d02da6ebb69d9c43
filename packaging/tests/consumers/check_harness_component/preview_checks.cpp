/*
 * Registers a single check in a table and hands it to run_checks(), whose result becomes the exit
 * status. The check previews a note with spaces at both ends and a newline and tab inside, prints
 * the result, then requires single spaces between the words.
 */
#include <app/dashboard_view_model.hpp>
#include <array>
#include <check_harness/harness.hpp>
#include <iostream>
#include <vector>

namespace {

void preview_is_one_line() {
  const std::vector<app::NoteEntry> notes{{"", "  Tide gauges\n\tread in range. "}};
  const app::NotePreview note = app::note_preview(notes);
  std::cout << note.preview << " [" << note.state << "]\n";
  ASSERT_HOLDS(note.preview == "Tide gauges read in range.", "one line");
}

constexpr std::array CHECKS{check_harness::TestDescriptor{
    .name = "preview_is_one_line",
    .skipped = false,
    .skip_reason = {},
    .expects_failure = false,
    .source_unit = "preview_checks.cpp",
    .start_line = 9,
    .start_col = 6,
    .end_line = 9,
    .end_col = 25,
    .kind = check_harness::TestKind::Integration,
    .run = preview_is_one_line,
}};

}  // namespace

int main(int argc, char** argv) { return check_harness::run_checks(CHECKS, argc, argv); }
