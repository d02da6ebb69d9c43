// Front matter that a YAML reader which expands aliases would take without bound.
#pragma once

#include <string>

namespace test_support {

// billion_laughs()
//
// Returns the front matter of a note, between its "---" lines and with no line break after the
// last, whose anchors a0 to a9 are each ten aliases of the one before: expanded, a9 would be a
// billion "lol"s. `fields` follows the anchors, one "key: value" a line ("title: *a0\n").
[[nodiscard]] inline std::string billion_laughs(const std::string& fields) {
  std::string yaml = "---\na0: &a0 lol\n";
  for (int level = 1; level <= 9; ++level) {
    yaml += "a" + std::to_string(level) + ": &a" + std::to_string(level) + " [";
    for (int i = 0; i < 10; ++i) {
      yaml += (i == 0 ? "*a" : ", *a") + std::to_string(level - 1);
    }
    yaml += "]\n";
  }
  return yaml + fields + "---";
}

}  // namespace test_support
