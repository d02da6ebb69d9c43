#include "card_load_files.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "card_rows.hpp"

namespace app {
namespace {

// The number of cards in `text`, and of the notes of each, as card_previews reads them.
struct Counted {
  std::size_t cards = 0;
  std::vector<std::size_t> notes_per_card;
};

Counted counted(const std::string& text) {
  const CardsFile file = parse_cards_file(text);
  Counted counts{.cards = file.cards.size(), .notes_per_card = {}};
  for (const CardInput& card : file.cards) {
    counts.notes_per_card.push_back(card.notes.size());
  }
  return counts;
}

// Each file measured holds the cards and notes its reading reports, as card_previews reads it.
TEST(CardLoadFiles, HoldTheCardsAndNotesTheirReadingsReport) {
  for (const LoadSize& size : READING_SIZES) {
    const Counted counts = counted(cards_file(size));
    const std::size_t notes = counts.notes_per_card.empty() ? 0 : counts.notes_per_card.front();
    EXPECT_EQ(counts.cards, size.cards) << items_of(size) << " " << growth_name(size.growth);
    EXPECT_EQ(counts.notes_per_card, std::vector<std::size_t>(size.cards, size.notes))
        << items_of(size) << " " << growth_name(size.growth);
    EXPECT_EQ(items_of(size), size.growth == LoadGrowth::notes ? notes : counts.cards)
        << items_of(size) << " " << growth_name(size.growth);
  }
}

// At the edges: no cards, and a card without notes.
TEST(CardLoadFiles, AreCardsFilesAtTheEdges) {
  EXPECT_EQ(counted(cards_file(0, 3)).cards, 0U);
  EXPECT_EQ(counted(cards_file(1, 0)).notes_per_card, std::vector<std::size_t>{0});
  EXPECT_EQ(counted(cards_file(3, 2)).notes_per_card, (std::vector<std::size_t>{2, 2, 2}));
}

}  // namespace
}  // namespace app
