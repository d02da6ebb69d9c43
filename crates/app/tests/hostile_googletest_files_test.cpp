// The files that GoogleTest writes, named by its environment: each is taken only as the path of a
// new file, so that nothing of the user's is lost and nothing there is waited on. And the reports
// named by a format or a folder alone, which are named as GoogleTest names them.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "hostile_inputs.hpp"
#include "process_runner.hpp"
#include "scratch_package.hpp"
#include "texts.hpp"

namespace {

using namespace hostile_inputs;

// --- The files GoogleTest writes -----------------------------------------------------------------

// GTEST_SHARD_STATUS_FILE names a file that GoogleTest truncates, TEST_PREMATURE_EXIT_FILE one
// that it writes and then deletes. Each is taken only as the path of a new file, so that nothing
// of the user's is lost and nothing there is waited on.
struct GoogleTestFileCase {
  std::string name;
  std::string variable;
  std::string file;  // What the variable holds: relative to the scratch root, or absolute.
  std::function<void(const fs::path& file)> make;
  int exit_code;
  std::string message;  // The first words of standard error, which is one line; empty if none.
  std::function<void(const fs::path& file)> expect_after;
};

std::ostream& operator<<(std::ostream& out, const GoogleTestFileCase& c) { return out << c.name; }

class GoogleTestFileTest : public ScratchPackage,
                           public testing::WithParamInterface<GoogleTestFileCase> {};

TEST_P(GoogleTestFileTest, IsTakenOnlyAsANewFile) {
  const GoogleTestFileCase& c = GetParam();
  write_layout(PIECES);
  const fs::path file = root() / c.file;
  c.make(file);
  ProcessOptions options = bounded(root());
  options.environment.push_back(c.variable + "=" + c.file);
  const ProcessResult result = run_process({CHECK_EXECUTABLE}, options);
  expect_ended_with(result, c.exit_code, c.message, c.exit_code == 0);
  if (c.exit_code != 0) {
    EXPECT_EQ(result.out, "");
  }
  c.expect_after(file);
}

const std::string USERS_TEXT = "the user's own notes\n";

void users_file(const fs::path& file) { write_file(file, USERS_TEXT); }

void fifo(const fs::path& file) { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }

void link_to_users_file(const fs::path& file) {
  users_file(file.parent_path() / "notes");
  fs::create_symlink("notes", file);
}

void still_the_users_file(const fs::path& file) {
  std::ifstream in{file, std::ios::binary};
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>{in}, {}), USERS_TEXT) << file;
}

void still_a_fifo(const fs::path& file) { EXPECT_TRUE(fs::is_fifo(file)) << file; }

void still_a_directory(const fs::path& file) { EXPECT_TRUE(fs::is_directory(file)) << file; }

void the_linked_file_untouched(const fs::path& file) {
  EXPECT_TRUE(fs::is_symlink(file));
  still_the_users_file(file.parent_path() / "notes");
}

void an_empty_file(const fs::path& file) {
  EXPECT_TRUE(fs::is_regular_file(file)) << file;
  EXPECT_EQ(fs::file_size(file), 0U) << file;
}

void no_file(const fs::path& file) { EXPECT_FALSE(fs::exists(fs::symlink_status(file))) << file; }

const std::string SHARD_STATUS = "GTEST_SHARD_STATUS_FILE";
const std::string PREMATURE_EXIT = "TEST_PREMATURE_EXIT_FILE";
const std::string EXISTS_ALREADY = "exists already: name a file that does not exist yet";

// The cases of `variable`, each name led by `name`.
std::vector<GoogleTestFileCase> file_cases_of(const std::string& variable,
                                              const std::string& name) {
  const std::string names = ", which " + variable + " names";
  const std::string status_exists = "\"status\"" + names + ", " + EXISTS_ALREADY;
  std::vector<GoogleTestFileCase> cases{
      {"New", variable, "status", nothing, 0, "",
       variable == SHARD_STATUS ? an_empty_file : no_file},
      {"InAMissingDirectory", variable, "/nonexistent/x", nothing, 2,
       "cannot create \"/nonexistent/x\"" + names + ": No such file or directory", no_file},
      {"UsersFile", variable, "status", users_file, 2, status_exists, still_the_users_file},
      {"LinkToUsersFile", variable, "status", link_to_users_file, 2, status_exists,
       the_linked_file_untouched},
      {"FifoWithoutReader", variable, "status", fifo, 2, status_exists, still_a_fifo},
      {"Directory", variable, "status", [](const fs::path& file) { fs::create_directory(file); }, 2,
       status_exists, still_a_directory},
      {"UsersFileWithTerminalEscapesInItsName", variable, "st\x1B[31m\xFF\n", users_file, 2,
       "\"st\\x1B[31m\\xFF\\x0A\"" + names + ", " + EXISTS_ALREADY, still_the_users_file},
  };
  for (GoogleTestFileCase& c : cases) {
    c.name.insert(0, name);
  }
  return cases;
}

std::vector<GoogleTestFileCase> google_test_file_cases() {
  std::vector<GoogleTestFileCase> cases = file_cases_of(SHARD_STATUS, "ShardStatusFile");
  const std::vector<GoogleTestFileCase> premature_exit =
      file_cases_of(PREMATURE_EXIT, "PrematureExitFile");
  cases.insert(cases.end(), premature_exit.begin(), premature_exit.end());
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Environment, GoogleTestFileTest,
                         testing::ValuesIn(google_test_file_cases()),
                         [](const auto& info) { return info.param.name; });

// A report given a format alone, or a folder, is named as GoogleTest names it: test_detail in the
// working directory, or the program's name in the folder, numbered when that file exists.
TEST_F(ScratchPackage, AReportWithoutAFileNameIsNamedAsGoogleTestNamesIt) {
  write_layout(PIECES);
  const std::vector<std::pair<std::string, std::string>> reports{
      {"xml", "test_detail.xml"},
      {"json", "test_detail.json"},
      {"xml:reports/", "reports/" + PROGRAM + ".xml"},
      {"xml:reports/", "reports/" + PROGRAM + "_1.xml"},
      {"json:reports/", "reports/" + PROGRAM + ".json"},
  };
  for (const auto& [output, file] : reports) {
    const ProcessResult result =
        run_process({CHECK_EXECUTABLE, LAYOUT_CHECK, "--gtest_output=" + output}, bounded(root()));
    expect_outcome(result, 0, "");
    EXPECT_TRUE(fs::is_regular_file(root() / file)) << output << ": no " << file;
    EXPECT_GT(fs::file_size(root() / file), 0U) << output;
  }
}

}  // namespace
