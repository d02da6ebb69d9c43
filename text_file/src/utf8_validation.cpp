#include "text_file/utf8_validation.hpp"

#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>

namespace text_file {

Utf8Step utf8_step_at(std::string_view text, std::size_t pos) noexcept {
  // A four-byte window keeps ICU's 32-bit offsets exact for texts of any size.
  const auto window = static_cast<std::int32_t>(std::min<std::size_t>(text.size() - pos, 4));
  std::int32_t consumed = 0;
  UChar32 code_point = 0;
  U8_NEXT(reinterpret_cast<const std::uint8_t*>(text.data() + pos), consumed, window, code_point);
  return {code_point, static_cast<std::size_t>(consumed)};
}

std::optional<std::size_t> first_invalid_utf8(std::string_view text) noexcept {
  for (std::size_t pos = 0; pos < text.size();) {
    const Utf8Step step = utf8_step_at(text, pos);
    if (step.code_point < 0) {
      return pos;
    }
    pos += step.size;
  }
  return std::nullopt;
}

}  // namespace text_file
