/*
 * Implements the view model's names, card state and text functions, with the text work done by a
 * kernel from detail. The public flatten_whitespace() and note_preview() use the kernel that
 * detail::dispatched_kernel() returns, while their _with() counterparts take one from the caller;
 * both go through the same two inlined helpers. For a preview the kernel fills a local buffer, and
 * a std::string is built only after the prefix has been tested for being empty or too long.
 */
#include "app/dashboard_view_model.hpp"

#include <string>
#include <utility>

#include "app/version.hpp"
#include "detail/kernel.hpp"
#include "detail/preview_sinks.hpp"
#include "detail/utf8_decoder.hpp"

namespace app {
namespace {

// A text that is cut has at least 81 characters, so keeping 77 frees at least 4 bytes, and the 3
// bytes here fit in them.
constexpr std::string_view CUT_SUFFIX = "...";
// A cut drops at least this many characters, of a byte or more each, and the suffix takes their
// place.
static_assert(CUT_SUFFIX.size() <= PREVIEW_MAX_CHARS + 1 - PREVIEW_KEEP_CHARS);

NotePreview missing_note() { return {std::string{MISSING_LABEL}, CardState::MissingNote}; }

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
  // Reached only by a value that is none of the enumerators, such as a cast 4. It stands after the
  // switch instead of in a default case, which leaves the compiler able to warn about a variant
  // without a name.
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
  // Steps by the decoded size, so an ill-formed sequence counts once: "\xF0\x9F\x98" is one step
  // of 3 bytes and gives 1.
  for (std::size_t pos = 0; pos < text.size(); pos += detail::decode_utf8_char(text, pos).size) {
    ++count;
  }
  return count;
}

namespace {

// flatten_whitespace_with() and note_preview_with(), whose bodies are inlined into
// flatten_whitespace() and note_preview() too, so that the dispatch adds no call of its own.
[[gnu::always_inline]] inline std::string flattened_with(const detail::Kernel& kernel,
                                                         std::string_view text) {
  detail::FlatText flat;
  kernel.flatten(text, flat);
  return std::move(flat).take();
}

[[gnu::always_inline]] inline NotePreview preview_with(const detail::Kernel& kernel,
                                                       std::span<const NoteEntry> entries) {
  if (entries.empty()) {
    return missing_note();
  }
  // Uninitialised: clearing it would cost more than previewing a short note.
  detail::PrefixBytes bytes;
  // `prefix` is built over `bytes`, so each return below makes its own std::string before the
  // buffer goes out of scope.
  detail::PreviewPrefix prefix{bytes, kernel.preview_prefix(entries.front().body, bytes)};
  if (prefix.empty()) {
    return missing_note();
  }
  if (prefix.too_long()) {
    return {std::string{prefix.cut_with(CUT_SUFFIX)}, CardState::Ready};
  }
  return {std::string{prefix.whole()}, CardState::Ready};
}

}  // namespace

std::string flatten_whitespace(std::string_view text) {
  return flattened_with(detail::dispatched_kernel(), text);
}

NotePreview note_preview(std::span<const NoteEntry> entries) {
  return preview_with(detail::dispatched_kernel(), entries);
}

namespace detail {

std::string flatten_whitespace_with(const Kernel& kernel, std::string_view text) {
  return flattened_with(kernel, text);
}

NotePreview note_preview_with(const Kernel& kernel, std::span<const NoteEntry> entries) {
  return preview_with(kernel, entries);
}

}  // namespace detail

std::string_view version() noexcept { return APP_VERSION_STRING; }

}  // namespace app
