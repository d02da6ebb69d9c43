#include <app/dashboard_view_model.hpp>
#include <sstream>
#include <string>
#include <vector>

// The preview and state of a card whose one note is `body`, as one line of text.
__attribute__((visibility("default"))) std::string describe_card(const std::string& body) {
  const std::vector<app::NoteEntry> notes{{"", body}};
  const app::NotePreview note = app::note_preview(notes);
  std::ostringstream line;
  line << note.preview << " [" << note.state << "]";
  return line.str();
}
