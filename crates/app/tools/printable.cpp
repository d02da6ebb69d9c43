/*
 * Walks UTF-8 text one code point at a time, copying the bytes of those it may show and passing
 * the rest to append_escaped, until the text or the character limit ends.
 */
#include "printable.hpp"

#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>

namespace app {
namespace {

void append_escaped(std::string& out, std::string_view bytes) {
  constexpr std::string_view HEX_DIGITS = "0123456789ABCDEF";
  for (const char byte : bytes) {
    // Where char is signed, 0xE9 would be negative and its shift would index outside HEX_DIGITS;
    // unsigned, it gives digits 14 and 9, "E9".
    const auto value = static_cast<unsigned char>(byte);
    out += "\\x";
    out += HEX_DIGITS[value >> 4U];
    out += HEX_DIGITS[value & 0xFU];
  }
}

}  // namespace

std::string printable(std::string_view text, std::size_t max_chars) {
  std::string shown;
  std::size_t chars = 0;
  const auto length = static_cast<std::int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
  std::int32_t at = 0;
  while (at < length) {
    // Tested only while input remains, so text of exactly max_chars characters gets no "...".
    if (chars == max_chars) {
      return shown + "...";
    }
    const std::int32_t start = at;
    UChar32 code_point = 0;
    U8_NEXT(text.data(), at, length, code_point);
    const std::string_view piece =
        text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(at - start));
    // Ill-formed bytes (negative), C0 controls, DEL and C1 controls, which terminals obey.
    if (code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F)) {
      append_escaped(shown, piece);
    } else {
      shown.append(piece);
    }
    // An escaped piece counts once: U+0085 is shown as the eight characters \xC2\x85 but adds 1.
    ++chars;
  }
  return shown;
}

}  // namespace app
