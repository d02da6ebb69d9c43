#include "command_line.hpp"

#include <algorithm>
#include <cstdint>

#include "check_harness/utf8_validation.hpp"

namespace check_harness::detail {
namespace {

bool looks_like_option(std::string_view arg) {
  return (arg.size() > 1 && arg.front() == '-') || arg.starts_with("/gtest");
}

void append_escaped_byte(std::string& out, std::uint8_t byte) {
  constexpr std::string_view HEX_DIGITS = "0123456789ABCDEF";
  out += "\\x";
  out += HEX_DIGITS[byte >> 4];
  out += HEX_DIGITS[byte & 0xF];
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

std::string shown_argument(std::string_view arg) {
  std::string shown;
  std::size_t chars = 0;
  for (std::size_t pos = 0; pos < arg.size(); ++chars) {
    if (chars == MAX_SHOWN_ARGUMENT_CHARS) {
      return shown + "...";
    }
    const Utf8Step step = utf8_step_at(arg, pos);
    const std::string_view piece = arg.substr(pos, step.size);
    // Ill-formed bytes (negative), C0 controls, DEL and C1 controls, which terminals obey.
    if (step.code_point < 0x20 || (step.code_point >= 0x7F && step.code_point <= 0x9F)) {
      for (const char byte : piece) {
        append_escaped_byte(shown, static_cast<std::uint8_t>(byte));
      }
    } else {
      shown.append(piece);
    }
    pos += step.size;
  }
  return shown;
}

}  // namespace check_harness::detail
