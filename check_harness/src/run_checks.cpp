#include <fcntl.h>
#include <gtest/gtest-spi.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "check_harness/harness.hpp"
#include "command_line.hpp"
#include "googletest_settings.hpp"
#include "requested_report.hpp"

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

constexpr std::string_view WORDS_HELP =
    "Selecting checks by name:\n"
    "  WORD...\n"
    "      Run only the checks whose name contains at least one WORD.\n";

// GoogleTest reads the working directory when the first check is registered, for death tests
// alone, and aborts when it cannot: the directory was deleted, or its path is longer than
// PATH_MAX. Those checks have no death tests, so there they are registered from "/" and the
// process then returns to its working directory. Returns false if it could not return.
bool register_from_readable_directory(const std::vector<const TestDescriptor*>& checks) {
  std::array<char, PATH_MAX + 1> probe{};
  int working_directory = -1;
  if (getcwd(probe.data(), probe.size()) == nullptr) {
    working_directory = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (working_directory < 0 || chdir("/") != 0) {
      return false;
    }
  }
  for (const TestDescriptor* check : checks) {
    register_check(*check);
  }
  if (working_directory < 0) {
    return true;
  }
  const bool returned = fchdir(working_directory) == 0;
  close(working_directory);
  return returned;
}

// Whether `arg` is a GoogleTest flag in the only form GoogleTest parses.
bool is_googletest_flag(std::string_view arg) { return arg.starts_with("--gtest_"); }

// The one line that refuses the command line's first GoogleTest flag that is unknown or has an
// invalid value, or nothing.
std::optional<std::string> refused_flag(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (!is_googletest_flag(arg)) {
      continue;
    }
    const detail::FlagCheck check = detail::check_googletest_flag(arg);
    if (check.verdict == detail::FlagVerdict::Unknown) {
      return "unknown GoogleTest flag '" + detail::shown_argument(arg) + "'";
    }
    if (check.verdict == detail::FlagVerdict::Invalid) {
      return "invalid value '" + detail::shown_argument(arg) + "': it takes " + check.expected;
    }
  }
  return std::nullopt;
}

constexpr std::string_view OUTPUT_FLAG = "--gtest_output=";
constexpr std::string_view STREAM_FLAG = "--gtest_stream_result_to=";

// The value of the last `flag` ("--gtest_NAME=") in `args`, or `otherwise`.
std::string last_value(const std::vector<std::string>& args, std::string_view flag,
                       std::string otherwise) {
  for (const std::string& arg : args) {
    if (arg.starts_with(flag)) {
      otherwise = arg.substr(flag.size());
    }
  }
  return otherwise;
}

// Removes the output flags from `args` and returns the report they ask for: the last of them, or
// else what GoogleTest read from its environment (GTEST_OUTPUT, XML_OUTPUT_FILE), or nothing.
std::string requested_output(std::vector<std::string>& args) {
  std::string output = last_value(args, OUTPUT_FLAG, GTEST_FLAG_GET(output));
  std::erase_if(args, [](const std::string& arg) { return arg.starts_with(OUTPUT_FLAG); });
  return output;
}

// The command line with its flag files expanded, once the environment GoogleTest has read and
// every flag are valid; otherwise the line that refuses the first invalid one.
detail::ExpandedCommandLine checked_command_line(std::span<const char* const> args) {
  if (auto problem = detail::invalid_googletest_environment(environ)) {
    return {{}, std::move(*problem)};
  }
  detail::ExpandedCommandLine expanded =
      detail::expanded_command_line(args, std::getenv("GTEST_FLAGFILE"));
  if (expanded.error.empty()) {
    if (auto problem = refused_flag(expanded.args)) {
      expanded.error = std::move(*problem);
    }
  }
  return expanded;
}

// Why the results cannot be streamed where `args` or the environment ask, if they ask. GoogleTest
// connects while it initialises, and aborts at its first report when that failed.
std::optional<std::string> unreachable_stream(const std::vector<std::string>& args) {
  const std::string target = last_value(args, STREAM_FLAG, GTEST_FLAG_GET(stream_result_to));
  return target.empty() ? std::nullopt : detail::stream_target_problem(target);
}

}  // namespace

