// What one Markdown note gives its card: title, text, image and what could not be used.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "markdown_text.hpp"

namespace app {

// The bytes of a note that are read: enough for front matter, a title, a first image and far
// more text than a preview shows, and a bound on the time and memory of a 2 GB note.
inline constexpr std::size_t NOTE_READ_BYTES = std::size_t{64} * 1024;
// The text a card keeps: its preview and the start of the note in its details.
inline constexpr std::size_t NOTE_TEXT_BYTES = 512;
inline constexpr std::size_t NOTE_TITLE_BYTES = 512;

// The image a card names, where it was named.
struct NamedImage {
  enum class Source {
    front_matter,  // a path, relative to the note or the folder, or an embed "[[name.png]]"
    note,          // the note's first image
  };
  Source source = Source::note;
  ImageReference reference;
};

struct NoteContent {
  std::string title;  // Never empty: the file name stands in.
  std::string text;   // Valid UTF-8, at most NOTE_TEXT_BYTES bytes.
  bool text_cut = false;
  std::optional<NamedImage> image;
  // What of the note could not be used, each in words that follow "the note" ("holds bytes that
  // are not UTF-8"); the card then has partial data.
  std::vector<std::string> problems;
};

// note_content()
//
// Returns what the note whose first bytes are `bytes` gives its card; `cut` says that the note
// goes on past them, and `file_stem` is its file name without ".md" (any bytes). The title is
// the front matter's `title`, else the first heading with text (then left out of the text),
// else `file_stem`; each trimmed, and cut to NOTE_TITLE_BYTES. The image is the front matter's
// `image`, `cover` or `banner`, else the note's first (see markdown_text()). Problems: bytes that
// are not UTF-8 (each ill-formed sequence shown as U+FFFD), NUL bytes (the note is then taken
// for a binary file and shows no text), front matter that cannot be used (see
// read_front_matter()), and a cut note whose part read holds no more text than a preview shows.
// A character cut in two at the end of a cut note is not a problem; it is left out.
[[nodiscard]] NoteContent note_content(std::string_view bytes, bool cut,
                                       std::string_view file_stem);

// valid_utf8()
//
// Returns `bytes` with each maximal ill-formed UTF-8 subsequence replaced by U+FFFD.
[[nodiscard]] std::string valid_utf8(std::string_view bytes);

}  // namespace app
