// The YAML front matter of a Markdown note: the block between a first line "---" and the next
// line "---" or "...".
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace app {

// The most bytes of scalar text the front matter reader keeps for fields and anchors together:
// far more than a title and an image path, far less than a note.
inline constexpr std::size_t MAX_FRONT_MATTER_SCALAR_BYTES = std::size_t{64} * 1024;
// How deep sequences and mappings may nest in front matter; a note's fields nest two or three
// deep, and each level costs the parser stack.
inline constexpr std::size_t MAX_FRONT_MATTER_DEPTH = 64;

// What a note's front matter gives its card.
struct FrontMatter {
  std::string_view body;             // The note after the front matter (all of it when none).
  std::optional<std::string> title;  // The top-level `title`, when it is text.
  std::optional<std::string> image;  // The top-level `image`, else `cover`, else `banner`.
  // Why front matter that is there could not be used, in words that follow "its front matter"
  // ("is not valid YAML: ..."); empty when it was read or there is none.
  std::string problem;
};

// read_front_matter()
//
// Returns the front matter of `note` (valid UTF-8) and the body after it. Front matter starts on
// the first line, "---" (after an optional byte-order mark), and ends at the next line "---" or
// "...", trailing spaces allowed. When `note_cut` (the note was read only in part) and no end is
// found, the problem says so and the body is empty; a whole note without an end has no front
// matter. Fields are read from YAML parse events alone, so aliases are never expanded: an alias
// of a scalar anchor gives its text, and no more than MAX_FRONT_MATTER_SCALAR_BYTES of scalar
// text is kept. Nesting past MAX_FRONT_MATTER_DEPTH, YAML that does not parse and a top level
// that is not a mapping are problems; the fields read before a problem are kept.
[[nodiscard]] FrontMatter read_front_matter(std::string_view note, bool note_cut);

}  // namespace app
