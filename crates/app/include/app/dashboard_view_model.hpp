// The dashboard view model: the card, refresh and selection states of the dashboard, and the
// builder that turns a card's notes into its one-line preview and state.
//
// Everything here is pure: no state between calls, no I/O, no locks. Any number of threads may
// call any function at once on shared input.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

// APP_DASHBOARD_VIEW_MODEL_API marks what the library exports. The library is built with hidden
// visibility, so a shared build exports these declarations and nothing else.
#if defined(__GNUC__)
#define APP_DASHBOARD_VIEW_MODEL_API __attribute__((visibility("default")))
#else
#define APP_DASHBOARD_VIEW_MODEL_API
#endif

namespace app {

namespace detail {

// Returns true when `variants` holds the values 0, 1, 2, ... in that order: every variant up to
// the last one listed, once each, in declaration order.
template <typename State, std::size_t N>
[[nodiscard]] constexpr bool lists_values_in_order(const std::array<State, N>& variants) noexcept {
  for (std::size_t i = 0; i < N; ++i) {
    if (static_cast<std::size_t>(variants[i]) != i) {
      return false;
    }
  }
  return true;
}

}  // namespace detail

// The data state of one card.
enum class CardState : std::uint8_t {
  Ready = 0,
  MissingImage = 1,
  MissingNote = 2,
  MissingPartialData = 3,
};

// Every CardState, in declaration order. Every other list of the variants is built from this one.
inline constexpr std::array CARD_STATES{CardState::Ready, CardState::MissingImage,
                                        CardState::MissingNote, CardState::MissingPartialData};
static_assert(detail::lists_values_in_order(CARD_STATES) &&
              CARD_STATES.back() == CardState::MissingPartialData);

// The refresh state of the whole dashboard.
enum class RefreshState : std::uint8_t {
  Idle = 0,
  Refreshing = 1,
  Error = 2,
};

// Every RefreshState, in declaration order.
inline constexpr std::array REFRESH_STATES{RefreshState::Idle, RefreshState::Refreshing,
                                           RefreshState::Error};
static_assert(detail::lists_values_in_order(REFRESH_STATES) &&
              REFRESH_STATES.back() == RefreshState::Error);

// The pointer and selection state of one card.
enum class SelectionState : std::uint8_t {
  Hovered = 0,
  Selected = 1,
  None = 2,
};

// Every SelectionState, in declaration order.
inline constexpr std::array SELECTION_STATES{SelectionState::Hovered, SelectionState::Selected,
                                             SelectionState::None};
static_assert(detail::lists_values_in_order(SELECTION_STATES) &&
              SELECTION_STATES.back() == SelectionState::None);

// The refresh state of a dashboard that has not refreshed yet.
inline constexpr RefreshState DEFAULT_REFRESH_STATE = RefreshState::Idle;

// The selection state of a card the pointer has not touched. It is the last variant, so a
// zero-filled `SelectionState{}` is `Hovered`, not this default: use the constant.
inline constexpr SelectionState DEFAULT_SELECTION_STATE = SelectionState::None;

// display_name()
//
// Returns the variant's name exactly as it is spelled in the enumeration ("Ready",
// "MissingPartialData", "Idle", "None", ...). The view points into static storage.
[[nodiscard]] APP_DASHBOARD_VIEW_MODEL_API std::string_view display_name(CardState state) noexcept;
[[nodiscard]] APP_DASHBOARD_VIEW_MODEL_API std::string_view display_name(
    RefreshState state) noexcept;
[[nodiscard]] APP_DASHBOARD_VIEW_MODEL_API std::string_view display_name(
    SelectionState state) noexcept;

// operator<<
//
// Writes the variant's display name, so streams and test reports show "Ready", not a number.
APP_DASHBOARD_VIEW_MODEL_API std::ostream& operator<<(std::ostream& out, CardState state);
APP_DASHBOARD_VIEW_MODEL_API std::ostream& operator<<(std::ostream& out, RefreshState state);
APP_DASHBOARD_VIEW_MODEL_API std::ostream& operator<<(std::ostream& out, SelectionState state);

// One note of a card.
struct NoteEntry {
  std::string aux_text;  // Carried with the note; the preview never reads it.
  std::string body;      // The note as entered, line breaks and whitespace runs included.
};

// What a card shows for its notes.
struct NotePreview {
  std::string preview;
  CardState state;
};

// The preview shown for a card without a usable note.
inline constexpr std::string_view MISSING_LABEL = "Missing";
// The longest preview, in characters, that is shown whole.
inline constexpr std::size_t PREVIEW_MAX_CHARS = 80;
// The characters kept when a longer preview is cut; "..." follows them.
inline constexpr std::size_t PREVIEW_KEEP_CHARS = 77;

// char_count()
//
// Returns the number of characters (Unicode scalar values) in `text`. Each maximal ill-formed
// byte sequence counts as one character, the U+FFFD it stands for.
[[nodiscard]] APP_DASHBOARD_VIEW_MODEL_API std::size_t char_count(std::string_view text) noexcept;

// flatten_whitespace()
//
// Returns `text` as one line: the words between runs of Unicode White_Space characters, in
// order, joined by single U+0020 spaces, with no whitespace at either end. Every other character
// passes through unchanged. The result is always valid UTF-8: each maximal ill-formed byte
// sequence of `text` becomes one U+FFFD.
//
//   flatten_whitespace("  two\n\twords ") == "two words"
[[nodiscard]] APP_DASHBOARD_VIEW_MODEL_API std::string flatten_whitespace(std::string_view text);

// note_preview()
//
// Returns the preview and state of a card whose notes are `entries`. Only the body of the first
// entry is read. Its flattened text (see flatten_whitespace()) is the preview when it has at most
// PREVIEW_MAX_CHARS characters (Unicode scalar values); a longer one is cut to its first
// PREVIEW_KEEP_CHARS characters followed by "...", 80 characters in all. The state is `Ready`.
// Without entries, or when the flattened body is empty, returns MISSING_LABEL with `MissingNote`.
//
// The preview is valid UTF-8, never splits a character, and shares no storage with `entries`.
[[nodiscard]] APP_DASHBOARD_VIEW_MODEL_API NotePreview
note_preview(std::span<const NoteEntry> entries);

// card_state()
//
// Returns the one state a card shows, from its notes' preview (see note_preview()) and its other
// facts. A card without a usable note is MissingNote, whatever else it lacks, because its preview
// says so; then a card without an image is MissingImage; then a card with partial data is
// MissingPartialData; every other card is Ready.
//
//   card_state(note_preview(notes), /*has_image=*/false, /*partial_data=*/true)
//       == CardState::MissingImage   (when the notes have a usable first note)
[[nodiscard]] APP_DASHBOARD_VIEW_MODEL_API CardState card_state(const NotePreview& preview,
                                                                bool has_image,
                                                                bool partial_data) noexcept;

// version()
//
// Returns the version of the library the program runs with, "MAJOR.MINOR.PATCH" ("1.0.0"): the
// APP_VERSION_STRING of the <app/version.hpp> the library was built with. A program linked
// against the shared library compares it with its own APP_VERSION_STRING to tell which library
// it got. The view points into static storage.
[[nodiscard]] APP_DASHBOARD_VIEW_MODEL_API std::string_view version() noexcept;

}  // namespace app
