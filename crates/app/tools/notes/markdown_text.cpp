#include "markdown_text.hpp"

#include <md4c.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <utility>

namespace app {
namespace {

// The named entities notes use; any other is left as written.
constexpr std::array<std::pair<std::string_view, std::string_view>, 28> NAMED_ENTITIES{{
    {"&amp;", "&"},       {"&lt;", "<"},    {"&gt;", ">"},     {"&quot;", "\""}, {"&apos;", "'"},
    {"&nbsp;", "\u00A0"}, {"&copy;", "©"},  {"&reg;", "®"},    {"&trade;", "™"}, {"&hellip;", "…"},
    {"&mdash;", "—"},     {"&ndash;", "–"}, {"&lsquo;", "‘"},  {"&rsquo;", "’"}, {"&ldquo;", "“"},
    {"&rdquo;", "”"},     {"&laquo;", "«"}, {"&raquo;", "»"},  {"&deg;", "°"},   {"&middot;", "·"},
    {"&bull;", "•"},      {"&times;", "×"}, {"&divide;", "÷"}, {"&euro;", "€"},  {"&pound;", "£"},
    {"&yen;", "¥"},       {"&sect;", "§"},  {"&para;", "¶"},
}};

constexpr std::string_view REPLACEMENT_CHARACTER = "\uFFFD";

void append_utf8(std::string& out, std::uint32_t code_point) {
  if (code_point == 0 || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) {
    out += REPLACEMENT_CHARACTER;
  } else if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code_point >> 18));
    out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

// The text an entity as md4c hands it ("&amp;", "&#233;", "&#x1F600;") stands for.
[[nodiscard]] std::string decoded_entity(std::string_view entity) {
  std::string out;
  if (entity.size() > 3 && entity[1] == '#') {
    const bool hex = entity[2] == 'x' || entity[2] == 'X';
    std::uint32_t code_point = 0;
    for (const char digit : entity.substr(hex ? 3 : 2, entity.size() - (hex ? 4 : 3))) {
      const int value = std::isdigit(static_cast<unsigned char>(digit)) != 0
                            ? digit - '0'
                            : (std::tolower(static_cast<unsigned char>(digit)) - 'a' + 10);
      code_point = std::min<std::uint32_t>(code_point * (hex ? 16 : 10) + value, 0x110000);
    }
    append_utf8(out, code_point);
    return out;
  }
  const auto* known = std::find_if(NAMED_ENTITIES.begin(), NAMED_ENTITIES.end(),
                                   [&](const auto& named) { return named.first == entity; });
  return std::string{known == NAMED_ENTITIES.end() ? entity : known->second};
}

// The longest prefix of `text` of at most `bytes` bytes that ends on a character boundary.
[[nodiscard]] std::string_view whole_characters(std::string_view text, std::size_t bytes) {
  if (text.size() <= bytes) {
    return text;
  }
  while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0U) == 0x80U) {
    --bytes;
  }
  return text.substr(0, bytes);
}

[[nodiscard]] std::string_view attribute_text(const MD_ATTRIBUTE& attribute) {
  return {attribute.text, attribute.size};
}

// Follows md4c's callbacks through one note.
class TextCollector {
 public:
  explicit TextCollector(const MarkdownRules& rules) : rules_(rules) {}

  int enter_block(MD_BLOCKTYPE type) {
    if (type == MD_BLOCK_H && rules_.title_from_heading && !title_taken_) {
      in_title_ = true;
    }
    if (type == MD_BLOCK_HTML) {
      in_html_block_ = true;
    }
    separate(type == MD_BLOCK_TD || type == MD_BLOCK_TH ? " " : "\n");
    embed_from_ = destination().size();
    return 0;
  }

  int leave_block(MD_BLOCKTYPE type) {
    if (type == MD_BLOCK_H && in_title_) {
      in_title_ = false;
      title_taken_ = result_.title.find_first_not_of(" \t") != std::string::npos;
      if (!title_taken_) {
        result_.title.clear();
      }
    }
    if (type == MD_BLOCK_HTML) {
      in_html_block_ = false;
      in_html_tag_ = false;
    }
    separate(type == MD_BLOCK_TD || type == MD_BLOCK_TH ? " " : "\n");
    return done() ? 1 : 0;
  }

  int enter_span(MD_SPANTYPE type, const void* detail) {
    if (type == MD_SPAN_IMG) {
      const auto* image = static_cast<const MD_SPAN_IMG_DETAIL*>(detail);
      take_image(ImageReference::Form::link, attribute_text(image->src));
      ++hidden_depth_;
    }
    return done() ? 1 : 0;
  }

  int leave_span(MD_SPANTYPE type) {
    if (hidden_depth_ > 0 && type == MD_SPAN_IMG) {
      --hidden_depth_;
    }
    return 0;
  }

  int text(MD_TEXTTYPE type, std::string_view text) {
    if (hidden_depth_ > 0) {
      return 0;
    }
    switch (type) {
      case MD_TEXT_NULLCHAR:
        append(REPLACEMENT_CHARACTER);
        break;
      case MD_TEXT_BR:
        append("\n");
        break;
      case MD_TEXT_SOFTBR:
        append(" ");
        break;
      case MD_TEXT_ENTITY:
        append(decoded_entity(text));
        break;
      case MD_TEXT_HTML:
        // An inline tag is a piece of its own; a block of HTML comes line by line.
        if (in_html_block_) {
          append_outside_tags(text);
        }
        break;
      case MD_TEXT_NORMAL:
        append(text);
        take_embeds();
        break;
      default:
        append(text);
        embed_from_ = destination().size();
        break;
    }
    return 0;
  }

