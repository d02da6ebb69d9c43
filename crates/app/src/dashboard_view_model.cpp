#include "dashboard_view_model.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <utility>

#include "detail/white_space_flattener.hpp"

namespace app {
namespace {

constexpr std::size_t MAX_CHAR_BYTES = 4;

// Room for the characters of a preview prefix. While the prefix has room it holds at most
// PREVIEW_MAX_CHARS characters, so a block always fits.
using PrefixBytes =
    std::array<char, (PREVIEW_MAX_CHARS + 1) * MAX_CHAR_BYTES + detail::ASCII_BLOCK_SIZE>;

// Collects the start of a flattened note in `bytes`: just enough of it to tell whether it fits
// the preview, and where it would be cut if it does not. A flatten_into() sink.
//
// The bytes live outside the object, and only the first size_ of them are ever read: so the
// buffer need not be cleared, and the compiler can keep the counts in registers, which stores
// into the buffer could otherwise overwrite for all it knows.
class PreviewPrefix {
 public:
  explicit PreviewPrefix(PrefixBytes& bytes) noexcept : bytes_(bytes.data()) {}

  // One character beyond PREVIEW_MAX_CHARS shows the text is too long; nothing more is needed.
  [[nodiscard]] std::size_t room() const noexcept { return PREVIEW_MAX_CHARS + 1 - chars_; }

  void append(std::string_view encoded, std::size_t chars) noexcept {
    std::memcpy(bytes_ + size_, encoded.data(), encoded.size());
    size_ += encoded.size();
    chars_ += chars;
  }

  // The block lands in place; only what append_block() accepts of it is kept.
  [[nodiscard]] char* block_target() noexcept { return bytes_ + size_; }

  void append_block(std::size_t chars) noexcept {
    const std::size_t taken = std::min(chars, room());
    size_ += taken;
    chars_ += taken;
  }

  [[nodiscard]] bool empty() const noexcept { return chars_ == 0; }
  [[nodiscard]] bool too_long() const noexcept { return chars_ > PREVIEW_MAX_CHARS; }
  [[nodiscard]] std::string_view whole() const noexcept { return {bytes_, size_}; }

  // The first PREVIEW_KEEP_CHARS characters; requires too_long(). The bytes held are valid
  // UTF-8, so characters are found from the end by skipping continuation bytes.
  [[nodiscard]] std::string_view kept() const noexcept {
    std::size_t end = size_;
    for (std::size_t dropped = PREVIEW_KEEP_CHARS; dropped < chars_; ++dropped) {
      do {
        --end;
      } while ((static_cast<unsigned char>(bytes_[end]) & 0xC0U) == 0x80U);
    }
    return {bytes_, end};
  }

 private:
  char* bytes_;
  std::size_t size_ = 0;
  std::size_t chars_ = 0;
};

// The whole flattened text. A flatten_into() sink.
class FlatText {
 public:
  [[nodiscard]] static std::size_t room() noexcept {
    return std::numeric_limits<std::size_t>::max();
  }
  void append(std::string_view encoded, std::size_t /*chars*/) { text_.append(encoded); }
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

CardState card_state(const NotePreview& preview, bool has_image, bool partial_data) noexcept {
  if (preview.state == CardState::MissingNote) {
    return CardState::MissingNote;
  }
  if (!has_image) {
    return CardState::MissingImage;
  }
  if (partial_data) {
    return CardState::MissingPartialData;
  }
  return CardState::Ready;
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
  // Uninitialised: clearing it would cost more than previewing a short note.
  PrefixBytes bytes;
  PreviewPrefix prefix{bytes};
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
