/*
 * Steps through the text one sequence at a time, returning the offset where the first negative
 * code point starts.
 */
#include "text_file/utf8_validation.hpp"

#include "utf8_step.hpp"

namespace text_file {

std::optional<std::size_t> first_invalid_utf8(std::string_view text) noexcept {
  for (std::size_t pos = 0; pos < text.size();) {
    const utf8_text::Utf8Step step = utf8_text::utf8_step_at(text, pos);
    if (step.code_point < 0) {
      return pos;
    }
    pos += step.size;
  }
  return std::nullopt;
}

}  // namespace text_file
