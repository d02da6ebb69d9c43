// Which file a note's image names.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "note_content.hpp"
#include "notes_folder.hpp"

namespace app {

// Where a note's image is, or why it cannot be shown.
struct ImageLocation {
  // Relative to the folder, or absolute as the note wrote it; valid UTF-8.
  std::optional<std::string> path;
  std::string problem;  // Empty exactly when `path` is set; words that follow the image's name.
};

// locate_image()
//
// Returns the file that `image`, named by the note at `note_path` (relative to the folder), is:
// - a web or other address ("https:", "data:", "//host") is never fetched: a problem;
// - a link's path is percent-decoded and taken relative to the note, else relative to the
//   folder; a front matter path likewise, but as written;
// - an embed is its path relative to the folder, else to the note, else the file of its name
//   anywhere in the folder (from `images`) with the shortest path, the first in byte order among
//   equals.
// `exists(path)` tells whether a path relative to the folder names a file. A path that is found
// nowhere stays the first tried, for the image check to name the problem; a path that is not
// UTF-8 or holds a NUL byte is a problem.
[[nodiscard]] ImageLocation locate_image(const NamedImage& image, std::string_view note_path,
                                         const ImagesByName& images,
                                         const std::function<bool(const std::string&)>& exists);

}  // namespace app
