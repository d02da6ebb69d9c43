/*
 * Prints the preview and state of one note whose body has untidy whitespace.
 */
#include <app/dashboard_view_model.hpp>
#include <iostream>
#include <vector>

int main() {
  const std::vector<app::NoteEntry> notes{{"", "  Tide gauges\n\tread in range. "}};
  const app::NotePreview note = app::note_preview(notes);
  std::cout << note.preview << " [" << note.state << "]\n";
}
