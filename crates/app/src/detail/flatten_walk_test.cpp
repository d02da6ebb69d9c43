// flatten_whitespace() and char_count() on views whose last byte is the last readable byte of
// memory, followed by an inaccessible page: reading the byte after the view faults and ends the
// test, in every build. Each text is cut at every length, from its end and from its start, so
// that views end inside words, inside whitespace runs of every length, on every byte of a
// multi-byte character (a truncated sequence) and right after one; each result is compared with
// the reference.
//
// note_preview() takes a note's body as a std::string, whose terminator always follows its last
// byte, so no body can end at the guard page: the walk it makes is run on the guarded view
// directly, and note_preview() is compared on the same texts for its results. Every kernel this
// processor runs is tried.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "app/dashboard_view_model.hpp"
#include "detail/kernel.hpp"
#include "guarded_buffer.hpp"
#include "note_preview_reference.hpp"
#include "texts.hpp"

namespace app {
namespace {

using test_support::repeat;

// Words of one to twenty-four letters, so that word and text ends fall at every offset of the
// blocks that ASCII text is flattened in.
std::string ascii_words_of_every_length() {
  std::string text;
  for (std::size_t letters = 1; letters <= 24; ++letters) {
    text += std::string(letters, static_cast<char>('a' + letters - 1)) + " ";
  }
  return text;
}

// Every ASCII whitespace byte, in a run long enough for every loop of the whitespace skip with
// the widest blocks: one block, a step of four, one block again and the last bytes (420 bytes).
std::string ascii_white_space_run() { return repeat(test_support::ASCII_WHITE_SPACE, 70); }

struct ViewEndCase {
  std::string name;
  std::string text;
};

std::ostream& operator<<(std::ostream& out, const ViewEndCase& c) { return out << c.name; }

std::vector<ViewEndCase> view_end_cases() {
  return {
      {"AsciiWords", ascii_words_of_every_length()},
      {"AsciiWordsAmongLineBreaksAndTabs", repeat("ab\tcd\r\nefg  hij \n ", 12)},
      {"AsciiWhiteSpaceOnly", ascii_white_space_run()},
      {"AsciiWhiteSpaceBetweenWords", "first" + ascii_white_space_run() + "last"},
      {"IdeographicSpacesBetweenWords", "first" + repeat("\u3000", 90) + "last"},
      {"MixedWhiteSpaceBetweenWords",
       "first" + repeat(" \u00A0\n\u2003\u3000\t\u2028\u205F\u0085\u1680\u202F", 12) + "last"},
      {"TwoByteWords", repeat("\u00E9t\u00E9 \u00FC\u00DF ", 25)},
      {"ThreeByteWords", repeat("\u4E2D\u6587\u3001 \u30AB\u30CA\u3000", 20)},
      {"FourByteWords", repeat("\U0001F600\U0001F680 \U00010348", 25)},
      {"CombiningMarksAndZeroWidthCharacters", repeat("e\u0301\u200Bx\u200D ", 30)},
      {"IllFormedSequences", repeat("\xE3\x80 \xF0\x9F\x98x\xC2\xFF\xED\xA0\x80 ", 20)},
  };
}

// The longest text of the table, with room to spare.
constexpr std::size_t GUARDED_CAPACITY = 4096;

class ViewEndTest : public testing::TestWithParam<ViewEndCase> {
 protected:
  // Places `text` against the guard page and compares every result with the reference's.
  void expect_same_as_reference_at_the_guard(std::string_view text) {
    const std::string_view view = buffer_.place(text);
    const std::string copy{text};
    const std::string flat = reference::flatten_whitespace(copy);
    const std::vector<NoteEntry> entries{NoteEntry{"", copy}};
    const NotePreview expected = reference::note_preview(entries);
    EXPECT_EQ(char_count(view), reference::char_count(copy));
    for (const detail::Kernel* kernel : detail::supported_kernels()) {
      SCOPED_TRACE(kernel->name);
      EXPECT_EQ(detail::flatten_whitespace_with(*kernel, view), flat);
      // The preview's own walk, which stops after the 81st character, on the guarded view: a
      // body is a std::string, whose terminator would hide a read of the byte after its end.
      detail::PrefixBytes guarded_bytes{};
      detail::PrefixBytes copy_bytes{};
      const detail::PrefixCounts guarded = kernel->preview_prefix(view, guarded_bytes);
      const detail::PrefixCounts unguarded = kernel->preview_prefix(copy, copy_bytes);
      EXPECT_EQ(guarded.chars, unguarded.chars);
      EXPECT_EQ(std::string_view(guarded_bytes.data(), guarded.size),
                std::string_view(copy_bytes.data(), unguarded.size));
      const NotePreview actual = detail::note_preview_with(*kernel, entries);
      EXPECT_EQ(actual.preview, expected.preview);
      EXPECT_EQ(actual.state, expected.state);
    }
  }

 private:
  test_support::GuardedBuffer buffer_{GUARDED_CAPACITY};
};

TEST_P(ViewEndTest, ReadsNothingPastTheViewAndAgreesWithTheReference) {
  const std::string_view text = GetParam().text;
  ASSERT_LE(text.size(), GUARDED_CAPACITY);
  for (std::size_t size = 0; size <= text.size() && !HasFailure(); ++size) {
    SCOPED_TRACE(testing::Message() << "the first " << size << " bytes");
    expect_same_as_reference_at_the_guard(text.substr(0, size));
  }
  for (std::size_t start = 0; start <= text.size() && !HasFailure(); ++start) {
    SCOPED_TRACE(testing::Message() << "the bytes from " << start);
    expect_same_as_reference_at_the_guard(text.substr(start));
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, ViewEndTest, testing::ValuesIn(view_end_cases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace app
