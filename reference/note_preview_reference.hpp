// The note preview rules read literally: decode, split into words, join, count, cut. Slow on
// purpose and easy to check by eye; it is what the optimised view model is compared against.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "app/dashboard_view_model.hpp"

namespace app::reference {

// flatten_whitespace()
//
// Returns the same text as app::flatten_whitespace(): the words of `text` between runs of
// Unicode White_Space, joined by single U+0020, each maximal ill-formed byte sequence replaced by
// U+FFFD. Builds every intermediate form in full.
[[nodiscard]] std::string flatten_whitespace(std::string_view text);

// char_count()
//
// Returns the same count as app::char_count(): the characters of `text` as ICU's converter decodes
// it, each maximal ill-formed byte sequence one U+FFFD.
[[nodiscard]] std::size_t char_count(std::string_view text);

// note_preview()
//
// Returns the same preview and state as app::note_preview(): the flattened body of the first
// entry, cut to PREVIEW_KEEP_CHARS characters plus "..." when it has more than PREVIEW_MAX_CHARS;
// MISSING_LABEL with MissingNote without entries or when the flattened body is empty. Reads the
// whole body whatever its length.
[[nodiscard]] NotePreview note_preview(std::span<const NoteEntry> entries);

}  // namespace app::reference
