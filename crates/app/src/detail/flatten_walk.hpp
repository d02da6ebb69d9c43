// The single pass behind flatten_whitespace() and note_preview(), written once; each kernel
// instantiates it with its own block steps (see kernels/block_scan.hpp). Included by
// kernels/generic_kernel.hpp only, inside a kernel's namespace and target region.

// The walk over one text with one kernel's block steps `Blocks` (a BlockScan).
template <typename Blocks>
class FlattenWalk {
 public:
  // flatten_into()
  //
  // Walks the flattened form of `text` (its words joined by single spaces, see
  // flatten_whitespace()) and hands it, in order, to `sink`: a block at a time where the block
  // step applies, one character at a time elsewhere. Whitespace runs are skipped whole, so a
  // sink that stops taking characters bounds the bytes read by the characters it took, unless
  // whitespace follows them. Never reads a byte outside `text`.
  template <FlattenSink Sink>
  static void flatten_into(std::string_view text, Sink& sink) {
    Step step{skip_white_space(text, 0), false};
    while (step.pos < text.size() && sink.room() != 0) {
      if (step.separator_due) {
        sink.append(" ", 1);
        step.separator_due = false;
        continue;
      }
      const Taken taken = take_block(text, step.pos, sink);
      if (taken.bytes == 0) {
        step = take_char(text, step.pos, sink);
        continue;
      }
      step.pos += taken.bytes;
      // A block ending in whitespace leaves the rest of its run to the walk, unless the sink is
      // done and nothing further may be read.
      if (taken.ends_white && sink.room() != 0) {
        step = {skip_white_space(text, step.pos), true};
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

  // The position of the first character at or after `pos` that is not White_Space, or
  // text.size() when there is none. Ill-formed bytes are never whitespace. Most runs have ended
  // already when the walk asks, at a byte that starts no whitespace, which is told in line.
  [[nodiscard, gnu::always_inline]] static std::size_t skip_white_space(std::string_view text,
                                                                        std::size_t pos) noexcept {
    return may_start_white_space(text, pos) ? skip_white_space_run(text, pos) : pos;
  }

  // skip_white_space() from a byte that may start whitespace.
  [[nodiscard]] static std::size_t skip_white_space_run(std::string_view text,
                                                        std::size_t pos) noexcept {
    while (pos < text.size()) {
      const auto byte = static_cast<unsigned char>(text[pos]);
      if (byte < 0x80) {
        if (!is_ascii_white_space(byte)) {
          return pos;
        }
        pos = Blocks::skip_ascii_white_space(text, pos);
      } else if (!may_start_white_space(text, pos)) {
        // Most text after a whitespace run starts with a lead byte no whitespace has.
        return pos;
      } else if (Blocks::starts_ideographic_space(text, pos)) {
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
    return pos;
  }

  // The bytes of the text a block step took, and whether they end in whitespace.
  struct Taken {
    std::size_t bytes;
    bool ends_white;
  };

  // Hands `sink` the flattened block that starts at `pos`, as much of it as the sink has room
  // for. Returns the bytes it took: none when the block step does not apply there.
  template <FlattenSink Sink>
  [[nodiscard]] static Taken take_block(std::string_view text, std::size_t pos, Sink& sink) {
    char* const written = sink.block_target();
    const FlatBlock block = Blocks::flatten_block(
        text.data() + pos, std::min(text.size() - pos, Blocks::SIZE), written);
    const std::size_t room = sink.room();
    if (block.read == 0) {
      return {0, false};
    }
    if (block.chars <= room) {
      sink.append_written(block.written, block.chars);
      return {block.read, block.ends_white};
    }
    // Too long for the sink, which its first characters fill.
    sink.append_written(
        block.written == block.chars ? room : Blocks::bytes_of_chars(written, block.written, room),
        room);
    return {block.read, false};
  }

  // Hands `sink` the character that starts at `pos`, U+FFFD for an ill-formed sequence, or
  // nothing for a whitespace run, which it skips. Returns where the walk goes on.
  template <FlattenSink Sink>
  [[nodiscard]] static Step take_char(std::string_view text, std::size_t pos, Sink& sink) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x80) {
      if (is_ascii_white_space(byte)) {
        return {skip_white_space(text, pos + 1), true};
      }
      sink.append(text.substr(pos, 1), 1);
      return {pos + 1, false};
    }
    const DecodedChar decoded = decode_utf8_char(text, pos);
    if (is_white_space(decoded.code_point)) {
      return {skip_white_space(text, pos + decoded.size), true};
    }
    sink.append(decoded.well_formed ? text.substr(pos, decoded.size) : REPLACEMENT_CHARACTER_UTF8,
                1);
    return {pos + decoded.size, false};
  }
};
