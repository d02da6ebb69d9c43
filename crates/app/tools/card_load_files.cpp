/*
 * Builds the JSON of one card and repeats it, so the cards are identical and each numbers its
 * notes from 0.
 */
#include "card_load_files.hpp"

namespace app {

std::string cards_file(std::size_t cards, std::size_t notes) {
  std::string card = R"({"title":"Tide gauges","image":null,"notes":[)";
  for (std::size_t i = 0; i < notes; ++i) {
    card += i == 0 ? "" : ",";
    card += R"({"body":"Gauge )" + std::to_string(i) + R"( read in range at the harbour mouth."})";
  }
  card += "]}";
  std::string text = R"({"cards":[)";
  // Counting a comma for each card, though the first has none, lets the loop append without
  // reallocating.
  text.reserve(text.size() + cards * (card.size() + 1) + 2);
  for (std::size_t i = 0; i < cards; ++i) {
    text.append(i == 0 ? "" : ",").append(card);
  }
  return text + "]}";
}

}  // namespace app
