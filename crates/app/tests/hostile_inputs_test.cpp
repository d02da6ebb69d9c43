// The five-check executable against hostile surroundings: layout files that are links to devices
// or to themselves, unreadable, huge, or not UTF-8, and command lines that are huge or not UTF-8.
// Every case runs the executable as a process with a time limit and a memory limit, and states
// the exit status and the first words of the message: a hang, or a read that does not stop
// where it should, breaks the limits and fails the case.

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "process_runner.hpp"
#include "scratch_package.hpp"
#include "texts.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::ProcessOptions;
using test_support::ProcessResult;
using test_support::run_process;
using namespace std::chrono_literals;

const std::string PROGRAM = "dashboard_layout_tests";
const std::string LAYOUT_CHECK = "dashboard_layout_grid_baseline_defines_three_column_shell";

// Far above what the executable needs (under 50 MiB) and far below what reading a 200 MB file
// whole would take.
constexpr std::size_t ADDRESS_SPACE_LIMIT = std::size_t{128} << 20;
// Sanitizer builds reserve terabytes of address space up front, so there the sanitizer runtime
// enforces the bound instead: no single allocation above 128 MiB, no more than 256 MiB resident.
constexpr std::string_view SANITIZER_LIMITS = "max_allocation_size_mb=128:hard_rss_limit_mb=256";

std::string with_limits(const char* variable) {
  const char* inherited = std::getenv(variable);
  std::string options = std::string{variable} + "=";
  if (inherited != nullptr && *inherited != '\0') {
    options += std::string{inherited} + ":";
  }
  return options + std::string{SANITIZER_LIMITS};
}

ProcessOptions bounded(const fs::path& working_directory) {
  ProcessOptions options{.working_directory = working_directory, .time_limit = 10s};
  if (CHECK_EXECUTABLE_SANITIZED) {
    options.environment = {with_limits("ASAN_OPTIONS"), with_limits("TSAN_OPTIONS")};
  } else {
    options.address_space_limit = ADDRESS_SPACE_LIMIT;
  }
  return options;
}

using test_support::ScratchPackage;

void write_file(const fs::path& path, const std::string& content) {
  std::ofstream{path, std::ios::binary} << content;
}

void expect_outcome(const ProcessResult& result, int exit_code, const std::string& message) {
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, exit_code) << result.out << result.err;
  if (!message.empty()) {
    EXPECT_NE(result.out.find("\n" + message), std::string::npos) << result.out;
  }
}

// --- Layout files -------------------------------------------------------------------------------

struct LayoutCase {
  std::string name;
  std::function<void(const fs::path& layout)> make;
  int exit_code;
  std::string message;  // The first words of the failure; empty when the check passes.
};

std::ostream& operator<<(std::ostream& out, const LayoutCase& c) { return out << c.name; }

class HostileLayoutTest : public ScratchPackage, public testing::WithParamInterface<LayoutCase> {};

TEST_P(HostileLayoutTest, EndsAtOnceWithItsOutcome) {
  const LayoutCase& c = GetParam();
  c.make(layout_path());
  const ProcessResult result = run_process({CHECK_EXECUTABLE, LAYOUT_CHECK}, bounded(root()));
  expect_outcome(result, c.exit_code, c.message);
}

const std::string PIECES = "for card-data in root.cards: Card {}\nwidth: self.width / 3;\n";
const std::string BYTE_ORDER_MARK = "\xEF\xBB\xBF";
const std::string NOT_UTF8 = "dashboard.slint: \"ui/dashboard.slint\" is not valid UTF-8 ";

LayoutCase content(std::string name, std::string bytes, int exit_code, std::string message) {
  return {std::move(name),
          [bytes = std::move(bytes)](const fs::path& layout) { write_file(layout, bytes); },
          exit_code, std::move(message)};
}

INSTANTIATE_TEST_SUITE_P(
    Files, HostileLayoutTest,
    testing::Values(
        LayoutCase{"LinkToDevZero",
                   [](const fs::path& layout) { fs::create_symlink("/dev/zero", layout); }, 1,
                   "dashboard.slint: \"ui/dashboard.slint\" is a character device, not a regular "
                   "file"},
        LayoutCase{"LinkToItself",
                   [](const fs::path& layout) { fs::create_symlink("dashboard.slint", layout); }, 1,
                   "dashboard.slint: cannot open \"ui/dashboard.slint\": Too many levels of "
                   "symbolic links"},
        LayoutCase{"TwoLinksToEachOther",
                   [](const fs::path& layout) {
                     fs::create_symlink("other.slint", layout);
                     fs::create_symlink("dashboard.slint", layout.parent_path() / "other.slint");
                   },
                   1,
                   "dashboard.slint: cannot open \"ui/dashboard.slint\": Too many levels of "
                   "symbolic links"},
        // Sparse: the pieces the check looks for, then 200 MB of NUL bytes that are valid UTF-8.
        LayoutCase{"TwoHundredMegabytes",
                   [](const fs::path& layout) {
                     write_file(layout, PIECES);
                     fs::resize_file(layout, std::uintmax_t{200} << 20);
                   },
                   1, "dashboard.slint: \"ui/dashboard.slint\" is larger than 64 MiB"},
        // A byte-order mark is a character like any other: valid UTF-8, and the searches find
        // the pieces after it.
        content("ByteOrderMarkBeforeThePieces", BYTE_ORDER_MARK + PIECES, 0, ""),
        content("ByteOrderMarkAlone", BYTE_ORDER_MARK, 1,
                R"(assertion failed: slint.contains("for card-data"))"),
        content("Utf16WithByteOrderMark", std::string{"\xFF\xFE\x66\x00\x6F\x00\x72\x00", 8}, 1,
                NOT_UTF8 + "(byte offset 0)"),
        content("Latin1", PIECES + "// caf\xE9\n", 1, NOT_UTF8 + "(byte offset 66)"),
        content("EncodedSurrogate", PIECES + "\xED\xA0\x80", 1, NOT_UTF8 + "(byte offset 60)"),
        content("TruncatedAtTheEnd", PIECES + "\xF0\x9F\x98", 1, NOT_UTF8 + "(byte offset 60)")),
    [](const auto& info) { return info.param.name; });

