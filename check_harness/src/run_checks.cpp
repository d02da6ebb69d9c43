#include <gtest/gtest-spi.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "check_harness/harness.hpp"
#include "command_line.hpp"

namespace check_harness {
namespace {

std::string_view kind_name(TestKind kind) {
  switch (kind) {
    case TestKind::Unit:
      return "unit";
    case TestKind::Integration:
      return "integration";
  }
  return "unknown";
}

// Runs a check that must fail: its failures are caught here, and only a check that records none
// fails.
void run_expecting_failure(const TestDescriptor& check) {
  testing::TestPartResultArray results;
  {
    const testing::ScopedFakeTestPartResultReporter intercept(
        testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    check.run();
  }
  for (int i = 0; i < results.size(); ++i) {
    if (results.GetTestPartResult(i).failed()) {
      return;
    }
  }
  ADD_FAILURE() << "the check passed, but it is expected to fail";
}

class DescribedCheck : public testing::Test {
 public:
  explicit DescribedCheck(const TestDescriptor& check) : check_(check) {}

  void TestBody() override {
    RecordProperty("kind", std::string{kind_name(check_.kind)});
    RecordProperty("name_span", std::to_string(check_.start_line) + ":" +
                                    std::to_string(check_.start_col) + "-" +
                                    std::to_string(check_.end_line) + ":" +
                                    std::to_string(check_.end_col));
    if (check_.skipped) {
      GTEST_SKIP() << check_.skip_reason.value_or("");
    }
    if (check_.expects_failure) {
      run_expecting_failure(check_);
    } else {
      check_.run();
    }
  }

 private:
  const TestDescriptor& check_;
};

// The GoogleTest suite a check is registered in: its source unit's file stem.
std::string suite_of(const TestDescriptor& check) {
  return std::filesystem::path{check.source_unit}.stem().string();
}

void register_check(const TestDescriptor& check) {
  const std::string suite = suite_of(check);
  const std::string file{check.source_unit};
  testing::RegisterTest(suite.c_str(), std::string{check.name}.c_str(), nullptr, nullptr,
                        file.c_str(), static_cast<int>(check.start_line),
                        [&check]() -> testing::Test* { return new DescribedCheck(check); });
}

// Holds what the process writes to standard output while it lives, so that GoogleTest's help
// text can be shown or dropped once the whole command line is known.
class StdoutCapture {
 public:
  StdoutCapture() : file_(std::tmpfile()) {
    std::fflush(stdout);
    if (file_ != nullptr) {
      saved_ = dup(STDOUT_FILENO);
      if (saved_ < 0 || dup2(fileno(file_), STDOUT_FILENO) < 0) {
        restore();
      }
    }
  }
  StdoutCapture(const StdoutCapture&) = delete;
  StdoutCapture& operator=(const StdoutCapture&) = delete;
  ~StdoutCapture() { restore(); }

  // Restores standard output and returns what was written since the capture began.
  std::string release() {
    std::fflush(stdout);
    std::string captured;
    if (saved_ >= 0) {
      std::rewind(file_);
      char buffer[4096];
      std::size_t count = 0;
      while ((count = std::fread(buffer, 1, sizeof buffer, file_)) > 0) {
        captured.append(buffer, count);
      }
    }
    restore();
    return captured;
  }

 private:
  void restore() {
    std::fflush(stdout);
    if (saved_ >= 0) {
      dup2(saved_, STDOUT_FILENO);
      close(saved_);
      saved_ = -1;
    }
    if (file_ != nullptr) {
      std::fclose(file_);
      file_ = nullptr;
    }
  }

  std::FILE* file_;
  int saved_ = -1;
};

// 'a', 'a' or 'b', 'a', 'b' or 'c', ...
std::string quoted_words(const std::vector<std::string>& words) {
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) {
      text += i + 1 == words.size() ? " or " : ", ";
    }
    text.append("'").append(detail::shown_argument(words[i])).append("'");
  }
  return text;
}

constexpr std::string_view WORDS_HELP =
    "Selecting checks by name:\n"
    "  WORD...\n"
    "      Run only the checks whose name contains at least one WORD.\n";

}  // namespace

int run_checks(std::span<const TestDescriptor> checks, int argc, char** argv) {
  const std::string program =
      argc > 0 ? std::filesystem::path{argv[0]}.filename().string() : std::string{"checks"};
  StdoutCapture gtest_output;
  testing::InitGoogleTest(&argc, argv);
  const std::string gtest_text = gtest_output.release();

  const detail::Selection selection =
      argc > 0 ? detail::parse_selection({argv + 1, argv + argc}) : detail::Selection{};
  if (selection.unknown_option) {
    // GoogleTest leaves its own flags on the command line when their value is not valid.
    const bool gtest_flag = selection.unknown_option->find("gtest_") < 3;
    std::cerr << program
              << (gtest_flag ? ": unknown flag or invalid value '" : ": unknown option '")
              << detail::shown_argument(*selection.unknown_option) << "'; run '" << program
              << " --help' to see the options\n";
    return 2;
  }
  if (selection.help) {
    std::cout << gtest_text << WORDS_HELP;
    return 0;
  }
  // GoogleTest shows its help unasked only when it rejects a flag, and the only rejected flags
  // that leave no trace on the command line are those read from a flag file.
  if (!gtest_text.empty()) {
    std::cerr << program << ": the --gtest_flagfile file holds an unknown option; run '" << program
              << " --help' to see the options\n";
    return 2;
  }

  bool any_selected = false;
  for (const TestDescriptor& check : checks) {
    if (detail::is_selected(selection, check.name)) {
      register_check(check);
      any_selected = true;
    }
  }
  if (!any_selected) {
    std::cerr << program << ": no check name contains " << quoted_words(selection.words)
              << "; run '" << program << " --gtest_list_tests' to see the checks\n";
    return 1;
  }

  const int status = RUN_ALL_TESTS();
  if (status == 0 && !GTEST_FLAG_GET(list_tests) &&
      testing::UnitTest::GetInstance()->test_to_run_count() == 0) {
    std::cerr << program << ": the filter matches no check (it matches '"
              << suite_of(checks.front()) << ".CHECK' names: try '*.PATTERN'); run '" << program
              << " --gtest_list_tests' to see the checks\n";
    return 1;
  }
  return status;
}

}  // namespace check_harness
