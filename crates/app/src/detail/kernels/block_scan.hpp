// The block steps of the flattening walk, written once for every instruction set: skipping runs
// of whitespace and flattening text a block at a time. Each kernel supplies the operations on one
// block (see VectorOps) and the size of its blocks; nothing here reads a byte outside the text it
// is given. Included by kernels/generic_kernel.hpp only, inside a kernel's namespace and target
// region.

// What a flattening block step gives the walk.
struct FlatBlock {
  std::size_t read;     // Bytes of the text taken; 0 when the step does not apply.
  std::size_t written;  // Bytes of flattened text written, a trailing separator excluded.
  std::size_t chars;    // The characters among them.
  bool ends_white;      // The bytes taken end in whitespace, whose separator depends on what
                        // follows.
};

// BlockScan
//
// The block steps of one kernel, built on its VectorOps. An `Ops` that also provides
// `compress(block, lanes, out)` (writes to `out`, which has MAX_BLOCK_SIZE bytes of room, the
// lanes of `block` that the LaneBits `lanes` has, in order, and returns how many) gets it for
// compacting whitespace runs.
template <VectorOps Ops>
struct BlockScan {
  using Vector = typename Ops::Vector;
  using Lanes = typename Ops::Lanes;

  // The bytes of a block.
  static constexpr std::size_t SIZE = Ops::LANES;
  // All lanes of a block, as lane_bits() gives them.
  static constexpr LaneBits ALL_LANES = lanes_below(SIZE);

  // The lanes of `block` that hold ASCII whitespace: U+0009..U+000D and U+0020.
  [[nodiscard]] static Lanes ascii_white_space(Vector block) noexcept {
    return Ops::either(Ops::equal(block, ' '), Ops::within(block, '\t', '\r'));
  }

  // skip_ascii_white_space()
  //
  // Returns the position of the first byte at or after `pos` that is not ASCII whitespace, or
  // text.size() when there is none. Reads no byte before `pos` or at or after text.size().
  [[nodiscard]] static std::size_t skip_ascii_white_space(std::string_view text,
                                                          std::size_t pos) noexcept {
    // Four blocks per step, tested together: long runs cost about one comparison per block.
    constexpr std::size_t STEP = 4 * SIZE;
    // The first block alone: short runs end there, before the wider steps start.
    if (text.size() - pos >= SIZE) {
      const LaneBits white = Ops::lane_bits(ascii_white_space(Ops::load(text.data() + pos)));
      if (white != ALL_LANES) {
        return pos + lanes_before_clear(white);
      }
      pos += SIZE;
    }
    while (text.size() - pos >= STEP) {
      const char* step = text.data() + pos;
      const Lanes first =
          Ops::both(ascii_white_space(Ops::load(step)), ascii_white_space(Ops::load(step + SIZE)));
      const Lanes second = Ops::both(ascii_white_space(Ops::load(step + 2 * SIZE)),
                                     ascii_white_space(Ops::load(step + 3 * SIZE)));
      if (Ops::lane_bits(Ops::both(first, second)) != ALL_LANES) {
        break;
      }
      pos += STEP;
    }
    while (text.size() - pos >= SIZE) {
      const LaneBits white = Ops::lane_bits(ascii_white_space(Ops::load(text.data() + pos)));
      if (white != ALL_LANES) {
        return pos + lanes_before_clear(white);
      }
      pos += SIZE;
    }
    while (pos < text.size() && is_ascii_white_space(static_cast<unsigned char>(text[pos]))) {
      ++pos;
    }
    return pos;
  }

  // starts_ideographic_space()
  //
  // Returns whether a U+3000 encoding starts at byte `pos` of `text` (requires
  // `pos <= text.size()`).
  [[nodiscard]] static bool starts_ideographic_space(std::string_view text,
                                                     std::size_t pos) noexcept {
    return text.size() - pos >= IDEOGRAPHIC_SPACE_UTF8.size() &&
           text[pos] == IDEOGRAPHIC_SPACE_UTF8[0] && text[pos + 1] == IDEOGRAPHIC_SPACE_UTF8[1] &&
           text[pos + 2] == IDEOGRAPHIC_SPACE_UTF8[2];
  }

