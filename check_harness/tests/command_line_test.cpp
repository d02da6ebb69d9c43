/*
 * Feeds short argument lists through parse() and checks how they are sorted into words, an unknown
 * option and the help flag, then which names is_selected() accepts for such a selection. The lists
 * hold no program name, so their first element already counts as an argument.
 */
#include "command_line.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace check_harness::detail {
namespace {

Selection parse(std::vector<const char*> args) { return parse_selection(args); }

TEST(ParseSelection, SortsWordsOptionsAndHelp) {
  const Selection words = parse({"layout", "defaults"});
  EXPECT_EQ(words.words, (std::vector<std::string>{"layout", "defaults"}));
  EXPECT_FALSE(words.unknown_option);
  EXPECT_FALSE(words.help);

  EXPECT_TRUE(parse({"--help"}).help);
  // Of two unknown options the first is reported, even after a word.
  EXPECT_EQ(parse({"word", "-v", "--verbose"}).unknown_option, "-v");
  EXPECT_EQ(parse({"--gtest_fliter=x"}).unknown_option, "--gtest_fliter=x");
  EXPECT_EQ(parse({"/gtest_filter=x"}).unknown_option, "/gtest_filter=x");
  EXPECT_EQ(parse({"--"}).unknown_option, "--");
  // A lone dash and a path are words, not options.
  EXPECT_EQ(parse({"-", "/tmp"}).words, (std::vector<std::string>{"-", "/tmp"}));
}

TEST(IsSelected, MatchesAnyWordAnywhereInTheName) {
  const Selection none = parse({});
  EXPECT_TRUE(is_selected(none, "anything"));
  // One matching word is enough: "zzz" occurs in no name here. Case counts, so "NOTE" is not
  // selected.
  const Selection words = parse({"note", "zzz"});
  EXPECT_TRUE(is_selected(words, "missing_note_label"));
  EXPECT_TRUE(is_selected(words, "note"));
  EXPECT_FALSE(is_selected(words, "layout_grid"));
  EXPECT_FALSE(is_selected(words, "NOTE"));
}

}  // namespace
}  // namespace check_harness::detail
