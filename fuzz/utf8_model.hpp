// A model of UTF-8 written straight from the Unicode Standard's table of well-formed byte
// sequences, sharing no code with the project: what the fuzz targets judge the project's UTF-8
// handling by.
#pragma once

#include <unicode/uchar.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fuzz_model {

// One character read from UTF-8 text.
struct Decoded {
  char32_t code_point;  // U+FFFD when the bytes are ill-formed.
  std::size_t size;     // Bytes taken: the whole sequence, or one maximal ill-formed subsequence.
  bool well_formed;
};

// decode()
//
// Returns the character at byte `pos` of `text` (requires `pos < text.size()`). An ill-formed
// sequence ends at the first byte that cannot continue it: the maximal subpart of the standard.
[[nodiscard]] inline Decoded decode(std::string_view text, std::size_t pos) {
  const auto lead = static_cast<std::uint8_t>(text[pos]);
  if (lead < 0x80) {
    return {lead, 1, true};
  }
  std::size_t continuations = 0;
  std::uint8_t low = 0x80;  // The range allowed for the second byte, which the lead narrows.
  std::uint8_t high = 0xBF;
  char32_t code_point = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    continuations = 1;
    code_point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    continuations = 2;
    code_point = lead & 0x0F;
    low = lead == 0xE0 ? 0xA0 : 0x80;
    high = lead == 0xED ? 0x9F : 0xBF;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    continuations = 3;
    code_point = lead & 0x07;
    low = lead == 0xF0 ? 0x90 : 0x80;
    high = lead == 0xF4 ? 0x8F : 0xBF;
  } else {
    return {U'\uFFFD', 1, false};
  }
  for (std::size_t i = 1; i <= continuations; ++i) {
    if (pos + i >= text.size()) {
      return {U'\uFFFD', i, false};
    }
    const auto byte = static_cast<std::uint8_t>(text[pos + i]);
    if (byte < low || byte > high) {
      return {U'\uFFFD', i, false};
    }
    code_point = (code_point << 6) | (byte & 0x3F);
    low = 0x80;
    high = 0xBF;
  }
  return {code_point, continuations + 1, true};
}

// Returns the offset of the first ill-formed byte of `text`, or nothing if it is all well-formed.
[[nodiscard]] inline std::optional<std::size_t> first_invalid(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const Decoded decoded = decode(text, pos);
    if (!decoded.well_formed) {
      return pos;
    }
    pos += decoded.size;
  }
  return std::nullopt;
}

// Returns the code points of `text`, each ill-formed subsequence as U+FFFD.
[[nodiscard]] inline std::u32string code_points(std::string_view text) {
  std::u32string chars;
  for (std::size_t pos = 0; pos < text.size();) {
    const Decoded decoded = decode(text, pos);
    chars.push_back(decoded.code_point);
    pos += decoded.size;
  }
  return chars;
}

// Returns whether `c` is White_Space by ICU's character database.
[[nodiscard]] inline bool is_white_space(char32_t c) {
  return u_isUWhiteSpace(static_cast<UChar32>(c)) != 0;
}

// Returns the words of `text`, split at White_Space, joined by single U+0020.
[[nodiscard]] inline std::u32string flatten(std::string_view text) {
  std::u32string flat;
  bool separator_due = false;
  for (const char32_t c : code_points(text)) {
    if (is_white_space(c)) {
      separator_due = !flat.empty();
    } else {
      if (separator_due) {
        flat.push_back(U' ');
      }
      separator_due = false;
      flat.push_back(c);
    }
  }
  return flat;
}

}  // namespace fuzz_model
