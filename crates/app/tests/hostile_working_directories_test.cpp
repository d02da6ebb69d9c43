// The executable in hostile working directories (deleted, or longer than PATH_MAX), and under a
// program name that needs escaping.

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
#include <vector>

#include "hostile_inputs.hpp"
#include "process_runner.hpp"
#include "scratch_package.hpp"
#include "texts.hpp"

namespace {

using namespace hostile_inputs;

// --- Working directories and the program's name --------------------------------------------------

// GoogleTest reads the working directory as the checks are registered; neither a deleted one nor
// one whose path is longer than PATH_MAX may abort the run.
TEST_F(ScratchPackage, ADeletedWorkingDirectoryFailsOnlyTheLayoutCheck) {
  fs::create_directory(root() / "deleted");
  const ProcessResult result =
      run_process({"/bin/sh", "-c", R"(cd "$0" && rmdir "$0" && exec "$1")",
                   (root() / "deleted").string(), CHECK_EXECUTABLE},
                  bounded(root()));
  expect_outcome(result, 1,
                 "dashboard.slint: cannot open \"ui/dashboard.slint\" in the working directory, "
                 "which has been deleted: No such file or directory");
  EXPECT_NE(result.out.find("[  PASSED  ] 4 tests."), std::string::npos) << result.out;
}

TEST_F(ScratchPackage, APackageRootLongerThanPathMaxRunsTheChecks) {
  // Twenty levels of 250 characters, each made and entered through its parent's descriptor.
  const std::string level(250, 'd');
  std::vector<int> levels{open(root().c_str(), O_DIRECTORY | O_CLOEXEC)};
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(mkdirat(levels.back(), level.c_str(), 0755), 0);
    levels.push_back(openat(levels.back(), level.c_str(), O_DIRECTORY | O_CLOEXEC));
    ASSERT_GE(levels.back(), 0);
  }
  ASSERT_EQ(mkdirat(levels.back(), "ui", 0755), 0);
  const int layout =
      openat(levels.back(), "ui/dashboard.slint", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_EQ(write(layout, PIECES.data(), PIECES.size()), static_cast<ssize_t>(PIECES.size()));
  close(layout);

  ProcessOptions options = bounded(root());
  options.working_directory_fd = levels.back();
  const ProcessResult result = run_process({CHECK_EXECUTABLE}, options);
  expect_outcome(result, 0, "");
  EXPECT_NE(result.out.find("[  PASSED  ] 5 tests."), std::string::npos)
      << result.out << result.err;

  // Removed here, since a path this long cannot be removed by name.
  unlinkat(levels.back(), "ui/dashboard.slint", 0);
  unlinkat(levels.back(), "ui", AT_REMOVEDIR);
  for (std::size_t i = levels.size() - 1; i > 0; --i) {
    close(levels[i]);
    unlinkat(levels[i - 1], level.c_str(), AT_REMOVEDIR);
  }
  close(levels.front());
}

// The program's name is shown as arguments are: escapes and ill-formed bytes as \xNN.
TEST_F(ScratchPackage, TheProgramsNameIsShownEscaped) {
  const fs::path link = root() / "checks\x1B[31m\xFF";
  fs::create_symlink(CHECK_EXECUTABLE, link);
  const ProcessResult result = run_process({link.string(), "-x"}, bounded(root()));
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.err,
            "checks\\x1B[31m\\xFF: unknown option '-x'; run 'checks\\x1B[31m\\xFF --help' to see "
            "the options\n");
}

}  // namespace
