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
    } else {
      const DecodedChar decoded = decode_utf8_char(text, pos);
      if (!is_white_space(decoded.code_point)) {
        return pos;
      }
      pos += decoded.size;
    }
    // Whitespace of yet another kind makes a mixed run, which the general block scan takes.
    if (may_start_white_space(text, pos)) {
      pos = skip_mixed_white_space(text, pos);
    }
  }
}

// Where the walk of flatten_into() goes on, and whether a separator comes first.
struct WalkStep {
  std::size_t pos;
  // Set only right after a whitespace run, so `pos` is then at a word character or the end.
  bool separator_due;
};

// take_ascii()
//
// Hands `sink` what starts at the ASCII byte at `pos`: a flattened block, one character, or
// nothing for a whitespace run, which it skips. Returns where the walk goes on.
template <typename Sink>
[[nodiscard]] WalkStep take_ascii(std::string_view text, std::size_t pos, Sink& sink) {
  if (text.size() - pos >= ASCII_BLOCK_SIZE) {
    const std::size_t flattened = flatten_ascii_block(text.data() + pos, sink.block_target());
    if (flattened != 0) {
      sink.append_block(flattened);
      pos += ASCII_BLOCK_SIZE;
      // A block ending in whitespace leaves the run it starts to the walk, unless the sink is
      // done and nothing further may be read.
      if (flattened < ASCII_BLOCK_SIZE && sink.room() != 0) {
        return {skip_white_space(text, pos), true};
      }
      return {pos, false};
    }
  }
  if (is_ascii_white_space(static_cast<unsigned char>(text[pos]))) {
    return {skip_white_space(text, pos + 1), true};
  }
  sink.append(text.substr(pos, 1), 1);
  return {pos + 1, false};
}

// take_multi_byte()
//
// Hands `sink` what starts at the non-ASCII byte at `pos`: a run of well-formed word
// characters (as many as the sink has room for), or U+FFFD for an ill-formed sequence, or
// nothing for a whitespace run, which it skips. Returns where the walk goes on.
template <typename Sink>
[[nodiscard]] WalkStep take_multi_byte(std::string_view text, std::size_t pos, Sink& sink) {
  const std::size_t run = pos;
  std::size_t run_chars = 0;
  for (const std::size_t room = sink.room();
       run_chars < room && pos < text.size() && static_cast<unsigned char>(text[pos]) >= 0x80;
       ++run_chars) {
    const DecodedChar decoded = decode_utf8_char(text, pos);
    if (!decoded.well_formed || is_white_space(decoded.code_point)) {
      break;
    }
    pos += decoded.size;
  }
  if (run_chars != 0) {
    sink.append(text.substr(run, pos - run), run_chars);
    return {pos, false};
  }
  const DecodedChar decoded = decode_utf8_char(text, pos);
  if (is_white_space(decoded.code_point)) {
    return {skip_white_space(text, pos + decoded.size), true};
  }
  sink.append(REPLACEMENT_CHARACTER_UTF8, 1);
  return {pos + decoded.size, false};
}

// flatten_into()
//
// Walks the flattened form of `text` (its words joined by single spaces, see
// flatten_whitespace()) and hands it, in order, to `sink`, which provides:
//   std::size_t room() const           characters still wanted; 0 stops the walk
//   void append(std::string_view encoded, std::size_t chars)
//                                      `chars` whole characters, at most room(), as valid UTF-8
//                                      (ill-formed bytes arrive as U+FFFD, separators as U+0020)
//   char* block_target()               room for ASCII_BLOCK_SIZE bytes
//   void append_block(std::size_t chars)
//                                      the first `chars` bytes written to the last
//                                      block_target(), each one ASCII character; the sink keeps
//                                      at most room() of them
// Runs of ASCII text without repeated whitespace arrive as blocks, runs of other well-formed
// word characters in one piece, everything else one character at a time. Whitespace runs are
// skipped whole, so a sink that stops taking characters bounds the bytes read by the characters
// it took, unless whitespace follows them.
template <typename Sink>
void flatten_into(std::string_view text, Sink& sink) {
  WalkStep step{skip_white_space(text, 0), false};
  while (step.pos < text.size() && sink.room() != 0) {
    if (step.separator_due) {
      sink.append(" ", 1);
      step.separator_due = false;
    } else if (static_cast<unsigned char>(text[step.pos]) < 0x80) {
      step = take_ascii(text, step.pos, sink);
    } else {
      step = take_multi_byte(text, step.pos, sink);
    }
  }
}

}  // namespace app::detail
