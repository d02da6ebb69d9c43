// The single pass behind flatten_whitespace() and note_preview().
#pragma once

#include <cstddef>
#include <string_view>

#include "utf8_decoder.hpp"
#include "white_space.hpp"
#include "white_space_scan.hpp"

namespace app::detail {

// skip_white_space()
//
// Returns the position of the first character at or after `pos` that is not White_Space, or
// text.size() when there is none. Ill-formed bytes are never whitespace.
[[nodiscard]] inline std::size_t skip_white_space(std::string_view text, std::size_t pos) noexcept {
  // Most runs between words are a single space or line break.
  if (pos < text.size() && !is_ascii_white_space(static_cast<unsigned char>(text[pos])) &&
      static_cast<unsigned char>(text[pos]) < 0x80) {
    return pos;
  }
  while (true) {
    pos = skip_ascii_white_space(text, pos);
    if (pos == text.size() || static_cast<unsigned char>(text[pos]) < 0x80) {
      return pos;
    }
    if (starts_ideographic_space(text, pos)) {
      pos = skip_ideographic_spaces(text, pos);
      continue;
    }
    const DecodedChar decoded = decode_utf8_char(text, pos);
    if (!is_white_space(decoded.code_point)) {
      return pos;
    }
    pos += decoded.size;
  }
}

// flatten_into()
//
// Walks the flattened form of `text` (its words joined by single spaces, see
// flatten_whitespace()) and hands it, in order, to `sink`, which provides:
//   bool wants_more() const                 false stops the walk; nothing further is read
//   void append_char(std::string_view)      one character, UTF-8 encoded (ill-formed bytes
//                                           arrive as U+FFFD, separators as U+0020)
//   char* block_target()                    room for ASCII_BLOCK_SIZE bytes
//   void append_block(std::size_t chars)    the first `chars` bytes written to the last
//                                           block_target(), each one ASCII character
// Runs of ASCII text without repeated whitespace arrive as blocks, everything else one
// character at a time. Whitespace runs are skipped whole, so a sink that stops taking
// characters bounds the bytes read by the characters it took, unless whitespace follows them.
template <typename Sink>
void flatten_into(std::string_view text, Sink& sink) {
  std::size_t pos = skip_white_space(text, 0);
  // Set only right after a whitespace run, so `pos` is then at a word character.
  bool separator_due = false;
  while (pos < text.size() && sink.wants_more()) {
    if (separator_due) {
      sink.append_char(" ");
      separator_due = false;
      continue;
    }
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80) {
      if (text.size() - pos >= ASCII_BLOCK_SIZE) {
        const std::size_t flattened = flatten_ascii_block(text.data() + pos, sink.block_target());
        if (flattened != 0) {
          sink.append_block(flattened);
          pos += ASCII_BLOCK_SIZE;
          if (flattened < ASCII_BLOCK_SIZE && sink.wants_more()) {
            pos = skip_white_space(text, pos);
            separator_due = true;
          }
          continue;
        }
      }
      if (is_ascii_white_space(lead)) {
        pos = skip_white_space(text, pos + 1);
        separator_due = true;
      } else {
        sink.append_char(text.substr(pos, 1));
        ++pos;
      }
      continue;
    }
    const DecodedChar decoded = decode_utf8_char(text, pos);
    if (is_white_space(decoded.code_point)) {
      pos = skip_white_space(text, pos + decoded.size);
      separator_due = true;
      continue;
    }
    sink.append_char(decoded.well_formed ? text.substr(pos, decoded.size)
                                         : REPLACEMENT_CHARACTER_UTF8);
    pos += decoded.size;
  }
}

}  // namespace app::detail
