/*
 * Pins down how leftover arguments are sorted, how checks are selected by word or by filter, and
 * how arguments and word lists appear in messages. The selection tests go through parse(), so they
 * exercise parse_selection() and is_selected() together. Where many inputs share one expectation,
 * a table of cases is looped over, and the failure message names the case or its input.
 */
#include "command_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "texts.hpp"

namespace check_harness::detail {
namespace {

// The span that parse_selection() takes views `args`, which ends with this call; the result stays
// valid because Selection holds its own strings.
Selection parse(std::vector<const char*> args) { return parse_selection(args); }

TEST(ParseSelection, SortsWordsOptionsHelpAndVersion) {
  const Selection words = parse({"layout", "defaults"});
  EXPECT_EQ(words.words, (std::vector<std::string>{"layout", "defaults"}));
  EXPECT_FALSE(words.unknown_option);
  EXPECT_FALSE(words.help);

  EXPECT_TRUE(parse({"--help"}).help);
  EXPECT_TRUE(parse({"--version"}).version);
  EXPECT_FALSE(words.version);
  // Of two unknown options the first is reported, and the word before them does not hide it.
  EXPECT_EQ(parse({"word", "-v", "--verbose"}).unknown_option, "-v");
  // A misspelt GoogleTest flag has to surface as unknown instead of being taken for a word.
  EXPECT_EQ(parse({"--gtest_fliter=x"}).unknown_option, "--gtest_fliter=x");
  EXPECT_EQ(parse({"/gtest_filter=x"}).unknown_option, "/gtest_filter=x");
  EXPECT_EQ(parse({"--"}).unknown_option, "--");
  // A lone dash and a path are words, not options.
  EXPECT_EQ(parse({"-", "/ui"}).words, (std::vector<std::string>{"-", "/ui"}));
}

TEST(IsSelected, MatchesAnyWordAnywhereInTheName) {
  const Selection none = parse({});
  EXPECT_TRUE(is_selected(none, "anything"));
  // One matching word is enough: "zzz" occurs in none of the names below.
  const Selection words = parse({"note", "zzz"});
  EXPECT_TRUE(is_selected(words, "missing_note_label"));
  EXPECT_TRUE(is_selected(words, "note"));
  EXPECT_FALSE(is_selected(words, "layout_grid"));
  // The comparison is case-sensitive.
  EXPECT_FALSE(is_selected(words, "NOTE"));
}

struct ShownCase {
  std::string name;
  std::string arg;
  std::string shown;
};

using test_support::numbered_words;
using test_support::repeat;

// Arguments are shown on one line, as valid UTF-8, at most MAX_SHOWN_ARGUMENT_CHARS characters.
TEST(ShownArgument, EscapesWhatATerminalWouldMisreadAndShortens) {
  // The cases below spell out lengths 59, 60 and 61, so a changed limit must stop the build here
  // until they are adapted.
  static_assert(MAX_SHOWN_ARGUMENT_CHARS == 60);
  const std::vector<ShownCase> cases{
      {"Plain", "--verbose", "--verbose"},
      {"Empty", "", ""},
      {"NonAsciiKept", "d\u00E9faut \u4E2D\U0001F600", "d\u00E9faut \u4E2D\U0001F600"},
      {"IllFormedBytes", "\xFF\xC3(\xE2\x82", "\\xFF\\xC3(\\xE2\\x82"},
      {"ControlCharacters", "a\tb\n\x1B[0m\x7F", "a\\x09b\\x0A\\x1B[0m\\x7F"},
      {"C1ControlCharacters",
       "a\xC2\x9B"
       "31m\xC2\x85\u00A0",
       "a\\xC2\\x9B31m\\xC2\\x85\u00A0"},
      {"OneBelowTheLimit", std::string(59, 'x'), std::string(59, 'x')},
      {"ExactlyTheLimit", std::string(60, 'x'), std::string(60, 'x')},
      {"OneBeyondTheLimit", std::string(61, 'x'), std::string(60, 'x') + "..."},
      {"LongMultiByteCutBetweenCharacters", repeat("\u00E9", 1000), repeat("\u00E9", 60) + "..."},
      {"EscapedBytesCountOnceEach", repeat("\xFF", 61), repeat("\\xFF", 60) + "..."},
  };
  for (const ShownCase& c : cases) {
    EXPECT_EQ(shown_argument(c.arg), c.shown) << c.name;
  }
}

// One, two and three words; one below, at and one above the number shown in full.
TEST(ListedWords, JoinsWithOrAndShowsHowManyMore) {
  static_assert(MAX_LISTED_WORDS == 5);
  EXPECT_EQ(listed_words(numbered_words(1)), "'w1'");
  EXPECT_EQ(listed_words(numbered_words(2)), "'w1' or 'w2'");
  EXPECT_EQ(listed_words(numbered_words(3)), "'w1', 'w2' or 'w3'");
  EXPECT_EQ(listed_words(numbered_words(4)), "'w1', 'w2', 'w3' or 'w4'");
  EXPECT_EQ(listed_words(numbered_words(5)), "'w1', 'w2', 'w3', 'w4' or 'w5'");
  // The sixth word is only counted, and the comma before 'w5' shows that " or " has moved to the
  // count.
  EXPECT_EQ(listed_words(numbered_words(6)), "'w1', 'w2', 'w3', 'w4', 'w5' or 1 more");
  EXPECT_EQ(listed_words(numbered_words(7)), "'w1', 'w2', 'w3', 'w4', 'w5' or 2 more");
  // List entries are escaped just as single arguments are.
  EXPECT_EQ(listed_words({"\x1B[0m"}), "'\\x1B[0m'");
}

struct FilterCase {
  std::string filter;
  std::string name;
  bool matches;
};

// GoogleTest's filter syntax, as it decides whether a filter selects any check at all.
TEST(FilterMatches, ReadsPatternsAsGoogleTestDoes) {
  // In "su?te.*" on "sute.check" the '?' uses up the 't', so the pattern's own 't' meets 'e' and
  // fails: '?' never matches nothing. The empty filter selects nothing, while "-*.other" selects
  // all but its negative pattern.
  const std::vector<FilterCase> cases{
      {"*", "suite.check", true},           {"suite.check", "suite.check", true},
      {"suite.chec", "suite.check", false}, {"*.check", "suite.check", true},
      {"su?te.*", "suite.check", true},     {"su?te.*", "sute.check", false},
      {"a*:*.check", "suite.check", true},  {"*-*.check", "suite.check", false},
      {"-*.other", "suite.check", true},    {"-*.check", "suite.check", false},
      {"", "suite.check", false},           {"*c*e*c*k", "suite.check", true},
      {"*c*e*c*kk", "suite.check", false},
  };
  for (const FilterCase& c : cases) {
    EXPECT_EQ(filter_matches(c.filter, c.name), c.matches) << c.filter << " on " << c.name;
  }
}

}  // namespace
}  // namespace check_harness::detail
