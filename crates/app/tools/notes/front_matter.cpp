#include "front_matter.hpp"

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/mark.h>
#include <yaml-cpp/parser.h>

#include <array>
#include <map>
#include <sstream>
#include <stdexcept>

namespace app {
namespace {

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// The line of `text` that starts at `start`, without its line break, and where the next starts.
struct Line {
  std::string_view text;
  std::size_t next = 0;
};

[[nodiscard]] Line line_at(std::string_view text, std::size_t start) {
  const std::size_t end = text.find('\n', start);
  std::string_view line =
      text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
  if (line.ends_with('\r')) {
    line.remove_suffix(1);
  }
  return {line, end == std::string_view::npos ? text.size() : end + 1};
}

// Whether `line` is `marker` followed by nothing but spaces and tabs.
[[nodiscard]] bool is_marker(std::string_view line, std::string_view marker) {
  return line.starts_with(marker) &&
         line.find_first_not_of(" \t", marker.size()) == std::string_view::npos;
}

// Thrown by the field reader to stop the parser at nesting past the limit.
class TooDeep : public std::runtime_error {
 public:
  TooDeep() : std::runtime_error("too deep") {}
};

// Reads the top-level text fields of one YAML document from its parse events.
class FieldReader : public YAML::EventHandler {
 public:
  explicit FieldReader(FrontMatter& fields) : fields_(fields) {}

  // Whether the document's top level was something other than a mapping or nothing.
  [[nodiscard]] bool top_level_not_mapping() const { return top_level_not_mapping_; }

  void OnDocumentStart(const YAML::Mark& /*mark*/) override {}
  void OnDocumentEnd() override {}
  void OnNull(const YAML::Mark& /*mark*/, YAML::anchor_t /*anchor*/) override { node(nullptr); }
  void OnAlias(const YAML::Mark& /*mark*/, YAML::anchor_t anchor) override {
    // The anchor's text is kept already: a field that is an alias of it costs no more of the
    // bound, and may be taken however often it is aliased, since only the first is kept.
    const auto found = anchored_.find(anchor);
    node(found == anchored_.end() ? nullptr : &found->second, /*kept=*/true);
  }
  void OnScalar(const YAML::Mark& /*mark*/, const std::string& /*tag*/, YAML::anchor_t anchor,
                const std::string& value) override {
    if (anchor != YAML::NullAnchor && kept_bytes_ + value.size() <= MAX_FRONT_MATTER_SCALAR_BYTES) {
      kept_bytes_ += value.size();
      anchored_.emplace(anchor, value);
    }
    if (depth_ == 0) {
      top_level_not_mapping_ = true;
    }
    node(&value);
  }
  void OnSequenceStart(const YAML::Mark& /*mark*/, const std::string& /*tag*/,
                       YAML::anchor_t /*anchor*/, YAML::EmitterStyle::value /*style*/) override {
    if (depth_ == 0) {
      top_level_not_mapping_ = true;
    }
    open();
  }
  void OnSequenceEnd() override { --depth_; }
  void OnMapStart(const YAML::Mark& /*mark*/, const std::string& /*tag*/, YAML::anchor_t /*anchor*/,
                  YAML::EmitterStyle::value /*style*/) override {
    open();
  }
  void OnMapEnd() override { --depth_; }

 private:
  // A collection starts: inside the top-level mapping, it is a key or a value of no text.
  void open() {
    node(nullptr);
    if (++depth_ > MAX_FRONT_MATTER_DEPTH) {
      throw TooDeep();
    }
  }

  // A node starts, with `text` when it is a scalar; only the nodes of the top-level mapping
  // (depth 1) are keys and values of fields.
  void node(const std::string* text, bool kept = false) {
    if (depth_ != 1) {
      return;
    }
    if (expecting_key_) {
      key_ = text == nullptr ? std::string{} : *text;
    } else if (text != nullptr &&
               (kept || kept_bytes_ + text->size() <= MAX_FRONT_MATTER_SCALAR_BYTES)) {
      take(*text, kept ? 0 : text->size());
    }
    expecting_key_ = !expecting_key_;
  }

  // Takes `value` for the field of the current key, counting `cost` bytes against the bound.
  void take(const std::string& value, std::size_t cost) {
    constexpr std::array<std::string_view, 3> IMAGE_KEYS{"image", "cover", "banner"};
    if (key_ == "title" && !fields_.title) {
      kept_bytes_ += cost;
      fields_.title = value;
      return;
    }
    for (std::size_t rank = 0; rank < IMAGE_KEYS.size(); ++rank) {
      if (key_ == IMAGE_KEYS[rank] && rank < image_rank_) {
        kept_bytes_ += cost;
        fields_.image = value;
        image_rank_ = rank;
      }
    }
  }

  FrontMatter& fields_;
  std::map<YAML::anchor_t, std::string> anchored_;
  std::size_t kept_bytes_ = 0;
  std::size_t depth_ = 0;
  std::size_t image_rank_ = 3;  // The rank of the image key read so far; 3: none.
  std::string key_;
  bool expecting_key_ = true;
  bool top_level_not_mapping_ = false;
};

void read_fields(std::string_view yaml, FrontMatter& fields) {
  std::istringstream stream{std::string{yaml}};
  FieldReader reader{fields};
  try {
    YAML::Parser parser{stream};
    parser.HandleNextDocument(reader);
  } catch (const TooDeep&) {
    fields.problem = "nests more than " + std::to_string(MAX_FRONT_MATTER_DEPTH) + " levels deep";
    return;
  } catch (const YAML::Exception& error) {
    fields.problem = "is not valid YAML: " + error.msg;
    if (!error.mark.is_null()) {
      // The parser counts the lines of the front matter from 0; the note's first is "---".
      fields.problem += " (line " + std::to_string(error.mark.line + 2) + " of the note)";
    }
    return;
  }
  if (reader.top_level_not_mapping()) {
    fields.problem = "is not a list of fields (\"title: ...\")";
  }
}

}  // namespace

FrontMatter read_front_matter(std::string_view note, bool note_cut) {
  FrontMatter fields;
  fields.body = note;
  const std::size_t start = note.starts_with(BYTE_ORDER_MARK) ? BYTE_ORDER_MARK.size() : 0;
  const Line opening = line_at(note, start);
  if (!is_marker(opening.text, "---") || (opening.next == note.size() && !note.ends_with('\n'))) {
    return fields;
  }
  for (Line line = line_at(note, opening.next); line.text.data() != note.data() + note.size();
       line = line_at(note, line.next)) {
    if (is_marker(line.text, "---") || is_marker(line.text, "...")) {
      read_fields(note.substr(opening.next, line.text.data() - note.data() - opening.next), fields);
      fields.body = note.substr(line.next);
      return fields;
    }
    if (line.next == note.size()) {
      break;
    }
  }
  if (note_cut) {
    fields.problem = "does not end within the part of the note that is read";
    fields.body = {};
  }
  return fields;
}

}  // namespace app