  // skip_ideographic_spaces()
  //
  // Returns the end of the run of U+3000 encodings that starts at `pos`: `pos` itself when none
  // starts there, text.size() at most.
  [[nodiscard]] static std::size_t skip_ideographic_spaces(std::string_view text,
                                                           std::size_t pos) noexcept {
    // Three blocks hold whole encodings, so every step starts the pattern afresh.
    constexpr std::size_t STEP = 3 * SIZE;
    static constexpr std::array<char, STEP> PATTERN = [] {
      std::array<char, STEP> pattern{};
      for (std::size_t i = 0; i < STEP; ++i) {
        pattern[i] = IDEOGRAPHIC_SPACE_UTF8[i % IDEOGRAPHIC_SPACE_UTF8.size()];
      }
      return pattern;
    }();
    const Vector first = Ops::load(PATTERN.data());
    const Vector second = Ops::load(PATTERN.data() + SIZE);
    const Vector third = Ops::load(PATTERN.data() + 2 * SIZE);
    while (text.size() - pos >= STEP) {
      const char* step = text.data() + pos;
      const Lanes equal = Ops::both(Ops::same(Ops::load(step), first),
                                    Ops::both(Ops::same(Ops::load(step + SIZE), second),
                                              Ops::same(Ops::load(step + 2 * SIZE), third)));
      if (Ops::lane_bits(equal) != ALL_LANES) {
        break;
      }
      pos += STEP;
    }
    while (starts_ideographic_space(text, pos)) {
      pos += IDEOGRAPHIC_SPACE_UTF8.size();
    }
    return pos;
  }

  // skip_mixed_white_space()
  //
  // Returns a position at or after `pos` (which must start a character) such that the bytes
  // between are whole White_Space characters of any kind, mixed freely; text.size() at most. It
  // goes a block at a time, stops at the first character that is not whitespace and leaves the
  // last bytes of the text to the caller.
  [[nodiscard]] static std::size_t skip_mixed_white_space(std::string_view text,
                                                          std::size_t pos) noexcept {
    // A character starting in the last lane of a block ends two bytes beyond it.
    constexpr std::size_t LOOKAHEAD = 2;
    LaneBits carried = 0;
    while (text.size() - pos >= SIZE + LOOKAHEAD) {
      const WhiteSpaceCover cover = white_space_cover(text.data() + pos);
      const LaneBits covered = cover.lanes | carried;
      if (covered != ALL_LANES) {
        // Everything before the first uncovered lane is whole characters, so it starts one.
        return pos + lanes_before_clear(covered);
      }
      carried = cover.carried;
      pos += SIZE;
    }
    // The carried lanes end a character begun in the last block.
    return pos + lanes_before_clear(carried);
  }

  // bytes_of_chars()
  //
  // Returns the bytes of the first `chars` characters of the `size` bytes of valid UTF-8 at
  // `bytes` (at most SIZE, in a buffer of SIZE bytes), which hold more than `chars` characters.
  [[nodiscard]] static std::size_t bytes_of_chars(const char* bytes, std::size_t size,
                                                  std::size_t chars) noexcept {
    const Vector block = Ops::load(bytes);
    const LaneBits continuation = Ops::lane_bits(Ops::within(block, 0x80, 0xBF));
    return nth_set_bit(~continuation & lanes_below(size), chars);
  }

