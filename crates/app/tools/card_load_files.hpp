// The cards files that card_previews_load measures: their sizes, and their text.

#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace app {

// What grows from one size of a group of readings to the next.
enum class LoadGrowth { notes, cards };

// One cards file of the readings: `cards` cards of `notes` notes each.
struct LoadSize {
  LoadGrowth growth;
  std::size_t cards;
  std::size_t notes;
};

// The files of the readings: one card of 250,000, 500,000 and 1,000,000 notes, and 50,000,
// 100,000 and 200,000 cards of one note.
inline constexpr std::array<LoadSize, 6> READING_SIZES{{
    {LoadGrowth::notes, 1, 250'000},
    {LoadGrowth::notes, 1, 500'000},
    {LoadGrowth::notes, 1, 1'000'000},
    {LoadGrowth::cards, 50'000, 1},
    {LoadGrowth::cards, 100'000, 1},
    {LoadGrowth::cards, 200'000, 1},
}};

// The numbers of cards of one note each that the renders draw.
inline constexpr std::array<std::size_t, 3> RENDERED_CARDS{1'000, 10'000, 100'000};

// Returns how many of what grows `size` holds: its notes or its cards, as a reading reports it.
[[nodiscard]] constexpr std::size_t items_of(const LoadSize& size) {
  return size.growth == LoadGrowth::notes ? size.cards * size.notes : size.cards;
}

// Returns the name of what grows, as a reading's row shows it: "notes" or "cards".
[[nodiscard]] constexpr std::string_view growth_name(LoadGrowth growth) {
  return growth == LoadGrowth::notes ? "notes" : "cards";
}

// Returns a cards file of `cards` cards of `notes` notes each, written as a program writes one:
// no spaces between its tokens, each note's body a sentence that names its number.
[[nodiscard]] std::string cards_file(std::size_t cards, std::size_t notes);

// Returns the cards file of the reading of `size`.
[[nodiscard]] inline std::string cards_file(const LoadSize& size) {
  return cards_file(size.cards, size.notes);
}

}  // namespace app
