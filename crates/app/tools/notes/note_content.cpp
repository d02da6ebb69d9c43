/*
 * Turns the first bytes of a note into the title, text, image and problems of its card. The bytes
 * are first made valid UTF-8, then split into front matter and body, and the body is parsed as
 * Markdown. Front matter is read first because its title decides whether the body's first heading
 * is taken out of the text. Title and image each fall through a chain of sources, while problems
 * are collected along the way and do not stop the work.
 */
#include "note_content.hpp"

#include "app/dashboard_view_model.hpp"
#include "front_matter.hpp"
#include "text_file/utf8_validation.hpp"
#include "utf8_step.hpp"

namespace app {
namespace {

constexpr std::string_view WHITESPACE = " \t\r\n";

// Returns a view into `text`, so it lives no longer than `text` does. Text of whitespace only
// gives an empty view; without the early return, substr() would throw on npos.
[[nodiscard]] std::string_view trimmed(std::string_view text) {
  const std::size_t start = text.find_first_not_of(WHITESPACE);
  if (start == std::string_view::npos) {
    return {};
  }
  return text.substr(start, text.find_last_not_of(WHITESPACE) - start + 1);
}

// `bytes` without a character that the end of the read cut in two.
[[nodiscard]] std::string_view without_cut_character(std::string_view bytes) {
  constexpr std::size_t LONGEST_SEQUENCE = 4;
  // Three bytes back are enough, as a cut character lacks at least one of its four. For a tail of
  // E6 B8 the lead byte is found at 2 and needs 3, so both bytes go; a complete E6 B8 AF stays.
  for (std::size_t back = 1; back <= std::min(bytes.size(), LONGEST_SEQUENCE - 1); ++back) {
    const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
    if ((byte & 0xC0U) == 0x80U) {
      continue;  // A continuation byte: look further back for the lead byte.
    }
    const std::size_t length = byte >= 0xF0U ? 4 : byte >= 0xE0U ? 3 : byte >= 0xC0U ? 2 : 1;
    return length > back ? bytes.substr(0, bytes.size() - back) : bytes;
  }
  return bytes;
}

[[nodiscard]] std::string cut_title(std::string_view title) {
  std::string kept{trimmed(title)};
  if (kept.size() > NOTE_TITLE_BYTES) {
    std::size_t end = NOTE_TITLE_BYTES;
    // kept[end] is the first byte to be dropped; while it continues a character, that character
    // started earlier and must go whole. With three-byte characters only, 512 steps back to 510.
    while (end > 0 && (static_cast<unsigned char>(kept[end]) & 0xC0U) == 0x80U) {
      --end;
    }
    kept.resize(end);
  }
  return kept;
}

// The image the front matter names: "[[name.png]]" and "![[name.png]]" are embeds, anything
// else a path as written.
[[nodiscard]] NamedImage front_matter_image(std::string_view value) {
  value = trimmed(value);
  if (value.starts_with('!')) {
    value.remove_prefix(1);
  }
  if (value.starts_with("[[") && value.ends_with("]]")) {
    // The brackets at the two ends differ and cannot overlap, so the value has at least four
    // characters and the subtraction cannot wrap.
    std::string_view target = value.substr(2, value.size() - 4);
    target = target.substr(0, target.find_first_of("|#"));
    return {NamedImage::Source::front_matter,
            {ImageReference::Form::embed, std::string{trimmed(target)}}};
  }
  return {NamedImage::Source::front_matter, {ImageReference::Form::link, std::string{value}}};
}

}  // namespace

std::string valid_utf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    const utf8_text::Utf8Step step = utf8_text::utf8_step_at(bytes, at);
    if (step.code_point < 0) {
      // One mark stands for the whole ill-formed step. It takes three bytes, so the result can be
      // longer than the input.
      text += "\uFFFD";
    } else {
      text.append(bytes.substr(at, step.size));
    }
    at += step.size;
  }
  return text;
}

NoteContent note_content(std::string_view bytes, bool cut, std::string_view file_stem) {
  NoteContent content;
  if (cut) {
    // Must come before the UTF-8 check, which would report the half character as a problem.
    bytes = without_cut_character(bytes);
  }
  // Declared out here because `bytes` may point into it until the function ends.
  std::string repaired;
  // NUL is valid UTF-8, so the check below would let it through.
  if (bytes.find('\0') != std::string_view::npos) {
    content.problems.emplace_back("holds NUL bytes, so it is not a text file");
    bytes = {};
  } else if (text_file::first_invalid_utf8(bytes)) {
    content.problems.emplace_back("holds bytes that are not UTF-8, shown as \uFFFD");
    repaired = valid_utf8(bytes);
    bytes = repaired;
  }

  const FrontMatter front = read_front_matter(bytes, cut);
  if (!front.problem.empty()) {
    // The YAML parser quotes the byte it stopped at, which may be part of a character.
    content.problems.push_back("has front matter that " + valid_utf8(front.problem));
  }
  const std::string front_title = front.title ? cut_title(*front.title) : std::string{};
  MarkdownText body = markdown_text(front.body, {.title_from_heading = front_title.empty(),
                                                 .max_text_bytes = NOTE_TEXT_BYTES,
                                                 .max_title_bytes = NOTE_TITLE_BYTES});
  // Unusable front matter can itself leave little text, so it is not reported a second time here.
  if (cut && !body.text_cut && char_count(flatten_whitespace(body.text)) <= PREVIEW_MAX_CHARS &&
      front.problem.empty()) {
    content.problems.emplace_back("is read only in part, and that part holds little text");
  }

  content.title = front_title;
  if (content.title.empty()) {
    content.title = cut_title(body.title);
  }
  if (content.title.empty()) {
    // Repaired before the cut, because cut_title() finds character boundaries only in valid UTF-8.
    content.title = cut_title(valid_utf8(file_stem));
  }
  if (content.title.empty()) {
    content.title = valid_utf8(file_stem);  // A name of spaces is still the name.
  }
  content.text = std::move(body.text);
  content.text_cut = body.text_cut;
  // A blank value counts as no image, so the note's own can still be used.
  if (front.image && !trimmed(*front.image).empty()) {
    content.image = front_matter_image(*front.image);
  } else if (body.image) {
    content.image = NamedImage{NamedImage::Source::note, std::move(*body.image)};
  }
  return content;
}

}  // namespace app
