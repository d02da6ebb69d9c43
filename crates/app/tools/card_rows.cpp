/*
 * Reads a cards file's JSON text into cards, makes a row of each card, and writes rows back as
 * JSON text. Reading first parses the whole text into one document, then walks it from the top
 * level to the cards to their notes, moving strings out as it goes, so a string can be read only
 * once. The walk carries each value's path, which begins the message of the CardsFileError thrown
 * for the first problem found. Writing joins text directly and passes titles, state names and
 * notes through json_quoted().
 */
#include "card_rows.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <utility>

#include "strict_json.hpp"

namespace app {
namespace {

using Json = nlohmann::json;

// The JSON type name a user sees in an error: "a string", "an array", "null", ...
[[nodiscard]] std::string type_phrase(const Json& value) {
  std::string name = value.type_name();
  if (value.is_null()) {
    return name;
  }
  // Position 0 means the first letter is a vowel: "array" gives 0 and so "an array", while
  // "boolean" gives 1 and so "a boolean".
  const bool vowel = name.find_first_of("aeiou") == 0;
  return (vowel ? "an " : "a ") + name;
}

// The member `field` of `object`, or nullptr when it has none.
[[nodiscard]] Json* member(Json& object, std::string_view field) {
  const auto found = object.find(field);
  return found == object.end() ? nullptr : &*found;
}

// The member `field` of `object`, which is at `path` in the file. A missing member is an error
// that tells what to add: `expected`.
[[nodiscard]] Json& required_member(Json& object, const std::string& path, std::string_view field,
                                    std::string_view expected) {
  Json* value = member(object, field);
  if (value == nullptr) {
    throw CardsFileError(path + ": no " + json_quoted(field) + " field; add it, " +
                         std::string(expected));
  }
  return *value;
}

// Refuses a member of `object` (at `path`, an object of the kind `what`) that is none of
// `fields`: a misspelt optional field would otherwise be silently left at its default.
void require_known_fields(const Json& object, const std::string& path, std::string_view what,
                          std::initializer_list<std::string_view> fields) {
  // Callers run this before required_member(), so a card with "Title" for "title" is told of the
  // unknown field rather than of a missing one. The library keeps members sorted by name, so of
  // several unknown fields the first in that order is reported.
  for (const auto& [name, value] : object.items()) {
    if (std::find(fields.begin(), fields.end(), name) != fields.end()) {
      continue;
    }
    std::string message = path + ": unknown field " + json_quoted(name) + "; the fields of ";
    message.append(what).append(" are ");
    for (const std::string_view field : fields) {
      // Comparing the text with the first field's tells where no comma goes, which holds as long
      // as no list names its first field twice.
      message.append(field == *fields.begin() ? "" : ", ").append(field);
    }
    throw CardsFileError(message);
  }
}

[[noreturn]] void throw_wrong_type(const std::string& path, std::string_view expected,
                                   const Json& value) {
  throw CardsFileError(path + ": must be " + std::string(expected) + ", not " + type_phrase(value));
}

// The string `value`, moved out of the document.
[[nodiscard]] std::string string_at(Json& value, const std::string& path) {
  if (!value.is_string()) {
    throw_wrong_type(path, "a string", value);
  }
  // Moving spares a second copy of long notes; the document's string is left unspecified, so
  // nothing may read it again.
  return std::move(value.get_ref<std::string&>());
}

// The variant of `State` whose display name is the string `value`.
template <typename State, std::size_t N>
[[nodiscard]] State variant_at(Json& value, const std::string& path,
                               const std::array<State, N>& variants, std::string_view what) {
  // The name is matched exactly, case included: "hovered" does not match Hovered. `choices` grows
  // as the loop passes each variant, so it is complete by the time the throw below needs it.
  const std::string name = string_at(value, path);
  std::string choices;
  for (const State variant : variants) {
    if (display_name(variant) == name) {
      return variant;
    }
    choices += (choices.empty() ? "" : ", ") + std::string(display_name(variant));
  }
  throw CardsFileError(path + ": " + json_quoted(name) + " is not " + std::string(what) +
                       "; use one of " + choices);
}

[[nodiscard]] NoteEntry note_at(Json& value, const std::string& path) {
  if (!value.is_object()) {
    throw_wrong_type(path, R"(an object like {"body": "..."})", value);
  }
  require_known_fields(value, path, "a note", {"aux_text", "body"});
  NoteEntry note;
  note.body = string_at(required_member(value, path, "body", "the note's text"), path + ".body");
  // An aux_text left out keeps NoteEntry's default, but a null one is refused by string_at() as
  // not a string.
  if (Json* aux_text = member(value, "aux_text")) {
    note.aux_text = string_at(*aux_text, path + ".aux_text");
  }
  return note;
}

[[nodiscard]] std::vector<NoteEntry> notes_at(Json& value, const std::string& path) {
  if (!value.is_array()) {
    throw_wrong_type(path, "an array of notes", value);
  }
  std::vector<NoteEntry> notes;
  notes.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    notes.push_back(note_at(value[i], path + "[" + std::to_string(i) + "]"));
  }
  return notes;
}

[[nodiscard]] std::optional<std::string> image_at(Json& value, const std::string& path) {
  // Only an explicit null means no image, as required_member() has already refused a card without
  // the field. An empty string is kept as a path and later counts as an image in card_preview().
  if (value.is_null()) {
    return std::nullopt;
  }
  if (!value.is_string()) {
    throw_wrong_type(path, "a path or null", value);
  }
  return std::move(value.get_ref<std::string&>());
}

[[nodiscard]] CardInput card_at(Json& value, const std::string& path) {
  if (!value.is_object()) {
    throw_wrong_type(path, "an object", value);
  }
  require_known_fields(value, path, "a card",
                       {"title", "image", "notes", "partial_data", "selection"});
  // The values are checked in the order below, so a card with several bad ones reports the first:
  // a bad title hides a bad selection.
  CardInput card;
  card.title =
      string_at(required_member(value, path, "title", "the card's title"), path + ".title");
  card.image = image_at(
      required_member(value, path, "image", "a path to the card's image, or null for none"),
      path + ".image");
  card.notes = notes_at(required_member(value, path, "notes", "a list of notes (it may be empty)"),
                        path + ".notes");
  // A field left out keeps CardInput's default, whereas null counts as present and is refused.
  if (const Json* partial = member(value, "partial_data")) {
    if (!partial->is_boolean()) {
      throw_wrong_type(path + ".partial_data", "true or false", *partial);
    }
    card.partial_data = partial->get<bool>();
  }
  if (Json* selection = member(value, "selection")) {
    card.selection =
        variant_at(*selection, path + ".selection", SELECTION_STATES, "a selection state");
  }
  return card;
}

template <typename State, std::size_t N>
[[nodiscard]] Json names_of(const std::array<State, N>& variants) {
  Json names = Json::array();
  for (const State variant : variants) {
    names.push_back(display_name(variant));
  }
  return names;
}

}  // namespace

