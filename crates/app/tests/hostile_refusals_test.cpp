// Every way the executable refuses to run or to finish, once, with the exit status it ends with.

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

// --- Every refusal and its exit status -----------------------------------------------------------

// Each way the program refuses to run or to finish, once, with the exit status it ends with: 2
// for a command line, an environment or a file that it cannot work with, 1 for a selection that
// names no check and for a report that could not be written.
struct RefusalCase {
  std::string name;
  std::vector<std::string> args;
  int exit_code;
  std::string message;  // The first words of standard error, which is one line.
  std::vector<std::string> environment{};
  // A shell command run in the scratch root before the program, in the directory it leaves.
  std::string before{};
  bool checks_run = false;
  // Whether the case must run without root's right to enter any directory.
  bool unprivileged = false;
};

std::ostream& operator<<(std::ostream& out, const RefusalCase& c) { return out << c.name; }

class RefusalTest : public ScratchPackage, public testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, EndsWithItsExitStatus) {
  const RefusalCase& c = GetParam();
  write_layout(PIECES);
  // A copy in the scratch root, which another user may enter wherever the build tree is.
  const fs::path program = root() / PROGRAM;
  fs::copy_file(CHECK_EXECUTABLE, program);
  std::vector<std::string> argv{program.string()};
  if (!c.before.empty()) {
    argv = {"/bin/sh", "-c", c.before + R"( && exec "$0" "$@")", program.string()};
  }
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  if (c.unprivileged && geteuid() == 0) {
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr) {
      GTEST_SKIP() << "running as root, and there is no user 'nobody' to run this case as";
    }
    fs::permissions(root(), fs::perms::all);
    argv.insert(argv.begin(),
                {SETPRIV_PROGRAM, "--reuid=" + std::to_string(nobody->pw_uid),
                 "--regid=" + std::to_string(nobody->pw_gid), "--clear-groups", "--"});
  }
  ProcessOptions options = bounded(root());
  options.environment.insert(options.environment.end(), c.environment.begin(), c.environment.end());
  const ProcessResult result = run_process(argv, options);
  expect_ended_with(result, c.exit_code, c.message, c.checks_run);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusalTest,
    testing::Values(
        RefusalCase{"InvalidSetting",
                    {"--gtest_repeat=0"},
                    2,
                    "invalid value '--gtest_repeat=0': it takes "},
        RefusalCase{"UnusableFlagFile",
                    {"--gtest_flagfile=ui"},
                    2,
                    "cannot use the flag file: \"ui\" is a directory"},
        RefusalCase{"UnreachableStreamTarget",
                    {"--gtest_stream_result_to=localhost:1"},
                    2,
                    "cannot stream results to 'localhost:1': "},
        RefusalCase{"UnknownOption", {"-x"}, 2, "unknown option '-x'"},
        RefusalCase{"NoCheckNameHoldsTheWord", {"w1"}, 1, "no check name contains 'w1'"},
        RefusalCase{"WordAndFilterSelectDifferentChecks",
                    {"--gtest_filter=*grid*", "missing"},
                    1,
                    "no check name contains 'missing' and matches the filter"},
        RefusalCase{
            "FilterMatchesNoCheck", {"--gtest_filter=*.w1"}, 1, "the filter matches no check; "},
        RefusalCase{"ReportUnderAFile",
                    {"--gtest_output=xml:ui/dashboard.slint/report.xml"},
                    2,
                    "cannot write the report \"ui/dashboard.slint/report.xml\": Not a directory"},
        // The working directory is deleted, so the checks are registered from "/", and may not be
        // entered again: the program cannot return to it.
        RefusalCase{"CannotReturnToTheWorkingDirectory",
                    {},
                    2,
                    "cannot return to the working directory: Permission denied",
                    {},
                    R"(mkdir gone && cd gone && chmod 0 "$PWD" && rmdir "$PWD")",
                    false,
                    true},
        RefusalCase{"GoogleTestFileExists",
                    {},
                    2,
                    "\"ui\", which GTEST_SHARD_STATUS_FILE names, exists already",
                    {"GTEST_SHARD_STATUS_FILE=ui"}},
        RefusalCase{"ReportNotWritten",
                    {"--gtest_output=xml:/dev/full"},
                    1,
                    "cannot write the report \"/dev/full\": No space left on device",
                    {},
                    "",
                    true}),
    [](const auto& info) { return info.param.name; });

}  // namespace
