// Cards files and the rows the dashboard layout shows for them.
//
// A cards file is JSON:
//
//   {
//     "refresh_state": "Idle",                 optional: Idle (default), Refreshing or Error
//     "cards": [
//       {
//         "title": "Harbour survey",
//         "image": "images/harbour.png",       a path, or null when the card has no image
//         "notes": [{"aux_text": "", "body": "..."}],   may be empty; aux_text is optional
//         "partial_data": false,               optional, default false
//         "selection": "None"                  optional: Hovered, Selected or None (default)
//       }
//     ]
//   }
//
// Each card becomes a row with the preview and state the view model gives its notes.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/dashboard_view_model.hpp"

namespace app {

// A cards file that is not valid JSON or does not have the shape above. what() is one line
// naming the problem and where it is, e.g. `cards[2]: no "notes" field; ...`.
class CardsFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One card as the cards file gives it.
struct CardInput {
  std::string title;
  std::optional<std::string> image;
  std::vector<NoteEntry> notes;
  bool partial_data = false;
  SelectionState selection = DEFAULT_SELECTION_STATE;
};

// The whole cards file.
struct CardsFile {
  RefreshState refresh_state = DEFAULT_REFRESH_STATE;
  std::vector<CardInput> cards;
};

// What the layout shows for one card: on the card, its preview and state; in the card's details,
// its notes in full. The layout's own row type holds only what a card in the grid shows.
struct CardPreview {
  std::string title;
  std::optional<std::string> image;
  SelectionState selection = DEFAULT_SELECTION_STATE;
  std::string preview;
  CardState state = CardState::Ready;
  // The state the card shows when its image turns out to be unusable once it is decoded.
  CardState state_without_image = CardState::MissingImage;
  std::vector<NoteEntry> notes;
  // The file the card shows, relative to the folder of notes it is from; cards files have none.
  std::optional<std::string> path;
};

// parse_cards_file()
//
// Returns the cards described by `json_text`, in time linear in its size. Throws CardsFileError
// when the text is not valid JSON, has bytes after it (a NUL byte included) or nests arrays and
// objects more than 64 deep, or when a field is missing, unknown, given twice in one object, has
// the wrong type or names no variant of its state.
[[nodiscard]] CardsFile parse_cards_file(std::string_view json_text);

// card_preview()
//
// Returns what the layout shows for `card`: its title, image, selection and notes unchanged, its
// notes' preview from note_preview(), and its state from the view model's card_state(), both with
// its image and without one.
[[nodiscard]] CardPreview card_preview(CardInput card);

// rows_json()
//
// Returns the rows as JSON text, with the same top-level shape as a cards file:
// {"refresh_state": "...",
//  "cards": [{"title", "image", "selection", "preview", "state", "state_without_image",
//             "notes": [{"aux_text", "body"}]}]},
// and "path" after "notes" when a card has one; one card a line, every state spelled by
// display_name() and every note as the cards file gave it. Non-ASCII text is written as UTF-8, not
// escaped.
[[nodiscard]] std::string rows_json(RefreshState refresh_state,
                                    const std::vector<CardPreview>& rows);

// Which parts of a row card_json() writes.
enum class RowNotes {
  with,     // As rows_json() writes each row.
  without,  // Without "notes": a window that holds many rows asks for a card's notes when shown.
};

// card_json()
//
// Returns the one card `row` as a JSON object on one line, as rows_json() writes each card (its
// "notes" left out when `notes` says so), with `extra_fields` (JSON members, each preceded by
// ", ") before its closing brace.
[[nodiscard]] std::string card_json(const CardPreview& row, RowNotes notes,
                                    std::string_view extra_fields = {});

// notes_json()
//
// Returns the notes of `row` as the JSON array card_json() writes as its "notes".
[[nodiscard]] std::string notes_json(const CardPreview& row);

// variants_json()
//
// Returns the variants of the view model's three state enumerations as JSON text, each list in
// declaration order: {"CardState": ["Ready", ...], "RefreshState": [...], "SelectionState": [...]}.
// The layout mirrors these enumerations; this is what it is checked against.
[[nodiscard]] std::string variants_json();

}  // namespace app