  // flatten_block()
  //
  // Flattens the longest start of the `size` bytes at `in` (1 to SIZE), applied right after a
  // word character, that is whole, well-formed characters: writes to `out` (MAX_BLOCK_SIZE bytes
  // of room) those bytes with each whitespace run reduced to one U+0020. A leading whitespace
  // character is kept as the separator after that word; a trailing one is not counted, since
  // what follows decides it. Reads nothing beyond the `size` bytes: a character that continues
  // beyond them is left out, for the walk. Inlined into the walk's one call site, where its
  // result then stays in registers.
  [[nodiscard, gnu::always_inline]] static FlatBlock flatten_block(const char* in, std::size_t size,
                                                                   char* out) noexcept {
    const Vector bytes = load_block(in, size);
    const LaneBits not_ascii = Ops::lane_bits(Ops::at_least(bytes, 0x80));
    if ((not_ascii & lanes_below(size)) == 0) {
      return flatten_ascii_block(bytes, size, out);
    }
    const Vector second = Ops::template next<1>(bytes);
    const Vector third = Ops::template next<2>(bytes);
    const LaneBits from_c0 = Ops::lane_bits(Ops::at_least(bytes, 0xC0));
    const LaneBits from_c2 = Ops::lane_bits(Ops::at_least(bytes, 0xC2));
    const LaneBits from_e0 = Ops::lane_bits(Ops::at_least(bytes, 0xE0));
    const LaneBits from_f0 = Ops::lane_bits(Ops::at_least(bytes, 0xF0));
    const LaneBits from_f5 = Ops::lane_bits(Ops::at_least(bytes, 0xF5));
    const LaneBits continuation = not_ascii & ~from_c0;
    const LaneBits lead3 = from_e0 & ~from_f0;
    const LaneBits lead4 = from_f0 & ~from_f5;
    const LaneBits leads = (from_c2 & ~from_e0) | lead3 | lead4;
    const LaneBits starts = (~not_ascii & ALL_LANES) | leads;
    // The lanes each lead byte needs to hold continuation bytes. Those beyond the block drop
    // out: the character they belong to is left out below.
    const LaneBits needed = (leads << 1) | ((lead3 | lead4) << 2) | (lead4 << 3);
    // Overlong forms, surrogates and code points beyond U+10FFFF: a lead whose second byte is
    // out of its range, marked at the second byte.
    // Only the leads E0, ED, F0 and F4 have such second bytes; most blocks of text that is not
    // emoji hold none of them.
    const Lanes lead_e0 = Ops::equal(bytes, 0xE0);
    const Lanes lead_ed = Ops::equal(bytes, 0xED);
    LaneBits out_of_range = 0;
    if ((Ops::lane_bits(Ops::either(lead_e0, lead_ed)) | lead4) != 0) {
      const Lanes second_from_a0 = Ops::at_least(second, 0xA0);
      const Lanes second_from_90 = Ops::at_least(second, 0x90);
      out_of_range = Ops::lane_bits(Ops::either(
                         Ops::either(Ops::but_not(lead_e0, second_from_a0),
                                     Ops::both(lead_ed, second_from_a0)),
                         Ops::either(Ops::but_not(Ops::equal(bytes, 0xF0), second_from_90),
                                     Ops::both(Ops::equal(bytes, 0xF4), second_from_90))))
                     << 1;
    }
    const LaneBits invalid = (from_c0 & ~from_c2) | from_f5;
    const LaneBits stops = (invalid | out_of_range | (needed ^ continuation)) & lanes_below(size);
    // Every lane before the first stop agrees with its lead bytes, so only the last character
    // there can be incomplete. Most blocks have no stop, and then their last bytes alone tell
    // where they end: the next block need not wait for the masks.
    std::size_t end = size - incomplete_tail(in, size);
    if (stops != 0) [[unlikely]] {
      const std::size_t stop = first_lane(stops);
      const LaneBits starts_before = starts & lanes_below(stop);
      if (starts_before == 0) {
        return {0, 0, 0, false};
      }
      const std::size_t last = last_lane(starts_before);
      const std::size_t last_size = ((lead4 >> last) & 1U) != 0   ? 4
                                    : ((lead3 >> last) & 1U) != 0 ? 3
                                    : ((leads >> last) & 1U) != 0 ? 2
                                                                  : 1;
      end = last + last_size <= stop ? stop : last;
    }
    if (end == 0) {
      return {0, 0, 0, false};
    }
    const LaneBits taken = lanes_below(end);

    // The lanes that start whitespace, and those of its multi-byte characters' other bytes.
    const MultiByteWhiteSpace multi_byte = multi_byte_white_space(bytes, second, third);
    const Lanes white_lanes = Ops::either(ascii_white_space(bytes), multi_byte.lanes);
    const LaneBits two_byte_white = multi_byte.two_byte & taken;
    const LaneBits three_byte_white = multi_byte.three_byte & taken;
    const LaneBits white = Ops::lane_bits(white_lanes) & taken;
    const LaneBits white_rest =
        ((two_byte_white | three_byte_white) << 1) | (three_byte_white << 2);
    // Whitespace that follows whitespace is dropped, and so are the other bytes of multi-byte
    // whitespace.
    const LaneBits dropped = (white & ((white | white_rest) << 1)) | white_rest;
    const LaneBits kept = taken & ~dropped;
    const Vector spaced = Ops::blend(white_lanes, Ops::broadcast(' '), bytes);
    const std::size_t written =
        kept == taken ? (Ops::store(out, spaced), end) : compacted(spaced, kept, end, out);
    const bool ends_white = (((white | white_rest) >> (end - 1)) & 1U) != 0;
    const std::size_t trailing = ends_white ? 1 : 0;
    return {end, written - trailing, lane_count(kept & starts) - trailing, ends_white};
  }

