#include "dashboard_view_model.hpp"

#include <array>
#include <cstring>

#include "whitespace_flattener.hpp"

namespace app {
namespace {

// Collects the start of a flattened note: just enough of it to tell whether it fits the preview,
// and where it would be cut if it does not.
class PreviewPrefix {
 public:
  // Takes one character of the flattened text. Returns false once the text is known to be too
  // long to be shown whole, at which point nothing more is needed.
  bool take(std::string_view encoded_char) noexcept {
    std::memcpy(bytes_.data() + size_, encoded_char.data(), encoded_char.size());
    size_ += encoded_char.size();
    ++chars_;
    if (chars_ == PREVIEW_KEEP_CHARS) {
      kept_size_ = size_;
    }
    return chars_ <= PREVIEW_MAX_CHARS;
  }

  [[nodiscard]] bool empty() const noexcept { return chars_ == 0; }
  [[nodiscard]] bool too_long() const noexcept { return chars_ > PREVIEW_MAX_CHARS; }
  [[nodiscard]] std::string_view whole() const noexcept { return {bytes_.data(), size_}; }
  [[nodiscard]] std::string_view kept() const noexcept { return {bytes_.data(), kept_size_}; }

 private:
  static constexpr std::size_t MAX_CHAR_BYTES = 4;
  std::array<char, (PREVIEW_MAX_CHARS + 1) * MAX_CHAR_BYTES> bytes_{};
  std::size_t size_ = 0;
  std::size_t chars_ = 0;
  std::size_t kept_size_ = 0;
};

constexpr std::string_view CUT_SUFFIX = "...";

NotePreview missing_note() { return {std::string{MISSING_LABEL}, CardState::MissingNote}; }

std::string cut_preview(std::string_view kept) {
  std::string preview;
  preview.reserve(kept.size() + CUT_SUFFIX.size());
  preview.append(kept).append(CUT_SUFFIX);
  return preview;
}

}  // namespace

std::string_view display_name(CardState state) noexcept {
  switch (state) {
    case CardState::Ready:
      return "Ready";
    case CardState::MissingImage:
      return "MissingImage";
    case CardState::MissingNote:
      return "MissingNote";
    case CardState::MissingPartialData:
      return "MissingPartialData";
  }
  return "CardState(invalid)";
}

std::string_view display_name(RefreshState state) noexcept {
  switch (state) {
    case RefreshState::Idle:
      return "Idle";
    case RefreshState::Refreshing:
      return "Refreshing";
    case RefreshState::Error:
      return "Error";
  }
  return "RefreshState(invalid)";
}

std::string_view display_name(SelectionState state) noexcept {
  switch (state) {
    case SelectionState::Hovered:
      return "Hovered";
    case SelectionState::Selected:
      return "Selected";
    case SelectionState::None:
      return "None";
  }
  return "SelectionState(invalid)";
}

std::ostream& operator<<(std::ostream& out, CardState state) { return out << display_name(state); }

std::ostream& operator<<(std::ostream& out, RefreshState state) {
  return out << display_name(state);
}

std::ostream& operator<<(std::ostream& out, SelectionState state) {
  return out << display_name(state);
}

std::size_t char_count(std::string_view text) noexcept {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size(); pos += detail::decode_utf8_char(text, pos).size) {
    ++count;
  }
  return count;
}

std::string flatten_whitespace(std::string_view text) {
  std::string flat;
  detail::flatten_into(text, [&flat](std::string_view encoded_char) {
    flat.append(encoded_char);
    return true;
  });
  return flat;
}

NotePreview note_preview(std::span<const NoteEntry> entries) {
  if (entries.empty()) {
    return missing_note();
  }
  PreviewPrefix prefix;
  detail::flatten_into(entries.front().body, [&prefix](std::string_view encoded_char) {
    return prefix.take(encoded_char);
  });
  if (prefix.empty()) {
    return missing_note();
  }
  if (prefix.too_long()) {
    return {cut_preview(prefix.kept()), CardState::Ready};
  }
  return {std::string{prefix.whole()}, CardState::Ready};
}

}  // namespace app
