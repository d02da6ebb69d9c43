#include "strict_json.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "card_rows.hpp"

namespace app {
namespace {

using Json = nlohmann::json;

// nlohmann's errors start with a "[json.exception.parse_error.101] " tag that tells a user
// nothing.
[[nodiscard]] std::string without_exception_tag(std::string_view message) {
  const std::size_t tag_end = message.find("] ");
  return std::string(tag_end == message.npos ? message : message.substr(tag_end + 2));
}

// `text` as a JSON string spells it, without the quotes.
[[nodiscard]] std::string json_escaped(std::string_view text) {
  const std::string quoted = json_quoted(text);
  return quoted.substr(1, quoted.size() - 2);
}

// The parser's lexer takes a NUL byte for the end of the text, and would accept whatever follows
// it: a NUL byte is refused before the parser sees it, wherever it is.
void refuse_nul_byte(std::string_view text) {
  const std::size_t at = text.find('\0');
  if (at == text.npos) {
    return;
  }
  const std::string_view before = text.substr(0, at);
  const std::size_t line =
      1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  const std::size_t line_start = before.rfind('\n') == before.npos ? 0 : before.rfind('\n') + 1;
  throw CardsFileError("not valid JSON: a NUL byte at line " + std::to_string(line) + ", column " +
                       std::to_string(at - line_start + 1) + "; a cards file is text only");
}

// Builds the document from the parser's events, as the library's own builder does, and refuses
// what that builder lets through. Each object's members are the set its keys are checked
// against, so a duplicate costs one lookup and the whole text is read in linear time.
class StrictBuilder {
 public:
  // Builds the document into `root`.
  explicit StrictBuilder(Json& root) : root_(&root) {}

  bool null() { return add(nullptr); }
  bool boolean(bool value) { return add(value); }
  bool number_integer(Json::number_integer_t value) { return add(value); }
  bool number_unsigned(Json::number_unsigned_t value) { return add(value); }
  bool number_float(Json::number_float_t value, const Json::string_t& /*text*/) {
    return add(value);
  }
  bool string(Json::string_t& value) { return add(std::move(value)); }
  // JSON text has no binary values; only the library's binary formats make them.
  bool binary(Json::binary_t& value) { return add(std::move(value)); }

  bool start_object(std::size_t /*size*/) { return open(Json::value_t::object); }
  bool start_array(std::size_t /*size*/) { return open(Json::value_t::array); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(Json::string_t& name) {
    Level& object = open_.back();
    const auto [member, added] =
        object.value->get_ref<Json::object_t&>().try_emplace(std::move(name));
    if (!added) {
      throw CardsFileError(path_of_innermost() + ": the field " + json_quoted(member->first) +
                           " appears twice; keep one");
    }
    object.key = &member->first;
    next_member_ = &member->second;
    return true;
  }

  [[noreturn]] bool parse_error(std::size_t /*position*/, const std::string& /*last_token*/,
                                const Json::exception& error) {
    // A number too large for a double, such as 1e400, is valid JSON that cannot be read.
    if (dynamic_cast<const Json::out_of_range*>(&error) != nullptr) {
      throw CardsFileError("a number is too large to read: " + without_exception_tag(error.what()));
    }
    throw CardsFileError("not valid JSON: " + without_exception_tag(error.what()));
  }

 private:
  struct Level {
    Json* value;                       // The open array or object.
    const std::string* key = nullptr;  // In an object, the key of the member being read.
  };

  // The place of the value that starts now: the document, the next element of the innermost
  // array, or the member of the innermost object whose key was just read. Elements and members
  // never move while they are open: an array grows only once its last element is closed, and an
  // object's members are nodes of a map.
  [[nodiscard]] Json* place_of_next_value() {
    if (open_.empty()) {
      return root_;
    }
    Json& innermost = *open_.back().value;
    if (innermost.is_array()) {
      return &innermost.get_ref<Json::array_t&>().emplace_back();
    }
    return next_member_;
  }

  template <typename Value>
  bool add(Value&& value) {
    *place_of_next_value() = Json(std::forward<Value>(value));
    return true;
  }

  bool open(Json::value_t type) {
    if (open_.size() == MAX_JSON_DEPTH) {
      throw CardsFileError("arrays and objects nest more than " + std::to_string(MAX_JSON_DEPTH) +
                           " deep; a cards file nests them 5 deep");
    }
    Json* value = place_of_next_value();
    *value = Json(type);
    open_.push_back(Level{.value = value});
    return true;
  }

  bool close() {
    open_.pop_back();
    return true;
  }

  // The path of the innermost open object, as the other errors spell it: cards[2].notes[0].
  // Its keys may be any the document has, so they are escaped as JSON escapes them.
  [[nodiscard]] std::string path_of_innermost() const {
    std::string path;
    for (std::size_t i = 0; i + 1 < open_.size(); ++i) {
      const Level& level = open_[i];
      if (level.value->is_object()) {
        path += (path.empty() ? "" : ".") + json_escaped(*level.key);
      } else {
        path += "[" + std::to_string(level.value->size() - 1) + "]";
      }
    }
    return path.empty() ? "the top level" : path;
  }

  Json* root_;
  std::vector<Level> open_;
  Json* next_member_ = nullptr;
};

}  // namespace

Json parse_strict_json(std::string_view text) {
  refuse_nul_byte(text);
  Json document;
  StrictBuilder builder(document);
  static_cast<void>(Json::sax_parse(text, &builder));
  return document;
}

std::string json_quoted(std::string_view text) { return Json(std::string(text)).dump(); }

}  // namespace app
