#include "dashboard_view_model.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "whitespace_flattener.hpp"

namespace app {
namespace {

// Collects the start of a flattened note: just enough of it to tell whether it fits the preview,
// and where it would be cut if it does not. A flatten_into() sink.
// NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init): bytes_ is uninitialised on purpose.
class PreviewPrefix {
 public:
  // Once the text is known to be too long to be shown whole, nothing more is needed.
  [[nodiscard]] bool wants_more() const noexcept { return chars_ <= PREVIEW_MAX_CHARS; }

  void append_char(std::string_view encoded_char) noexcept {
    std::memcpy(bytes_.data() + size_, encoded_char.data(), encoded_char.size());
    size_ += encoded_char.size();
    count(1);
  }

  // The block lands in place; only what append_block() accepts of it is kept.
  [[nodiscard]] char* block_target() noexcept { return bytes_.data() + size_; }

  void append_block(std::size_t chars) noexcept {
    const std::size_t taken = std::min(chars, PREVIEW_MAX_CHARS + 1 - chars_);
    size_ += taken;
    count(taken);
  }

  [[nodiscard]] bool empty() const noexcept { return chars_ == 0; }
  [[nodiscard]] bool too_long() const noexcept { return chars_ > PREVIEW_MAX_CHARS; }
  [[nodiscard]] std::string_view whole() const noexcept { return {bytes_.data(), size_}; }
  [[nodiscard]] std::string_view kept() const noexcept { return {bytes_.data(), kept_size_}; }

 private:
  // Notes where the cut falls. Several characters arrive together only as ASCII blocks, one
  // byte each, so the cut lies that many bytes before the end when it falls inside them.
  void count(std::size_t added) noexcept {
    if (chars_ < PREVIEW_KEEP_CHARS && chars_ + added >= PREVIEW_KEEP_CHARS) {
      kept_size_ = size_ - (chars_ + added - PREVIEW_KEEP_CHARS);
    }
    chars_ += added;
  }

  static constexpr std::size_t MAX_CHAR_BYTES = 4;
  // While more is wanted at most PREVIEW_MAX_CHARS characters are held, so a block always fits.
  // Left uninitialised: only the first size_ bytes are ever read, and clearing the whole buffer
  // would cost more than previewing a short note.
  std::array<char, (PREVIEW_MAX_CHARS + 1) * MAX_CHAR_BYTES + detail::ASCII_BLOCK_SIZE> bytes_;
  std::size_t size_ = 0;
  std::size_t chars_ = 0;
  std::size_t kept_size_ = 0;
};

// The whole flattened text. A flatten_into() sink.
class FlatText {
 public:
  [[nodiscard]] static bool wants_more() noexcept { return true; }
  void append_char(std::string_view encoded_char) { text_.append(encoded_char); }
  [[nodiscard]] char* block_target() noexcept { return block_.data(); }
  void append_block(std::size_t chars) { text_.append(block_.data(), chars); }
  [[nodiscard]] std::string take() && { return std::move(text_); }

 private:
  std::string text_;
  std::array<char, detail::ASCII_BLOCK_SIZE> block_{};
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
  FlatText flat;
  detail::flatten_into(text, flat);
  return std::move(flat).take();
}

NotePreview note_preview(std::span<const NoteEntry> entries) {
  if (entries.empty()) {
    return missing_note();
  }
  PreviewPrefix prefix;
  detail::flatten_into(entries.front().body, prefix);
  if (prefix.empty()) {
    return missing_note();
  }
  if (prefix.too_long()) {
    return {cut_preview(prefix.kept()), CardState::Ready};
  }
  return {std::string{prefix.whole()}, CardState::Ready};
}

}  // namespace app
