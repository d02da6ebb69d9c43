/*
 * Computes a note's flattened text, character count and preview by building each intermediate
 * string in full. All three results start from decode(), which turns UTF-8 into one char32_t per
 * code point, so lengths and cuts are measured in characters, not bytes. flatten() then splits and
 * rejoins the words, and encode() goes back to UTF-8 as the last step, after any cut. No state is
 * kept between calls.
 */
#include "note_preview_reference.hpp"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <vector>

namespace app::reference {
namespace {

// ICU's converter, not the view model's decoder, so that a decoding fault shows as a difference:
// it too replaces each maximal ill-formed subsequence with one U+FFFD.
std::u32string decode(std::string_view text) {
  // One UTF-16 unit per input byte is enough: sequences of one to three bytes give one unit, four
  // bytes give two, and an ill-formed sequence, at least one byte long, gives one U+FFFD.
  std::u16string utf16(text.size(), u'\0');
  std::int32_t utf16_length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(utf16.data(), static_cast<std::int32_t>(utf16.size()), &utf16_length,
                       text.data(), static_cast<std::int32_t>(text.size()), 0xFFFD, nullptr,
                       &status);
  std::u32string chars;
  for (std::int32_t pos = 0; pos < utf16_length;) {
    UChar32 c = 0;
    // Moves `pos` by two over a surrogate pair, so a four-byte UTF-8 sequence becomes one
    // character.
    U16_NEXT(utf16.data(), pos, utf16_length, c);
    chars.push_back(static_cast<char32_t>(c));
  }
  return chars;
}

std::vector<std::u32string> split_at_white_space(const std::u32string& chars) {
  std::vector<std::u32string> words;
  std::u32string word;
  for (const char32_t c : chars) {
    if (u_isUWhiteSpace(static_cast<UChar32>(c)) != 0) {
      if (!word.empty()) {
        words.push_back(word);
        word.clear();
      }
    } else {
      word.push_back(c);
    }
  }
  if (!word.empty()) {
    words.push_back(word);
  }
  return words;
}

std::u32string join_with_spaces(const std::vector<std::u32string>& words) {
  std::u32string joined;
  for (const std::u32string& word : words) {
    // Words from split_at_white_space() are never empty, so an empty `joined` means this is the
    // first word.
    if (!joined.empty()) {
      joined.push_back(U' ');
    }
    joined += word;
  }
  return joined;
}

std::string encode(std::u32string_view chars) {
  std::string text;
  for (const char32_t c : chars) {
    std::uint8_t bytes[U8_MAX_LENGTH];
    std::int32_t size = 0;
    // The macro checks nothing; it relies on decode() yielding only valid code points.
    U8_APPEND_UNSAFE(bytes, size, c);
    text.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
  }
  return text;
}

std::u32string flatten(std::string_view text) {
  return join_with_spaces(split_at_white_space(decode(text)));
}

}  // namespace

std::string flatten_whitespace(std::string_view text) { return encode(flatten(text)); }

std::size_t char_count(std::string_view text) { return decode(text).size(); }

NotePreview note_preview(std::span<const NoteEntry> entries) {
  if (entries.empty()) {
    return {std::string{MISSING_LABEL}, CardState::MissingNote};
  }
  const std::u32string flat = flatten(entries.front().body);
  if (flat.empty()) {
    return {std::string{MISSING_LABEL}, CardState::MissingNote};
  }
  if (flat.size() > PREVIEW_MAX_CHARS) {
    return {encode(flat.substr(0, PREVIEW_KEEP_CHARS)) + "...", CardState::Ready};
  }
  return {encode(flat), CardState::Ready};
}

}  // namespace app::reference
