/*
 * Sorts leftover arguments into words, help and version requests and the first unknown option,
 * matches check names against those words or a GoogleTest filter, and words user text for
 * messages. The Selection that parse_selection() fills is what is_selected() reads.
 * filter_matches() needs only the filter: it splits it at the first '-' and gives each part to
 * any_pattern_matches(), which tries glob_matches() pattern by pattern. Nothing is kept between
 * calls.
 */
#include "command_line.hpp"

#include <algorithm>

#include "printable.hpp"

namespace check_harness::detail {
namespace {

// The size test leaves a lone "-" a word. Other arguments that start with '/' may be paths, so
// only "/gtest" counts.
bool looks_like_option(std::string_view arg) {
  return (arg.size() > 1 && arg.front() == '-') || arg.starts_with("/gtest");
}

// Whether `pattern`, with '*' and '?' wildcards, matches all of `text`.
bool glob_matches(std::string_view pattern, std::string_view text) {
  std::size_t p = 0;
  std::size_t t = 0;
  std::size_t star = std::string_view::npos;
  std::size_t star_text = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_text = t;
    } else if (star != std::string_view::npos) {
      // Only the latest '*' needs retrying: let it take one more character and go on behind it.
      // For "*ab" on "aab", 'b' fails at t = 1, so p and t both return to 1, and "ab" then
      // matches.
      p = star + 1;
      t = ++star_text;
    } else {
      return false;
    }
  }
  // The text is used up, so what remains of the pattern must match nothing, which only '*' can.
  while (p < pattern.size() && pattern[p] == '*') {
    ++p;
  }
  return p == pattern.size();
}

bool any_pattern_matches(std::string_view patterns, std::string_view name) {
  while (true) {
    const std::size_t colon = patterns.find(':');
    if (glob_matches(patterns.substr(0, colon), name)) {
      return true;
    }
    if (colon == patterns.npos) {
      return false;
    }
    patterns.remove_prefix(colon + 1);
  }
}

}  // namespace

Selection parse_selection(std::span<const char* const> args) {
  Selection selection;
  for (const std::string_view arg : args) {
    if (arg == "--help") {
      selection.help = true;
    } else if (arg == "--version") {
      selection.version = true;
    } else if (looks_like_option(arg)) {
      if (!selection.unknown_option) {
        selection.unknown_option = std::string{arg};
      }
    } else {
      selection.words.emplace_back(arg);
    }
  }
  return selection;
}

bool is_selected(const Selection& selection, std::string_view name) {
  return selection.words.empty() ||
         std::any_of(selection.words.begin(), selection.words.end(),
                     [name](const std::string& word) { return name.find(word) != name.npos; });
}

std::string shown_argument(std::string_view arg) {
  return utf8_text::printable(arg, MAX_SHOWN_ARGUMENT_CHARS);
}

std::string listed_words(const std::vector<std::string>& words) {
  const std::size_t shown = std::min(words.size(), MAX_LISTED_WORDS);
  const std::size_t more = words.size() - shown;
  std::string text;
  for (std::size_t i = 0; i < shown; ++i) {
    if (i > 0) {
      // " or " goes before the last word only if no "or N more" follows.
      text += i + 1 == shown && more == 0 ? " or " : ", ";
    }
    text.append("'").append(shown_argument(words[i])).append("'");
  }
  if (more > 0) {
    text += " or " + std::to_string(more) + " more";
  }
  return text;
}

bool filter_matches(std::string_view filter, std::string_view full_name) {
  const std::size_t dash = filter.find('-');
  const std::string_view positive = filter.substr(0, dash);
  // An empty positive part means every check only when a negative part follows, as in GoogleTest.
  const bool included =
      (positive.empty() && dash != filter.npos) || any_pattern_matches(positive, full_name);
  // The dash test must come first: npos + 1 wraps to 0, and the whole filter would be read as
  // negative patterns.
  return included &&
         (dash == filter.npos || !any_pattern_matches(filter.substr(dash + 1), full_name));
}

}  // namespace check_harness::detail
