// Reading JSON text as a cards file needs it: refusing what the JSON library would otherwise
// resolve silently or pay for without bound.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace app {

// How deep arrays and objects may nest. A cards file nests them five deep; each level costs
// memory while the document is read, so a file of nothing but brackets must stop early.
inline constexpr std::size_t MAX_JSON_DEPTH = 64;

// parse_strict_json()
//
// Returns the JSON document `text`. Throws CardsFileError, with a one-line message, when the text
// is not valid JSON or has bytes after it (a NUL byte included), when an object holds a key twice
// (naming the key and the path of the object, as `cards[2].notes[0]`), when arrays and objects
// nest more than MAX_JSON_DEPTH deep, or when a number is too large for a double. Takes time
// linear in the size of the text.
[[nodiscard]] nlohmann::json parse_strict_json(std::string_view text);

// json_quoted()
//
// Returns `text` in double quotes, with JSON's escapes for quotes, backslashes and control
// characters: one line, whatever it holds.
[[nodiscard]] std::string json_quoted(std::string_view text);

}  // namespace app
