// A package root of its own for a test that runs the checks against files it writes.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "scratch_folder.hpp"

namespace test_support {

// A ScratchFolder holding an empty ui/ folder. Anyone may enter both, so that a test can run the
// checks there as another user.
class ScratchPackage : public ScratchFolder {
 protected:
  ScratchPackage() {
    std::filesystem::create_directories(root() / "ui");
    for (const auto& dir : {root(), root() / "ui"}) {
      using std::filesystem::perms;
      std::filesystem::permissions(dir, perms::owner_all | perms::group_read | perms::group_exec |
                                            perms::others_read | perms::others_exec);
    }
  }

  [[nodiscard]] std::filesystem::path layout_path() const {
    return root() / "ui" / "dashboard.slint";
  }
  // Replaces the layout file with `content`, byte for byte.
  void write_layout(const std::string& content) const {
    std::ofstream{layout_path(), std::ios::binary} << content;
  }
};

}  // namespace test_support