CardsFile parse_cards_file(std::string_view json_text) {
  Json document = parse_strict_json(json_text);
  if (!document.is_object()) {
    throw CardsFileError(R"(the top level must be an object with a "cards" list, not )" +
                         type_phrase(document));
  }
  require_known_fields(document, "the top level", "a cards file", {"refresh_state", "cards"});
  CardsFile file;
  // Read before the cards, so a bad refresh state is reported ahead of a bad value in any card.
  if (Json* refresh = member(document, "refresh_state")) {
    file.refresh_state = variant_at(*refresh, "refresh_state", REFRESH_STATES, "a refresh state");
  }
  Json& cards = required_member(document, "the top level", "cards", "a list of cards");
  if (!cards.is_array()) {
    throw_wrong_type("cards", "an array of cards", cards);
  }
  file.cards.reserve(cards.size());
  for (std::size_t i = 0; i < cards.size(); ++i) {
    file.cards.push_back(card_at(cards[i], "cards[" + std::to_string(i) + "]"));
    // What the card kept was moved out; the rest of its document is let go at once, so that the
    // cards and the document are not held whole at the same time.
    cards[i] = nullptr;
  }
  return file;
}

CardPreview card_preview(CardInput card) {
  // The preview and both states are worked out before the return, because it moves away the notes
  // and the preview text.
  NotePreview preview = note_preview(card.notes);
  const CardState state = card_state(preview, card.image.has_value(), card.partial_data);
  const CardState state_without_image = card_state(preview, false, card.partial_data);
  return CardPreview{
      .title = std::move(card.title),
      .image = std::move(card.image),
      .selection = card.selection,
      .preview = std::move(preview.preview),
      .state = state,
      .state_without_image = state_without_image,
      .notes = std::move(card.notes),
      .path = std::nullopt,
  };
}

std::string notes_json(const CardPreview& row) {
  std::string text = "[";
  for (const NoteEntry& note : row.notes) {
    // The address of the first note marks the one that gets no comma, so no index is needed; no
    // notes at all give [].
    text.append(&note == row.notes.data() ? "" : ", ")
        .append(R"({"aux_text": )")
        .append(json_quoted(note.aux_text))
        .append(R"(, "body": )")
        .append(json_quoted(note.body))
        .append("}");
  }
  return text.append("]");
}

std::string card_json(const CardPreview& row, RowNotes notes, std::string_view extra_fields) {
  // Written field by field rather than through a document: a document of the rows would take
  // several times the memory of the text.
  std::string text;
  text.append(R"({"title": )")
      .append(json_quoted(row.title))
      .append(R"(, "image": )")
      .append(row.image ? json_quoted(*row.image) : "null")
      .append(R"(, "selection": )")
      .append(json_quoted(display_name(row.selection)))
      .append(R"(, "preview": )")
      .append(json_quoted(row.preview))
      .append(R"(, "state": )")
      .append(json_quoted(display_name(row.state)))
      .append(R"(, "state_without_image": )")
      .append(json_quoted(display_name(row.state_without_image)));
  if (notes == RowNotes::with) {
    text.append(R"(, "notes": )").append(notes_json(row));
  }
  // A row without a path gets no "path" member at all, unlike a missing image, which is written as
  // null.
  if (row.path) {
    text.append(R"(, "path": )").append(json_quoted(*row.path));
  }
  return text.append(extra_fields).append("}");
}

std::string rows_json(RefreshState refresh_state, const std::vector<CardPreview>& rows) {
  std::string text =
      R"({"refresh_state": )" + json_quoted(display_name(refresh_state)) + R"(, "cards": [)";
  for (const CardPreview& row : rows) {
    // Line breaks go between cards only, since json_quoted() writes those inside a text as
    // escapes: two rows give the opening line, two card lines and a closing line.
    text.append(&row == rows.data() ? "\n" : ",\n").append(card_json(row, RowNotes::with));
  }
  return text.append(rows.empty() ? "]}" : "\n]}");
}

std::string variants_json() {
  // A braced list whose items are all pairs starting with a string becomes a JSON object in this
  // library, not an array of arrays.
  const Json variants{
      {"CardState", names_of(CARD_STATES)},
      {"RefreshState", names_of(REFRESH_STATES)},
      {"SelectionState", names_of(SELECTION_STATES)},
  };
  return variants.dump(2);
}

}  // namespace app