 private:
  // The lanes of `block` that hold a byte of `SET`, one comparison per run of the set.
  template <ByteRuns SET, std::size_t FIRST, std::size_t... REST>
  [[nodiscard, gnu::always_inline]] static Lanes lanes_in(
      Vector block, std::index_sequence<FIRST, REST...> /*runs*/) noexcept {
    Lanes lanes = lanes_in_run(block, SET.runs[FIRST]);
    ((lanes = Ops::either(lanes, lanes_in_run(block, SET.runs[REST]))), ...);
    return lanes;
  }
  template <ByteRuns SET>
  [[nodiscard, gnu::always_inline]] static Lanes lanes_in(Vector block) noexcept {
    return lanes_in<SET>(block, std::make_index_sequence<SET.count>{});
  }
  [[nodiscard, gnu::always_inline]] static Lanes lanes_in_run(Vector block,
                                                              ByteRuns::Run run) noexcept {
    return run.first == run.last ? Ops::equal(block, run.first)
                                 : Ops::within(block, run.first, run.last);
  }

  // The block of the `size` bytes at `in` (1 to SIZE), with 0xFF, which never starts a
  // character, in the lanes beyond them; only those bytes are read. An `Ops` that provides
  // `load_partial(bytes, size)` loads them so; otherwise they are copied into a padded block.
  [[nodiscard, gnu::always_inline]] static Vector load_block(const char* in,
                                                             std::size_t size) noexcept {
    if (size == SIZE) [[likely]] {
      return Ops::load(in);
    }
    if constexpr (requires { Ops::load_partial(in, size); }) {
      return Ops::load_partial(in, size);
    } else {
      static constexpr std::array<char, SIZE> PADDING = [] {
        std::array<char, SIZE> padding{};
        padding.fill('\xFF');
        return padding;
      }();
      std::array<char, SIZE> padded = PADDING;
      std::memcpy(padded.data(), in, size);
      return Ops::load(padded.data());
    }
  }

  // The bytes at the end of the first `size` bytes at `in` (1 to SIZE) that a character cut
  // short by the block has there, when every lane agrees with its lead bytes: a lead byte in the
  // last lane, a lead of three or four bytes in the one before, or of four bytes two before.
  [[nodiscard]] static std::size_t incomplete_tail(const char* in, std::size_t size) noexcept {
    const auto byte_back = [&](std::size_t back) -> unsigned {
      return back <= size ? static_cast<unsigned char>(in[size - back]) : 0U;
    };
    const std::size_t one = byte_back(1) >= 0xC0 ? 1 : 0;
    const std::size_t two = byte_back(2) >= 0xE0 ? 2 : 0;
    const std::size_t three = byte_back(3) >= 0xF0 ? 3 : 0;
    return one != 0 ? one : (two != 0 ? two : three);
  }

  // Writes to `out` the lanes of `block` below `end` that `kept` has, in order; returns how many.
  [[nodiscard]] static std::size_t compacted(Vector block, LaneBits kept, std::size_t end,
                                             char* out) noexcept {
    if constexpr (requires { Ops::compress(block, kept, out); }) {
      return Ops::compress(block, kept & lanes_below(end), out);
    } else {
      std::array<char, SIZE> lanes{};
      Ops::store(lanes.data(), block);
      std::size_t written = 0;
      for (std::size_t lane = 0; lane < end; ++lane) {
        out[written] = lanes[lane];
        written += (kept >> lane) & 1U;
      }
      return written;
    }
  }

