// Every kernel of the view model against the reference on generated notes. Every body is built from
// a seeded generator, so a failure reproduces exactly; the failing body is printed escaped.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <iomanip>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/dashboard_view_model.hpp"
#include "detail/kernel.hpp"
#include "note_preview_reference.hpp"
#include "texts.hpp"

namespace app {
namespace {

// The width of the view model's widest vector blocks, which the generated runs straddle.
constexpr std::size_t BLOCK_BYTES = detail::MAX_BLOCK_SIZE;
// Leading ASCII before generated text, so that blocks start at every offset of it.
constexpr std::size_t BLOCK_BYTES_BEFORE_THE_CUT = BLOCK_BYTES + 2;

using test_support::WHITE_SPACE;

// Characters that are not White_Space, many of them one bit or one code point away from one:
// controls beside the ASCII whitespace, zero-width characters, neighbours of the multi-byte
// whitespace, combining marks, and characters of every encoded length.
constexpr std::array<std::string_view, 34> WORD_CHARS{
    "a",      "Z",      "!",          "~",          std::string_view{"\0", 1},
    "\x08",   "\x0E",   "\x1F",       "\x7F",       "\u0080",
    "\u0084", "\u0086", "\u00A1",     "\u00E9",     "\u0301",
    "\u0660", "\u1681", "\u1A80",     "\u200B",     "\u200C",
    "\u200D", "\u2027", "\u202A",     "\u202E",     "\u2030",
    "\u205E", "\u2060", "\u2080",     "\u3001",     "\u3100",
    "\u4E2D", "\uFEFF", "\U0001F600", "\U0010FFFF",
};

// Ill-formed bytes: truncated and damaged forms of whitespace, a lead byte before a space, overlong
// forms, surrogates and bytes that never occur in UTF-8.
constexpr std::array<std::string_view, 16> ILL_FORMED{
    "\x80",     "\xBF",     "\xC0\xAF",     "\xC1\xBF",     "\xC2",         "\xE3",
    "\xE3\x80", "\xE2\x80", "\xE0\x80\x80", "\xED\xA0\x80", "\xF0\x9F\x98", "\xF4\x90\x80\x80",
    "\xF5",     "\xFF",     "\xE3\x80\xE3", "\xC2\x20",
};

std::string escaped(std::string_view bytes) {
  constexpr std::size_t SHOWN = 400;
  std::ostringstream out;
  out << bytes.size() << " bytes: \"";
  for (const char c : bytes.substr(0, SHOWN)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && byte != '\\' && byte != '"') {
      out << c;
    } else {
      out << "\\x" << std::hex << std::setw(2) << std::setfill('0') << static_cast<int>(byte)
          << std::dec;
    }
  }
  out << (bytes.size() > SHOWN ? "\"..." : "\"");
  return out.str();
}

std::string joined(std::initializer_list<std::string_view> pieces) {
  std::string text;
  for (const std::string_view piece : pieces) {
    text += piece;
  }
  return text;
}

// Compares every kernel this processor runs with the reference on `body`; the caller stops at
// the first failure.
void expect_same_as_reference(const std::string& body) {
  const std::vector<NoteEntry> entries{NoteEntry{"", body}};
  const NotePreview expected = reference::note_preview(entries);
  const std::string expected_flat = reference::flatten_whitespace(body);
  for (const detail::Kernel* kernel : detail::supported_kernels()) {
    const NotePreview actual = detail::note_preview_with(*kernel, entries);
    EXPECT_EQ(actual.preview, expected.preview) << kernel->name << ", " << escaped(body);
    EXPECT_EQ(actual.state, expected.state) << kernel->name << ", " << escaped(body);
    EXPECT_EQ(detail::flatten_whitespace_with(*kernel, body), expected_flat)
        << kernel->name << ", " << escaped(body);
  }
}

class Generator {
 public:
  explicit Generator(std::uint64_t seed) : random_(seed) {}

  std::size_t below(std::size_t bound) {
    return std::uniform_int_distribution<std::size_t>{0, bound - 1}(random_);
  }