// Root reads any file, so as root the case runs the executable as the unprivileged 'nobody'.
TEST_F(ScratchPackage, AnUnreadableLayoutFileIsRefused) {
  write_file(layout_path(), PIECES);
  fs::permissions(layout_path(), fs::perms::none);
  std::vector<std::string> argv{CHECK_EXECUTABLE, LAYOUT_CHECK};
  if (geteuid() == 0) {
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr) {
      GTEST_SKIP() << "running as root, and there is no user 'nobody' to run this case as";
    }
    // A copy in the scratch root, which 'nobody' may enter wherever the build tree is.
    const fs::path program = root() / PROGRAM;
    fs::copy_file(CHECK_EXECUTABLE, program);
    argv = {SETPRIV_PROGRAM,
            "--reuid=" + std::to_string(nobody->pw_uid),
            "--regid=" + std::to_string(nobody->pw_gid),
            "--clear-groups",
            "--",
            program.string(),
            LAYOUT_CHECK};
  }
  const ProcessResult result = run_process(argv, bounded(root()));
  expect_outcome(result, 1,
                 "dashboard.slint: cannot open \"ui/dashboard.slint\": Permission denied");
}

// --- Command lines ------------------------------------------------------------------------------

struct ArgumentCase {
  std::string name;
  std::vector<std::string> args;
  int exit_code;
  std::string message;  // All of standard error, one line.
};

std::ostream& operator<<(std::ostream& out, const ArgumentCase& c) { return out << c.name; }

class HostileArgumentTest : public testing::TestWithParam<ArgumentCase> {};

TEST_P(HostileArgumentTest, EndsAtOnceWithOneLine) {
  const ArgumentCase& c = GetParam();
  std::vector<std::string> argv = c.args;
  argv.insert(argv.begin(), CHECK_EXECUTABLE);
  const ProcessResult result = run_process(argv, bounded(PACKAGE_ROOT));
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
  EXPECT_EQ(result.err, c.message.empty() ? "" : PROGRAM + ": " + c.message + "\n");
  if (c.exit_code != 0) {
    EXPECT_EQ(result.out.find("[ RUN      ]"), std::string::npos) << result.out;
  }
}

const std::string HUNDRED_KB(100'000, 'x');
const std::string SEE_THE_OPTIONS = "; run 'dashboard_layout_tests --help' to see the options";
const std::string FILTER_MATCHES_NOTHING =
    "the filter matches no check (it matches 'dashboard_layout_tests.CHECK' names: try "
    "'*.PATTERN')";
const std::string SEE_THE_CHECKS =
    "; run 'dashboard_layout_tests --gtest_list_tests' to see the checks";

using test_support::repeat;

// Messages show at most 60 characters of an argument, and its ill-formed bytes and control
// characters as \xNN, so that they stay one readable line.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, HostileArgumentTest,
    testing::Values(
        ArgumentCase{"HundredKilobyteWord",
                     {HUNDRED_KB},
                     1,
                     "no check name contains '" + std::string(60, 'x') + "...'" + SEE_THE_CHECKS},
        ArgumentCase{"HundredKilobyteWordOfTwoByteCharacters",
                     {repeat("\u00E9", 50'000)},
                     1,
                     "no check name contains '" + repeat("\u00E9", 60) + "...'" + SEE_THE_CHECKS},
        ArgumentCase{"HundredKilobyteOption",
                     {"--" + HUNDRED_KB},
                     2,
                     "unknown option '--" + std::string(58, 'x') + "...'" + SEE_THE_OPTIONS},
        ArgumentCase{"HundredKilobyteFilter",
                     {"--gtest_filter=" + HUNDRED_KB},
                     1,
                     FILTER_MATCHES_NOTHING + SEE_THE_CHECKS},
        ArgumentCase{"HundredKilobyteFilterOfWildcards",
                     {"--gtest_filter=" + std::string(100'000, '*')},
                     0,
                     ""},
        ArgumentCase{"WordNotUtf8",
                     {"\xFF\xFE"
                      "defaults"},
                     1,
                     "no check name contains '\\xFF\\xFEdefaults'" + SEE_THE_CHECKS},
        ArgumentCase{
            "OptionNotUtf8", {"--\xC3("}, 2, "unknown option '--\\xC3('" + SEE_THE_OPTIONS},
        ArgumentCase{"OptionWithTerminalEscape",
                     {"--colour\x1B[31m\n"},
                     2,
                     "unknown option '--colour\\x1B[31m\\x0A'" + SEE_THE_OPTIONS},
        ArgumentCase{
            "FilterNotUtf8", {"--gtest_filter=\xFF*"}, 1, FILTER_MATCHES_NOTHING + SEE_THE_CHECKS},
        ArgumentCase{"WordOfValidNonAscii",
                     {"d\u00E9faut"},
                     1,
                     "no check name contains 'd\u00E9faut'" + SEE_THE_CHECKS}),
    [](const auto& info) { return info.param.name; });

}  // namespace