  // flatten_block() of a block whose first `size` bytes are ASCII, so each is a character.
  [[nodiscard]] static FlatBlock flatten_ascii_block(Vector bytes, std::size_t size,
                                                     char* out) noexcept {
    const Lanes white_lanes = ascii_white_space(bytes);
    const LaneBits white = Ops::lane_bits(white_lanes) & lanes_below(size);
    const Vector spaced = Ops::blend(white_lanes, Ops::broadcast(' '), bytes);
    // Whitespace that follows whitespace is dropped.
    const LaneBits repeated = white & (white << 1);
    const std::size_t written =
        repeated == 0 ? (Ops::store(out, spaced), size) : compacted(spaced, ~repeated, size, out);
    const bool ends_white = ((white >> (size - 1)) & 1U) != 0;
    const std::size_t trailing = ends_white ? 1 : 0;
    return {size, written - trailing, written - trailing, ends_white};
  }

  // The lanes of a block that start multi-byte White_Space characters.
  struct MultiByteWhiteSpace {
    Lanes lanes;          // All of them, as a mask.
    LaneBits two_byte;    // U+0085 and U+00A0.
    LaneBits three_byte;  // U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F and U+3000.
  };

  // multi_byte_white_space() of the block `first`, given the same block moved by one and two
  // lanes, `second` and `third`. Looks for the characters other than U+3000 only in a block that
  // holds one of their lead bytes (OTHER_WHITE_SPACE_LEAD_BYTES), which most blocks of text lack.
  [[nodiscard, gnu::always_inline]] static MultiByteWhiteSpace multi_byte_white_space(
      Vector first, Vector second, Vector third) noexcept {
    const Lanes ideographic = Ops::both(
        Ops::equal(first, 0xE3), Ops::both(Ops::equal(second, 0x80), Ops::equal(third, 0x80)));
    if (Ops::lane_bits(lanes_in<OTHER_WHITE_SPACE_LEAD_BYTES>(first)) == 0) {
      return {ideographic, 0, Ops::lane_bits(ideographic)};
    }
    const Lanes two_byte = Ops::both(
        Ops::equal(first, 0xC2), Ops::either(Ops::equal(second, 0x85), Ops::equal(second, 0xA0)));
    const Lanes ogham = Ops::both(Ops::equal(first, 0xE1),
                                  Ops::both(Ops::equal(second, 0x9A), Ops::equal(third, 0x80)));
    const Lanes up_to_0a = Ops::within(third, 0x80, 0x8A);
    const Lanes general_80 =
        Ops::both(Ops::equal(second, 0x80),
                  Ops::either(Ops::either(up_to_0a, Ops::equal(third, 0xA8)),
                              Ops::either(Ops::equal(third, 0xA9), Ops::equal(third, 0xAF))));
    const Lanes general_81 = Ops::both(Ops::equal(second, 0x81), Ops::equal(third, 0x9F));
    const Lanes general = Ops::both(Ops::equal(first, 0xE2), Ops::either(general_80, general_81));
    const Lanes three_byte = Ops::either(ideographic, Ops::either(ogham, general));
    return {Ops::either(two_byte, three_byte), Ops::lane_bits(two_byte),
            Ops::lane_bits(three_byte)};
  }

  // Which lanes of a block whitespace characters cover.
  struct WhiteSpaceCover {
    LaneBits lanes;    // One bit per lane of the block, as lane_bits() gives them.
    LaneBits carried;  // Lanes of the next block covered by characters that start in this one.
  };

  // The lanes covered by whitespace characters that start in the block at `block`, assuming a
  // character starts at its first byte; reads two bytes beyond the block, where a character
  // starting in its last lane ends.
  [[nodiscard]] static WhiteSpaceCover white_space_cover(const char* block) noexcept {
    const Vector first = Ops::load(block);
    const Vector second = Ops::load(block + 1);
    const Vector third = Ops::load(block + 2);
    const MultiByteWhiteSpace multi_byte = multi_byte_white_space(first, second, third);
    const LaneBits two = multi_byte.two_byte;
    const LaneBits three = multi_byte.three_byte;
    const LaneBits starts = Ops::lane_bits(ascii_white_space(first)) | two | three;
    // Within the block: each character's lanes from its first. Beyond it: the lanes of the
    // next block that characters starting in its last two lanes still cover.
    const LaneBits covered = starts | (two << 1) | (three << 1) | (three << 2);
    const LaneBits carried = ((two | three) >> (SIZE - 1)) | (three >> (SIZE - 2));
    return {covered & ALL_LANES, carried};
  }
};
