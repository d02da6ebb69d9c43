// Fuzzes the card source of a folder of notes: whatever a note's bytes (front matter and
// Markdown), reading it gives a card whose title and text are valid UTF-8 within their bounds,
// whose problems are single lines, and whose row is JSON that reads back; the image it names, if
// any, is located without a fault. The first byte says whether the note was cut at its read
// bound.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "app/dashboard_view_model.hpp"
#include "card_rows.hpp"
#include "note_content.hpp"
#include "note_images.hpp"
#include "text_file/utf8_validation.hpp"

namespace {

void require(bool holds, const char* property) {
  if (!holds) {
    std::fprintf(stderr, "note content property broken: %s\n", property);
    std::abort();
  }
}

[[nodiscard]] bool valid(std::string_view text) { return !text_file::first_invalid_utf8(text); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const bool cut = (data[0] & 1U) != 0;
  const std::string_view note{reinterpret_cast<const char*>(data) + 1, size - 1};
  const app::NoteContent content = app::note_content(note, cut, "note");

  require(!content.title.empty() && content.title.size() <= app::NOTE_TITLE_BYTES,
          "a title is never empty and within its bound");
  require(valid(content.title) && valid(content.text), "title and text are valid UTF-8");
  require(content.text.size() <= app::NOTE_TEXT_BYTES, "the text is within its bound");
  for (const std::string& problem : content.problems) {
    require(!problem.empty() && problem.find('\n') == std::string::npos && valid(problem),
            "a problem is one line of valid UTF-8");
  }
  if (content.image) {
    const app::ImageLocation location =
        app::locate_image(*content.image, "folder/note.md", {},
                          [](const std::string& path) { return path.size() % 2 == 0; });
    require(location.path.has_value() == location.problem.empty(),
            "an image is located or has a problem, never both");
    require(!location.path || valid(*location.path), "a located image's path is valid UTF-8");
  }

  const std::vector<app::NoteEntry> notes{{.aux_text = "", .body = content.text}};
  app::NotePreview preview = app::note_preview(notes);
  const std::vector<app::CardPreview> rows{{.title = content.title,
                                            .image = std::nullopt,
                                            .selection = app::DEFAULT_SELECTION_STATE,
                                            .preview = std::move(preview.preview),
                                            .state = preview.state,
                                            .state_without_image = preview.state,
                                            .notes = notes,
                                            .path = "note.md"}};
  const nlohmann::json written =
      nlohmann::json::parse(app::rows_json(app::DEFAULT_REFRESH_STATE, rows));
  require(written.at("cards").at(0).at("title") == content.title &&
              written.at("cards").at(0).at("notes").at(0).at("body") == content.text,
          "the row's JSON reads back as the card");
  return 0;
}