int run_checks(std::span<const TestDescriptor> checks, int argc, char** argv,
               std::string_view version) {
  const std::string program_file =
      argc > 0 ? std::filesystem::path{argv[0]}.filename().string() : std::string{"checks"};
  const std::string program = detail::shown_argument(program_file);
  const auto refuse = [&program](int status, const std::string& message) {
    std::cerr << program << ": " << message << "\n";
    return status;
  };
  const std::string see_the_options = "; run '" + program + " --help' to see the options";
  const std::string see_the_checks = "; run '" + program + " --gtest_list_tests' to see the checks";

  detail::ExpandedCommandLine checked =
      checked_command_line({argv + std::min(argc, 1), argv + argc});
  if (!checked.error.empty()) {
    return refuse(2, checked.error + see_the_options);
  }
  if (const auto problem = unreachable_stream(checked.args)) {
    return refuse(2, *problem);
  }
  std::vector<std::string> gtest_args = std::move(checked.args);
  detail::RequestedReport report;
  const std::string output = requested_output(gtest_args);
  if (!output.empty()) {
    if (const std::string problem = report.redirect(output); !problem.empty()) {
      return refuse(2, problem);
    }
    gtest_args.push_back(std::string{OUTPUT_FLAG} + report.redirected_output());
  }

  // GoogleTest takes the program's name from the first argument, which a caller may leave out.
  std::string program_argument = argc > 0 ? argv[0] : program_file;
  std::vector<char*> gtest_argv{program_argument.data()};
  for (std::string& arg : gtest_args) {
    gtest_argv.push_back(arg.data());
  }
  int gtest_argc = static_cast<int>(gtest_argv.size());
  gtest_argv.push_back(nullptr);
  StdoutCapture gtest_output;
  testing::InitGoogleTest(&gtest_argc, gtest_argv.data());
  const std::string gtest_text = gtest_output.release();

  const detail::Selection selection =
      detail::parse_selection({gtest_argv.data() + 1, gtest_argv.data() + gtest_argc});
  if (selection.version && version.empty()) {
    return refuse(2, "unknown option '--version'" + see_the_options);
  }
  if (selection.unknown_option) {
    return refuse(2, "unknown option '" + detail::shown_argument(*selection.unknown_option) + "'" +
                         see_the_options);
  }
  if (selection.help) {
    std::cout << gtest_text << WORDS_HELP;
    return 0;
  }
  if (selection.version) {
    std::cout << program << " " << version << "\n";
    return 0;
  }

  std::vector<const TestDescriptor*> selected;
  for (const TestDescriptor& check : checks) {
    if (detail::is_selected(selection, check.name)) {
      selected.push_back(&check);
    }
  }
  if (selected.empty()) {
    return refuse(
        1, "no check name contains " + detail::listed_words(selection.words) + see_the_checks);
  }
  const std::string filter = GTEST_FLAG_GET(filter);
  const auto matches_filter = [&filter](const TestDescriptor& check) {
    return detail::filter_matches(filter, suite_of(check) + "." + std::string{check.name});
  };
  if (std::none_of(selected.begin(), selected.end(),
                   [&](const TestDescriptor* check) { return matches_filter(*check); })) {
    // The filter alone matches checks, so the words chose none of those.
    if (std::any_of(checks.begin(), checks.end(), matches_filter)) {
      return refuse(1, "no check name contains " + detail::listed_words(selection.words) +
                           " and matches the filter" + see_the_checks);
    }
    // A filter without a '.' most likely names checks without their suite.
    const std::string hint =
        filter.find('.') == std::string::npos
            ? " (it matches '" + suite_of(checks.front()) + ".CHECK' names: try '*.PATTERN')"
            : "";
    return refuse(1, "the filter matches no check" + hint + see_the_checks);
  }

  if (!output.empty()) {
    if (const std::string problem = report.open(program_file); !problem.empty()) {
      return refuse(2, problem);
    }
  }

  if (!register_from_readable_directory(selected)) {
    return refuse(2,
                  std::string{"cannot return to the working directory: "} + std::strerror(errno));
  }
  // Created last, right before GoogleTest takes them, so that no refusal leaves one behind.
  if (const auto problem = detail::create_googletest_files(environ)) {
    return refuse(2, *problem);
  }
  // A shard of a sharded run may receive no check at all; that is a pass.
  const int status = RUN_ALL_TESTS();
  if (!output.empty()) {
    if (const std::string problem = report.deliver(); !problem.empty()) {
      return refuse(1, problem);
    }
  }
  return status;
}

}  // namespace check_harness
