#include "check_harness/utf8_validation.hpp"

#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>

namespace check_harness {

std::optional<std::size_t> first_invalid_utf8(std::string_view text) noexcept {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  std::size_t pos = 0;
  while (pos < text.size()) {
    // A four-byte window keeps ICU's 32-bit offsets exact for texts of any size.
    const auto window = static_cast<std::int32_t>(std::min<std::size_t>(text.size() - pos, 4));
    std::int32_t consumed = 0;
    UChar32 code_point = 0;
    U8_NEXT(bytes + pos, consumed, window, code_point);
    if (code_point < 0) {
      return pos;
    }
    pos += static_cast<std::size_t>(consumed);
  }
  return std::nullopt;
}

}  // namespace check_harness
