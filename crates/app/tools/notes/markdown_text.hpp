// The text a reader sees in a Markdown note, its first heading and its first image, read with a
// CommonMark parser (md4c) and its tables, task lists, strikethrough and wiki links.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace app {

// An image a note names, as written.
struct ImageReference {
  enum class Form {
    link,   // ![alt](path): a path relative to the note, or an address
    embed,  // ![[name.png]]: a path in the folder, or a file name found anywhere in it
  };
  Form form = Form::link;
  std::string target;  // The path or address; for an embed, without its "|size" or "#part".
};

// What markdown_text() takes from a note.
struct MarkdownRules {
  bool title_from_heading = true;  // The first heading with text is the title, not text.
  std::size_t max_text_bytes = 0;  // The text kept; the rest is only looked through.
  std::size_t max_title_bytes = 0;
};

// What a note shows.
struct MarkdownText {
  std::string title;      // The first heading's text, when the rules take it; else empty.
  std::string text;       // Blocks separated by line breaks, table cells by spaces.
  bool text_cut = false;  // More text followed what `text` holds.
  std::optional<ImageReference> image;
};

// markdown_text()
//
// Returns the plain text of `markdown` (valid UTF-8), as a reader of the rendered note sees it:
// emphasis, link targets, HTML tags and comments, code fences, table pipes, list bullets and
// task boxes are gone; entities are decoded; `[[Page]]` shows `Page` and `[[Page|shown]]` shows
// `shown`. Image alternative texts and embeds (`![[...]]`) are not text. With
// `rules.title_from_heading`, the first heading that has text is the title and is left out of
// the text. The image is the first `![alt](path)`, or the first embed of a file whose name ends
// in an image format's extension. Text and title are cut at their bounds on a character
// boundary. The parse stops early once the text is full and the title and image are found.
[[nodiscard]] MarkdownText markdown_text(std::string_view markdown, const MarkdownRules& rules);

// is_image_file_name()
//
// Returns whether `name` ends, in any case, in the extension of an image format a notes app
// shows: .png, .jpg, .jpeg, .gif, .webp, .svg, .bmp or .avif.
[[nodiscard]] bool is_image_file_name(std::string_view name);

}  // namespace app