  [[nodiscard]] MarkdownText take() && {
    if (!title_taken_) {
      result_.title.clear();
    }
    return std::move(result_);
  }

 private:
  [[nodiscard]] bool done() const {
    return result_.text_cut && result_.image.has_value() &&
           (title_taken_ || !rules_.title_from_heading);
  }

  [[nodiscard]] std::string& destination() { return in_title_ ? result_.title : result_.text; }

  // Takes each embed "![[target]]" or "![[target|size]]" out of the text just appended: the
  // parser has no such syntax, and hands it on as text, in pieces.
  void take_embeds() {
    std::string& text = destination();
    for (;;) {
      const std::size_t start = text.find("![[", embed_from_);
      if (start == std::string::npos) {
        // Keep "!" or "![" at the end: the rest may come in the next piece.
        embed_from_ = text.size() - std::min<std::size_t>(text.size(), 2);
        return;
      }
      const std::size_t end = text.find("]]", start + 3);
      if (end == std::string::npos) {
        embed_from_ = start;
        return;
      }
      std::string_view target = std::string_view{text}.substr(start + 3, end - start - 3);
      target = target.substr(0, target.find_first_of("|#"));
      if (target.find('\n') == std::string_view::npos && is_image_file_name(target)) {
        take_image(ImageReference::Form::embed, target);
      }
      text.erase(start, end + 2 - start);
      embed_from_ = start;
    }
  }

  void take_image(ImageReference::Form form, std::string_view target) {
    if (!result_.image) {
      result_.image = ImageReference{.form = form, .target = std::string{target}};
    }
  }

  // Puts `separator` before the next text of the body, unless the body is empty so far.
  void separate(std::string_view separator) {
    if (!result_.text.empty() && pending_separator_ != "\n") {
      pending_separator_ = separator;
    }
  }

  void append(std::string_view text) {
    if (text.empty()) {
      return;
    }
    if (in_title_) {
      const std::size_t room =
          rules_.max_title_bytes - std::min(rules_.max_title_bytes, result_.title.size());
      result_.title += whole_characters(text, room);
      return;
    }
    if (result_.text_cut) {
      return;
    }
    std::string piece{pending_separator_};
    pending_separator_ = {};
    piece += text;
    const std::size_t room =
        rules_.max_text_bytes - std::min(rules_.max_text_bytes, result_.text.size());
    const std::string_view kept = whole_characters(piece, room);
    result_.text += kept;
    result_.text_cut = kept.size() < piece.size();
  }

  // Appends the text of a line of an HTML block that stands outside its tags and comments.
  void append_outside_tags(std::string_view html) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < html.size(); ++i) {
      if (!in_html_tag_ && html[i] == '<') {
        append(html.substr(start, i - start));
        in_html_tag_ = true;
      } else if (in_html_tag_ && html[i] == '>') {
        in_html_tag_ = false;
        start = i + 1;
      }
    }
    if (!in_html_tag_) {
      append(html.substr(start));
    }
  }

  const MarkdownRules& rules_;
  MarkdownText result_;
  std::string_view pending_separator_;
  bool in_title_ = false;
  bool title_taken_ = false;
  bool in_html_block_ = false;
  bool in_html_tag_ = false;
  std::size_t embed_from_ = 0;  // Where an embed may start in the destination's text.
  int hidden_depth_ = 0;        // Inside an image's alternative text.
};

TextCollector& collector(void* userdata) { return *static_cast<TextCollector*>(userdata); }

}  // namespace

MarkdownText markdown_text(std::string_view markdown, const MarkdownRules& rules) {
  TextCollector text{rules};
  MD_PARSER parser{};
  parser.abi_version = 0;
  // ATX headings need their space, as CommonMark says: "#project" on a line of its own is a
  // tag in a notes app, not a heading.
  parser.flags = MD_FLAG_TABLES | MD_FLAG_STRIKETHROUGH | MD_FLAG_TASKLISTS | MD_FLAG_WIKILINKS;
  parser.enter_block = [](MD_BLOCKTYPE type, void* /*detail*/, void* userdata) {
    return collector(userdata).enter_block(type);
  };
  parser.leave_block = [](MD_BLOCKTYPE type, void* /*detail*/, void* userdata) {
    return collector(userdata).leave_block(type);
  };
  parser.enter_span = [](MD_SPANTYPE type, void* detail, void* userdata) {
    return collector(userdata).enter_span(type, detail);
  };
  parser.leave_span = [](MD_SPANTYPE type, void* /*detail*/, void* userdata) {
    return collector(userdata).leave_span(type);
  };
  parser.text = [](MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size, void* userdata) {
    return collector(userdata).text(type, std::string_view{text, size});
  };
  // A return value other than 0 is the collector stopping early, or md4c out of memory: either
  // way what was collected stands.
  // md4c 0.4.8 reads the byte after its input when a link's destination runs to the end
  // ("[b](http" as the note's last bytes), and reads on without bound when that byte is ")". A
  // copy ends in a std::string's NUL byte, which stops it.
  const std::string terminated{markdown};
  static_cast<void>(
      md_parse(terminated.data(), static_cast<MD_SIZE>(terminated.size()), &parser, &text));
  return std::move(text).take();
}

bool is_image_file_name(std::string_view name) {
  constexpr std::array<std::string_view, 8> EXTENSIONS{".png",  ".jpg", ".jpeg", ".gif",
                                                       ".webp", ".svg", ".bmp",  ".avif"};
  return std::any_of(EXTENSIONS.begin(), EXTENSIONS.end(), [&](std::string_view extension) {
    return name.size() > extension.size() &&
           std::equal(
               extension.begin(), extension.end(), name.end() - extension.size(),
               [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
  });
}

}  // namespace app
