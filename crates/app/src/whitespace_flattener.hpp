// The single pass behind flatten_whitespace() and note_preview().
#pragma once

#include <cstddef>
#include <string_view>

#include "utf8_decoder.hpp"
#include "white_space.hpp"

namespace app::detail {

// flatten_into()
//
// Walks the flattened form of `text` (its words joined by single spaces, see
// flatten_whitespace()) and hands each of its characters, UTF-8 encoded, to `emit` in order.
// `emit(std::string_view) -> bool` returns false to stop the walk early; nothing after that
// character is read. Ill-formed bytes arrive as U+FFFD.
template <typename Emit>
void flatten_into(std::string_view text, Emit&& emit) {
  bool in_text = false;        // A word has been emitted.
  bool separator_due = false;  // Whitespace followed the last word.
  std::size_t pos = 0;
  while (pos < text.size()) {
    const DecodedChar decoded = decode_utf8_char(text, pos);
    const std::string_view encoded =
        decoded.well_formed ? text.substr(pos, decoded.size) : REPLACEMENT_CHARACTER_UTF8;
    pos += decoded.size;
    if (is_white_space(decoded.code_point)) {
      separator_due = in_text;
      continue;
    }
    if (separator_due && !emit(std::string_view{" "})) {
      return;
    }
    separator_due = false;
    in_text = true;
    if (!emit(encoded)) {
      return;
    }
  }
}

}  // namespace app::detail