  template <std::size_t N>
  std::string_view pick(const std::array<std::string_view, N>& pieces) {
    return pieces[below(N)];
  }

  // A word of `pieces` characters or ill-formed sequences (an ill-formed piece may count as
  // more than one character), mostly ASCII letters so that runs are long enough to matter.
  std::string word(std::size_t pieces) {
    std::string text;
    for (std::size_t i = 0; i < pieces; ++i) {
      const std::size_t kind = below(10);
      text += kind < 6   ? std::string_view{"abcdefghij"}.substr(below(10), 1)
              : kind < 9 ? pick(WORD_CHARS)
                         : pick(ILL_FORMED);
    }
    return text;
  }

  std::string white_space_run(std::size_t chars) {
    std::string text;
    for (std::size_t i = 0; i < chars; ++i) {
      text += below(2) == 0 ? std::string_view{" \n"}.substr(below(2), 1) : pick(WHITE_SPACE);
    }
    return text;
  }

 private:
  std::mt19937_64 random_;
};

TEST(NotePreviewDifferential, RandomMixturesOfEveryKindOfCharacter) {
  Generator generate{0x5eed'0001};
  for (int round = 0; round < 20'000 && !testing::Test::HasFailure(); ++round) {
    std::string body;
    const std::size_t pieces = generate.below(120);
    for (std::size_t i = 0; i < pieces; ++i) {
      switch (generate.below(4)) {
        case 0:
          body += generate.pick(WHITE_SPACE);
          break;
        case 1:
          body += generate.pick(WORD_CHARS);
          break;
        case 2:
          body += generate.pick(ILL_FORMED);
          break;
        default:
          body += generate.word(1 + generate.below(12));
          break;
      }
    }
    expect_same_as_reference(body);
  }
}

// Flattened lengths from 70 to 90 characters, with whitespace runs of every length placed just
// before, at and after the seventy-seventh and eighty-first characters.
TEST(NotePreviewDifferential, WhitespaceAroundTheCut) {
  Generator generate{0x5eed'0002};
  for (std::size_t first = 70; first <= 90 && !testing::Test::HasFailure(); ++first) {
    for (std::size_t run = 0; run <= 6; ++run) {
      for (int round = 0; round < 40; ++round) {
        const std::string leading = generate.white_space_run(generate.below(3));
        const std::string second = generate.word(generate.below(4));
        const std::string trailing = generate.white_space_run(generate.below(3));
        expect_same_as_reference(joined(
            {leading, generate.word(first), generate.white_space_run(run), second, trailing}));
        // The same break as a single word split at `first` characters of ASCII.
        expect_same_as_reference(
            joined({std::string(first, 'x'), generate.white_space_run(run), second}));
      }
    }
  }
}

// Long runs of each whitespace character, and of mixtures, starting at every offset of a
// 64-byte block and ending at every offset of one, so that vector loops meet their boundaries
// everywhere. The run is followed by nothing, a word, or a character that only looks like
// whitespace.
TEST(NotePreviewDifferential, LongWhitespaceRunsAtEveryAlignment) {
  constexpr std::array<std::size_t, 22> RUN_CHARS{0,  1,  2,  3,  5,  15, 16,  17,  31,  32,  33,
                                                  47, 48, 49, 63, 64, 65, 100, 127, 128, 129, 700};
  constexpr std::array<std::string_view, 6> AFTER{
      "", "word", "\u3001", "\xE3\x80", "\x1F", "\u200B",
  };
  Generator generate{0x5eed'0003};
  std::vector<std::string> kinds(WHITE_SPACE.begin(), WHITE_SPACE.end());
  kinds.emplace_back(" \n");
  kinds.emplace_back("\u3000 ");
  kinds.emplace_back("\r\n\t\u00A0\u2003");
  for (const std::string& kind : kinds) {
    for (std::size_t offset = 0; offset < 64; ++offset) {
      for (const std::size_t chars : RUN_CHARS) {
        std::string run;
        for (std::size_t i = 0; i < chars; ++i) {
          run += kind;
        }
        // The run both follows a word and leads the body behind other whitespace.
        const std::string after{AFTER[generate.below(AFTER.size())]};
        expect_same_as_reference(joined({std::string(offset, 'w'), run, after}));
        expect_same_as_reference(joined({std::string(offset, ' '), run, after}));
        if (testing::Test::HasFailure()) {
          return;
        }
      }
    }
  }
}

// ASCII whitespace runs of every length up to well past the point where long runs switch to a
// wider loop, so that the run ends at every byte of that loop's steps too. What ends the run is
// a byte next to the whitespace bytes in value, or a multi-byte character, followed by enough
// text that the loops stop at it rather than at the end of the note.
TEST(NotePreviewDifferential, AsciiWhitespaceRunsOfEveryLength) {
  constexpr std::array<std::string_view, 3> KINDS{" ", "\n", "\r\n\t \f\v"};
  constexpr std::array<std::string_view, 7> ENDS{"x", "\x0E",    "\x08", "\x1F",
                                                 "!", "\u3000y", "\x80"};
  const std::string tail = joined({"tail ", std::string(200, 't')});
  for (const std::string_view kind : KINDS) {
    std::string run;
    while (run.size() < 700) {
      expect_same_as_reference(joined({"w", run}));
      for (const std::string_view end : ENDS) {
        expect_same_as_reference(joined({"w", run, end, tail}));
        expect_same_as_reference(joined({"    ", run, end, tail}));
      }
      if (testing::Test::HasFailure()) {
        return;
      }
      run += kind[run.size() % kind.size()];
    }
  }
}

// Long runs that mix every kind of whitespace, so that each kind meets every other across block
// boundaries, ended by a character that looks like whitespace, an ill-formed sequence or a
// word, at every offset of a block.
TEST(NotePreviewDifferential, LongMixedWhitespaceRuns) {
  Generator generate{0x5eed'0005};
  for (int round = 0; round < 3'000 && !testing::Test::HasFailure(); ++round) {
    std::string run;
    const std::size_t chars = 20 + generate.below(400);
    for (std::size_t i = 0; i < chars; ++i) {
      run += generate.pick(WHITE_SPACE);
    }
    const std::string_view end =
        generate.below(2) == 0 ? generate.pick(WORD_CHARS) : generate.pick(ILL_FORMED);
    const std::string lead(generate.below(16), 'w');
    expect_same_as_reference(joined({lead, run, end, generate.word(30)}));
    expect_same_as_reference(joined({lead, run}));
  }
}

// Every multi-byte whitespace encoding with one bit flipped: other characters, or ill-formed
// bytes, that differ from whitespace in a single place.
std::vector<std::string> near_misses_of_white_space() {
  std::vector<std::string> near_misses;
  for (const std::string_view white : WHITE_SPACE) {
    for (std::size_t byte = 0; white.size() > 1 && byte < white.size(); ++byte) {
      for (int bit = 0; bit < 8; ++bit) {
        std::string flipped{white};
        flipped[byte] = static_cast<char>(flipped[byte] ^ (1 << bit));
        if (std::find(WHITE_SPACE.begin(), WHITE_SPACE.end(), flipped) == WHITE_SPACE.end()) {
          near_misses.push_back(flipped);
        }
      }
    }
  }
  return near_misses;
}

// Each near miss of whitespace stands inside and at the end of mixed whitespace runs, at every
// offset of a block.
TEST(NotePreviewDifferential, OneBitFromWhitespaceIsNotWhitespace) {
  Generator generate{0x5eed'0006};
  for (const std::string& near_miss : near_misses_of_white_space()) {
    for (std::size_t offset = 0; offset < BLOCK_BYTES; ++offset) {
      const std::string before = generate.white_space_run(20 + generate.below(30));
      const std::string after = generate.white_space_run(generate.below(30));
      expect_same_as_reference(joined({std::string(offset, 'w'), before, near_miss, after, "x"}));
      expect_same_as_reference(joined({std::string(offset, 'w'), before, near_miss}));
    }
    if (testing::Test::HasFailure()) {
      return;
    }
  }
}

// Each multi-byte whitespace character and each of its near misses between words, alone or
// beside other whitespace, at every offset of a block: the block step flattens whitespace of
// every kind inside a block, next to the curly quotes and dashes whose lead byte it shares, and
// leaves a character cut by the block's end to the walk.
TEST(NotePreviewDifferential, MultiByteWhitespaceBetweenWordsAtEveryOffset) {
  std::vector<std::string> separators = near_misses_of_white_space();
  for (const std::string_view white : WHITE_SPACE) {
    if (white.size() > 1) {
      separators.emplace_back(white);
    }
  }
  constexpr std::array<std::pair<std::string_view, std::string_view>, 3> NEIGHBOURS{{
      {"", ""},
      {" ", "\r\n"},
      {"\u00A0", "\u2003"},
  }};
  for (const std::string& separator : separators) {
    for (std::size_t offset = 0; offset < BLOCK_BYTES; ++offset) {
      for (const auto& [before, after] : NEIGHBOURS) {
        expect_same_as_reference(joined({std::string(offset, 'w'), before, separator, after,
                                         "\u201Cword\u201D\u2014", separator, "end"}));
      }
    }
    if (testing::Test::HasFailure()) {
      return;
    }
  }
}

// Text of every character length, with the separators a block step compacts (ASCII runs and
// U+3000) and ill-formed bytes, cut to every length up to three blocks: the block step meets
// characters cut by the block's end, and notes end at every byte of a padded last block, with a
// character or a sequence cut short there. The preview's last characters are multi-byte ones
// that a block holds more of than the preview has room for.
TEST(NotePreviewDifferential, BlocksOfEveryCharacterLengthCutAtEveryByte) {
  constexpr std::array<std::string_view, 10> UNITS{
      "a",    "\u00E9", "\u4EEA",  "\U0001F600", " ",
      "\t\n", "\u3000", "\u3000 ", "\xE3\x80",   "\xF0\x9F\x98",
  };
  Generator generate{0x5eed'0007};
  for (int round = 0; round < 400 && !testing::Test::HasFailure(); ++round) {
    std::string text(generate.below(BLOCK_BYTES_BEFORE_THE_CUT), 'w');
    while (text.size() < 3 * BLOCK_BYTES + 4) {
      text += UNITS[generate.below(UNITS.size())];
    }
    for (std::size_t size = 1; size <= text.size(); ++size) {
      expect_same_as_reference(text.substr(0, size));
    }
  }
  for (std::size_t ascii = 60; ascii <= 82 && !testing::Test::HasFailure(); ++ascii) {
    for (const std::string_view unit : {"\u00E9", "\u4EEA", "\U0001F600"}) {
      std::string text(ascii, 'x');
      for (int i = 0; i < 30; ++i) {
        text += unit;
      }
      expect_same_as_reference(text);
    }
  }
}

// flatten_whitespace() reads a view: views starting at every offset of a buffer reach the
// vector loops at every alignment of the underlying storage, and views ending at every offset
// end them there, with the bytes beyond the view completing characters the view cuts short.
TEST(NotePreviewDifferential, FlattenViewsAtEveryOffset) {
  Generator generate{0x5eed'0004};
  const std::string text = joined({generate.white_space_run(300), generate.word(40),
                                   generate.white_space_run(200), std::string(100, ' '), "end"});
  for (std::size_t offset = 0; offset < 80; ++offset) {
    const std::string_view view = std::string_view{text}.substr(offset);
    for (const detail::Kernel* kernel : detail::supported_kernels()) {
      ASSERT_EQ(detail::flatten_whitespace_with(*kernel, view), reference::flatten_whitespace(view))
          << kernel->name << ", offset " << offset;
    }
  }
  std::string mixed;
  for (int i = 0; i < 40; ++i) {
    mixed += generate.pick(WHITE_SPACE);
  }
  mixed += "x";
  for (std::size_t size = 0; size <= mixed.size(); ++size) {
    const std::string_view view = std::string_view{mixed}.substr(0, size);
    for (const detail::Kernel* kernel : detail::supported_kernels()) {
      ASSERT_EQ(detail::flatten_whitespace_with(*kernel, view), reference::flatten_whitespace(view))
          << kernel->name << ", size " << size;
    }
  }
}

}  // namespace
}  // namespace app
