#include "command_line.hpp"

#include <algorithm>

namespace check_harness::detail {
namespace {

bool looks_like_option(std::string_view arg) {
  return (arg.size() > 1 && arg.front() == '-') || arg.starts_with("/gtest");
}

}  // namespace

Selection parse_selection(std::span<const char* const> args) {
  Selection selection;
  for (const std::string_view arg : args) {
    if (arg == "--help") {
      selection.help = true;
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

}  // namespace check_harness::detail
