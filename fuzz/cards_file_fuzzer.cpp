// Fuzzes the reading of cards files: whatever the bytes, parsing either gives cards or fails with
// a one-line CardsFileError, and the rows written for parsed cards are JSON that reads back to
// the same rows.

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

namespace {

// Each input takes one of two paths. If parsing throws CardsFileError, its message is checked and
// the run ends; otherwise checked_row() turns each card into a row and compares it with its card,
// and check_written_rows() serialises all rows at once, parses the text again and compares it
// field by field. A property that does not hold aborts the process, which is how the fuzzer learns
// that an input failed.
void require(bool holds, const char* property) {
  if (!holds) {
    std::fprintf(stderr, "cards file property broken: %s\n", property);
    std::abort();
  }
}

void check_error(const app::CardsFileError& error) {
  const std::string_view message = error.what();
  require(!message.empty(), "an error says what is wrong");
  require(message.find_first_of("\n\r") == std::string_view::npos, "an error is one line");
}

app::CardPreview checked_row(const app::CardInput& card) {
  app::CardPreview row = app::card_preview(card);
  // Worked out again from the notes alone, so the row is held to what the separate public
  // functions give for the same card.
  const app::NotePreview preview = app::note_preview(card.notes);
  require(row.preview == preview.preview, "a row shows the view model's preview of its notes");
  require(row.state == app::card_state(preview, card.image.has_value(), card.partial_data),
          "a row's state is card_state() of its preview, image and partial data");
  require(row.title == card.title && row.image == card.image && row.selection == card.selection,
          "a row keeps the card's title, image and selection");
  return row;
}

void check_written_rows(app::RefreshState refresh_state,
                        const std::vector<app::CardPreview>& rows) {
  // Malformed JSON makes parse() throw; nothing here catches it, so that also ends the run as a
  // failure.
  const nlohmann::json written = nlohmann::json::parse(app::rows_json(refresh_state, rows));
  require(written.at("refresh_state") == app::display_name(refresh_state),
          "the rows keep the refresh state");
  const nlohmann::json& cards = written.at("cards");
  // Comes before the loop so that each index below exists in both lists.
  require(cards.size() == rows.size(), "one written row for each card");
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const nlohmann::json& card = cards.at(i);
    require(card.at("title") == rows[i].title && card.at("preview") == rows[i].preview &&
                card.at("state") == app::display_name(rows[i].state) &&
                card.at("selection") == app::display_name(rows[i].selection),
            "a written row reads back as the row");
    // A card without an image must still have the "image" key, holding null: at() throws if the
    // key is absent.
    require(rows[i].image ? card.at("image") == *rows[i].image : card.at("image").is_null(),
            "a written row's image reads back as the row's");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text{reinterpret_cast<const char*>(data), size};
  app::CardsFile file;
  try {
    file = app::parse_cards_file(text);
  } catch (const app::CardsFileError& error) {
    // Other exception types are not caught, so they count as failures.
    check_error(error);
    return 0;
  }
  std::vector<app::CardPreview> rows;
  rows.reserve(file.cards.size());
  for (const app::CardInput& card : file.cards) {
    rows.push_back(checked_row(card));
  }
  check_written_rows(file.refresh_state, rows);
  return 0;
}
