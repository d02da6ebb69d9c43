// The single pass behind flatten_whitespace() and note_preview(), written once; each kernel
// instantiates it with its own block steps (see block_scan.hpp).
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "block_scan.hpp"
#include "flatten_sink.hpp"
#include "utf8_decoder.hpp"
#include "white_space.hpp"

namespace app::detail {

// may_start_white_space()
//
// Returns whether the byte at `pos` could begin a White_Space character: ASCII whitespace or the
// lead byte of a multi-byte one. False at the end of `text` (requires `pos <= text.size()`).
[[nodiscard]] constexpr bool may_start_white_space(std::string_view text,
                                                   std::size_t pos) noexcept {
  if (pos == text.size()) {
    return false;
  }
  const auto byte = static_cast<unsigned char>(text[pos]);
  return is_ascii_white_space(byte) || byte == 0xC2 || (byte >= 0xE1 && byte <= 0xE3);
}

// The walk over one text with one kernel's block steps `Blocks` (a BlockScan).
template <typename Blocks>
class FlattenWalk {
 public:
  // flatten_into()
  //
  // Walks the flattened form of `text` (its words joined by single spaces, see
  // flatten_whitespace()) and hands it, in order, to `sink`. Runs of ASCII text arrive as
  // blocks, runs of other well-formed word characters in pieces of whole characters,
  // everything else one character at a time. Whitespace runs are skipped whole, so a sink that
  // stops taking characters bounds the bytes read by the characters it took, unless whitespace
  // follows them. Never reads a byte outside `text`.
  template <FlattenSink Sink>
  static void flatten_into(std::string_view text, Sink& sink) {
    Step step{skip_white_space(text, 0), false};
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

 private:
  // Where the walk goes on, and whether a separator comes first.
  struct Step {
    std::size_t pos;
    // Set only right after a whitespace run, so `pos` is then at a word character or the end.
    bool separator_due;
  };

  // A block's worth of the end of a text, where fewer than BLOCK_SIZE bytes remain: the bytes
  // beyond the text are `padding`, so block steps read only the copy.
  class PaddedTail {
   public:
    PaddedTail(std::string_view tail, char padding) noexcept {
      bytes_.fill(padding);
      std::memcpy(bytes_.data(), tail.data(), tail.size());
    }
    [[nodiscard]] const char* data() const noexcept { return bytes_.data(); }

   private:
    std::array<char, BLOCK_SIZE> bytes_{};
  };

  // The position of the first character at or after `pos` that is not White_Space, or
  // text.size() when there is none. Ill-formed bytes are never whitespace.
  [[nodiscard]] static std::size_t skip_white_space(std::string_view text,
                                                    std::size_t pos) noexcept {
    // Most runs between words are a single space or line break.
    if (pos < text.size() && !is_ascii_white_space(static_cast<unsigned char>(text[pos])) &&
        static_cast<unsigned char>(text[pos]) < 0x80) {
      return pos;
    }
    while (true) {
      pos = Blocks::skip_ascii_white_space(text, pos);
      if (pos == text.size() || static_cast<unsigned char>(text[pos]) < 0x80) {
        return pos;
      }
      if (Blocks::starts_ideographic_space(text, pos)) {
        pos = Blocks::skip_ideographic_spaces(text, pos);
      } else {
        const DecodedChar decoded = decode_utf8_char(text, pos);
        if (!is_white_space(decoded.code_point)) {
          return pos;
        }
        pos += decoded.size;
      }
      // Whitespace of yet another kind makes a mixed run, which the general block scan takes.
      if (may_start_white_space(text, pos)) {
        pos = Blocks::skip_mixed_white_space(text, pos);
      }
    }
  }

  // Hands `sink` what starts at the ASCII byte at `pos`: a flattened block, one character, or
  // nothing for a whitespace run, which it skips. Returns where the walk goes on.
  template <FlattenSink Sink>
  [[nodiscard]] static Step take_ascii(std::string_view text, std::size_t pos, Sink& sink) {
    const std::size_t remaining = text.size() - pos;
    if (remaining >= BLOCK_SIZE) {
      const AsciiBlock block = Blocks::flatten_ascii_block(text.data() + pos, sink.block_target());
      if (block.applies) {
        sink.append_block(block.chars);
        pos += BLOCK_SIZE;
        // A block ending in whitespace leaves the rest of its run to the walk, unless the sink
        // is done and nothing further may be read.
        if (block.ends_white && sink.room() != 0) {
          return {skip_white_space(text, pos), true};
        }
        return {pos, false};
      }
    } else if (remaining > 1) {
      // The padding is a word character, so the block never ends in whitespace and the text's
      // own last byte decides.
      const PaddedTail tail{text.substr(pos), 'x'};
      const AsciiBlock block = Blocks::flatten_ascii_block(tail.data(), sink.block_target());
      if (block.applies) {
        const std::size_t padding = BLOCK_SIZE - remaining;
        const bool ends_white = is_ascii_white_space(static_cast<unsigned char>(text.back()));
        sink.append_block(block.chars - padding - (ends_white ? 1 : 0));
        return {text.size(), false};
      }
    }
    if (is_ascii_white_space(static_cast<unsigned char>(text[pos]))) {
      return {skip_white_space(text, pos + 1), true};
    }
    sink.append(text.substr(pos, 1), 1);
    return {pos + 1, false};
  }

  // The whole block steps of multi-byte word characters from `pos`, as many as `room` allows.
  [[nodiscard]] static WordRun multi_byte_blocks(std::string_view text, std::size_t pos,
                                                 std::size_t room) noexcept {
    WordRun run{0, 0};
    while (run.chars < room) {
      const std::size_t remaining = text.size() - pos - run.bytes;
      WordRun block{0, 0};
      if (remaining >= BLOCK_SIZE) {
        block = Blocks::multi_byte_run(text.data() + pos + run.bytes);
      } else if (remaining != 0) {
        // ASCII padding ends the run inside the text.
        const PaddedTail tail{text.substr(pos + run.bytes), '\0'};
        block = Blocks::multi_byte_run(tail.data());
      }
      if (block.bytes == 0 || run.chars + block.chars > room) {
        break;
      }
      run.bytes += block.bytes;
      run.chars += block.chars;
    }
    return run;
  }

  // Hands `sink` what starts at the non-ASCII byte at `pos`: a run of well-formed word
  // characters (as many as the sink has room for), or U+FFFD for an ill-formed sequence, or
  // nothing for a whitespace run, which it skips. Returns where the walk goes on.
  template <FlattenSink Sink>
  [[nodiscard]] static Step take_multi_byte(std::string_view text, std::size_t pos, Sink& sink) {
    const std::size_t room = sink.room();
    const std::size_t run = pos;
    std::size_t run_chars = 0;
    while (run_chars < room && pos < text.size() && static_cast<unsigned char>(text[pos]) >= 0x80) {
      const WordRun blocks = multi_byte_blocks(text, pos, room - run_chars);
      pos += blocks.bytes;
      run_chars += blocks.chars;
      // What the blocks leave, one character, before they try again.
      if (run_chars == room || pos == text.size() || static_cast<unsigned char>(text[pos]) < 0x80) {
        break;
      }
      const DecodedChar decoded = decode_utf8_char(text, pos);
      if (!decoded.well_formed || is_white_space(decoded.code_point)) {
        break;
      }
      pos += decoded.size;
      ++run_chars;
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
};

}  // namespace app::detail
