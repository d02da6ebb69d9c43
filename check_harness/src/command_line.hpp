// What is left of a check executable's command line once GoogleTest has taken its flags.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace check_harness::detail {

struct Selection {
  std::vector<std::string> words;             // Bare words; a check is selected if it holds any.
  std::optional<std::string> unknown_option;  // The first option GoogleTest did not take.
  bool help = false;                          // --help was given.
  bool version = false;                       // --version was given.
};

// parse_selection()
//
// Returns the selection that `args` (the arguments after the program name, GoogleTest's flags
// already removed) make. Any argument that looks like an option ("-x", "--x", "/gtest_x") and is
// not --help or --version is unknown: GoogleTest would have taken it if it were one of its flags.
[[nodiscard]] Selection parse_selection(std::span<const char* const> args);

// is_selected()
//
// Returns whether the check named `name` is selected: always without words, otherwise when the
// name contains at least one of them.
[[nodiscard]] bool is_selected(const Selection& selection, std::string_view name);

// The most characters of one argument that a message shows.
inline constexpr std::size_t MAX_SHOWN_ARGUMENT_CHARS = 60;

// shown_argument()
//
// Returns `arg` as a message may show it on one line of a terminal: utf8_text::printable() of its
// first MAX_SHOWN_ARGUMENT_CHARS characters, followed by "..." when it is longer.
[[nodiscard]] std::string shown_argument(std::string_view arg);

// The most words that a message listing words shows.
inline constexpr std::size_t MAX_LISTED_WORDS = 5;

// listed_words()
//
// Returns `words` as a message lists them, each quoted and shown as shown_argument() shows it:
// "'a'", "'a' or 'b'", "'a', 'b' or 'c'"; beyond MAX_LISTED_WORDS words, the first
// MAX_LISTED_WORDS and how many more: "'a', 'b', 'c', 'd', 'e' or 2 more".
[[nodiscard]] std::string listed_words(const std::vector<std::string>& words);

// filter_matches()
//
// Returns whether GoogleTest's --gtest_filter value `filter` selects the check whose full name
// ("suite.check") is `full_name`: it matches one of the positive patterns (all when there are
// none before a '-') and none of the negative ones after '-'; patterns are separated by ':', '*'
// matches any text and '?' any one character.
[[nodiscard]] bool filter_matches(std::string_view filter, std::string_view full_name);

}  // namespace check_harness::detail
