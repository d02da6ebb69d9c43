// A package root of its own for a test that runs the checks against files it writes.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

namespace test_support {

// A new directory holding an empty ui/ folder, under the system's temporary directory and named
// after the running test, removed with everything in it when the test ends. Anyone may enter
// both, so that a test can run the checks there as another user.
class ScratchPackage : public testing::Test {
 protected:
  ScratchPackage() {
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string{test->test_suite_name()} + "." + test->name();
    // Parameterised tests have slashes in their names.
    std::replace(name.begin(), name.end(), '/', '_');
    root_ = std::filesystem::temp_directory_path() /
            ("dashboard_" + std::to_string(getpid()) + "_" + name);
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "ui");
    for (const auto& dir : {root_, root_ / "ui"}) {
      using std::filesystem::perms;
      std::filesystem::permissions(dir, perms::owner_all | perms::group_read | perms::group_exec |
                                            perms::others_read | perms::others_exec);
    }
  }
  ScratchPackage(const ScratchPackage&) = delete;
  ScratchPackage& operator=(const ScratchPackage&) = delete;
  ~ScratchPackage() override {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  [[nodiscard]] const std::filesystem::path& root() const { return root_; }
  [[nodiscard]] std::filesystem::path layout_path() const {
    return root_ / "ui" / "dashboard.slint";
  }
  // Replaces the layout file with `content`, byte for byte.
  void write_layout(const std::string& content) const {
    std::ofstream{layout_path(), std::ios::binary} << content;
  }

 private:
  std::filesystem::path root_;
};

}  // namespace test_support
