// The executable in hostile working directories (deleted, or longer than PATH_MAX), and under a
// program name that needs escaping.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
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
// A standard descriptor closed at the start gives the handle of the working directory a low
// number, 0, which is a handle like any other.
TEST_F(ScratchPackage, ADeletedWorkingDirectoryFailsOnlyTheLayoutCheck) {
  for (const std::string closed : {"", "0<&-", "0<&- 2>&-"}) {
    fs::create_directory(root() / "deleted");
    const ProcessResult result =
        run_process({"/bin/sh", "-c", "cd \"$0\" && rmdir \"$0\" && exec \"$1\" " + closed,
                     (root() / "deleted").string(), CHECK_EXECUTABLE},
                    bounded(root()));
    expect_outcome(result, 1,
                   "dashboard.slint: cannot open \"ui/dashboard.slint\" in the working directory, "
                   "which has been deleted: No such file or directory");
    EXPECT_NE(result.out.find("[  PASSED  ] 4 tests."), std::string::npos)
        << "closed: '" << closed << "'\n"
        << result.out;
  }
}

// A package root whose path is `length` bytes long, made and entered through its parents'
// descriptors, since such a path cannot be named; removed again when it goes out of scope.
class DeepPackageRoot {
 public:
  DeepPackageRoot(const fs::path& under, std::size_t length) {
    levels_.push_back(open(under.c_str(), O_DIRECTORY | O_CLOEXEC));
    std::size_t left = length - under.string().size();
    while (left > 0) {
      // Each level is a slash and its name; the last takes what is left.
      const std::size_t name_length = left > 256 ? 200 : left - 1;
      names_.emplace_back(name_length, 'd');
      EXPECT_EQ(mkdirat(levels_.back(), names_.back().c_str(), 0755), 0);
      levels_.push_back(openat(levels_.back(), names_.back().c_str(), O_DIRECTORY | O_CLOEXEC));
      EXPECT_GE(levels_.back(), 0);
      left -= name_length + 1;
    }
    EXPECT_EQ(mkdirat(levels_.back(), "ui", 0755), 0);
    const int layout =
        openat(levels_.back(), "ui/dashboard.slint", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    EXPECT_EQ(write(layout, PIECES.data(), PIECES.size()), static_cast<ssize_t>(PIECES.size()));
    close(layout);
  }
  DeepPackageRoot(const DeepPackageRoot&) = delete;
  DeepPackageRoot& operator=(const DeepPackageRoot&) = delete;
  ~DeepPackageRoot() {
    unlinkat(levels_.back(), "ui/dashboard.slint", 0);
    unlinkat(levels_.back(), "ui", AT_REMOVEDIR);
    for (std::size_t i = levels_.size() - 1; i > 0; --i) {
      close(levels_[i]);
      unlinkat(levels_[i - 1], names_[i - 1].c_str(), AT_REMOVEDIR);
    }
    close(levels_.front());
  }

  // A descriptor of the package root.
  [[nodiscard]] int descriptor() const { return levels_.back(); }

 private:
  std::vector<int> levels_;
  std::vector<std::string> names_;
};

// The program reads the working directory as GoogleTest does, into PATH_MAX + 1 bytes: the two
// must agree at that limit, where a path of PATH_MAX bytes and its NUL just fit, and past it.
TEST_F(ScratchPackage, APackageRootLongerThanPathMaxRunsTheChecks) {
  for (const std::size_t length : {std::size_t{PATH_MAX} - 1, std::size_t{PATH_MAX},
                                   std::size_t{PATH_MAX} + 1, std::size_t{5000}}) {
    const DeepPackageRoot package{root(), length};
    ProcessOptions options = bounded(root());
    options.working_directory_fd = package.descriptor();
    const ProcessResult result = run_process({CHECK_EXECUTABLE}, options);
    expect_outcome(result, 0, "");
    EXPECT_NE(result.out.find("[  PASSED  ] 5 tests."), std::string::npos)
        << length << " bytes\n"
        << result.out << result.err;
  }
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
