// Texts that several tests build their notes and command lines from.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

// repeat()
//
// Returns `piece` written `times` times in a row.
[[nodiscard]] inline std::string repeat(std::string_view piece, std::size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) {
    text += piece;
  }
  return text;
}

// numbered_words()
//
// Returns the `count` words "w1", "w2", ... "w<count>", in that order: words that no check name
// holds, for messages that list words.
[[nodiscard]] inline std::vector<std::string> numbered_words(std::size_t count) {
  std::vector<std::string> words;
  words.reserve(count);
  for (std::size_t i = 1; i <= count; ++i) {
    words.push_back("w" + std::to_string(i));
  }
  return words;
}

// Every character with the Unicode White_Space property, one UTF-8 encoding each, in code point
// order.
inline constexpr std::array<std::string_view, 25> WHITE_SPACE{
    "\t",     "\n",     "\v",     "\f",     "\r",     " ",      "\u0085", "\u00A0", "\u1680",
    "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006", "\u2007", "\u2008",
    "\u2009", "\u200A", "\u2028", "\u2029", "\u202F", "\u205F", "\u3000",
};

// The ASCII characters among them, U+0009..U+000D and U+0020, as one text.
inline constexpr std::string_view ASCII_WHITE_SPACE = "\t\n\v\f\r ";

// all_white_space()
//
// Returns every White_Space character once, in code point order, as one text.
[[nodiscard]] inline std::string all_white_space() {
  std::string text;
  for (const std::string_view character : WHITE_SPACE) {
    text += character;
  }
  return text;
}

// The 138-character sentence of the truncation check: single spaces, no line break.
inline constexpr std::string_view SENTENCE =
    "this note has many words and should be flattened into a single line while still preserving "
    "a readable preview for rapid dashboard scanning";

}  // namespace test_support
