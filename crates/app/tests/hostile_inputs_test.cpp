// The five-check executable against hostile surroundings: layout files that are links to devices
// or to themselves, unreadable, huge, or not UTF-8, and command lines that are huge or not UTF-8.
// Every case runs the executable as a process with a time limit and a memory limit, and states
// the exit status and the first words of the message: a hang, or a read that does not stop
// where it should, breaks the limits and fails the case.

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
// AddressSanitizer's quarantine of freed memory, 256 MiB by default, is kept small so that the
// bound measures what the program holds rather than what it has freed.
constexpr std::string_view ADDRESS_SANITIZER_QUARANTINE = ":quarantine_size_mb=16";

std::string with_limits(const char* variable, std::string_view more = "") {
  const char* inherited = std::getenv(variable);
  std::string options = std::string{variable} + "=";
  if (inherited != nullptr && *inherited != '\0') {
    options += std::string{inherited} + ":";
  }
  return options + std::string{SANITIZER_LIMITS} + std::string{more};
}

ProcessOptions bounded(const fs::path& working_directory) {
  ProcessOptions options{.working_directory = working_directory, .time_limit = 10s};
  if (CHECK_EXECUTABLE_SANITIZED) {
    options.environment = {with_limits("ASAN_OPTIONS", ADDRESS_SANITIZER_QUARANTINE),
                           with_limits("TSAN_OPTIONS")};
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

constexpr std::size_t LAYOUT_CAP = std::size_t{64} << 20;

// The pieces the check looks for, then NUL bytes (valid UTF-8) up to `size` bytes.
std::function<void(const fs::path&)> sparse_layout_of(std::size_t size) {
  return [size](const fs::path& layout) {
    write_file(layout, PIECES);
    fs::resize_file(layout, size);
  };
}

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
        // The cap as the reader applies it: a file of exactly 64 MiB is read whole.
        LayoutCase{"OneByteBelowTheCap", sparse_layout_of(LAYOUT_CAP - 1), 0, ""},
        LayoutCase{"ExactlyTheCap", sparse_layout_of(LAYOUT_CAP), 0, ""},
        LayoutCase{"OneByteAboveTheCap", sparse_layout_of(LAYOUT_CAP + 1), 1,
                   "dashboard.slint: \"ui/dashboard.slint\" is larger than 64 MiB"},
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
  std::string message;  // The first words of standard error, which is one line; empty if none.
  std::vector<std::string> environment{};  // "NAME=value" settings added for the run.
  bool checks_run = false;                 // Whether checks run before the outcome is known.
};

std::ostream& operator<<(std::ostream& out, const ArgumentCase& c) { return out << c.name; }

// Standard error is `message` alone on one line, or nothing when `message` is empty.
void expect_one_line(const ProcessResult& result, const std::string& message) {
  if (message.empty()) {
    EXPECT_EQ(result.err, "");
    return;
  }
  EXPECT_TRUE(result.err.starts_with(PROGRAM + ": " + message)) << result.err;
  EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
}

// The run ended within its time with `exit_code` and standard error `message` alone on one line
// (nothing when `message` is empty). A run that fails has run no check unless `checks_run`: what
// the harness refuses, it refuses before the first check starts.
void expect_ended_with(const ProcessResult& result, int exit_code, const std::string& message,
                       bool checks_run) {
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, exit_code) << result.err;
  expect_one_line(result, message);
  if (exit_code != 0 && !checks_run) {
    EXPECT_EQ(result.out.find("[ RUN      ]"), std::string::npos) << result.out;
  }
}

ProcessResult run_bounded(const std::vector<std::string>& args,
                          const std::vector<std::string>& environment,
                          const fs::path& working_directory) {
  std::vector<std::string> argv = args;
  argv.insert(argv.begin(), CHECK_EXECUTABLE);
  ProcessOptions options = bounded(working_directory);
  options.environment.insert(options.environment.end(), environment.begin(), environment.end());
  return run_process(argv, options);
}

class HostileArgumentTest : public testing::TestWithParam<ArgumentCase> {};

TEST_P(HostileArgumentTest, EndsAtOnceWithOneLine) {
  const ArgumentCase& c = GetParam();
  const ProcessResult result = run_bounded(c.args, c.environment, PACKAGE_ROOT);
  expect_ended_with(result, c.exit_code, c.message, c.checks_run);
}

const std::string HUNDRED_KB(100'000, 'x');
const std::string SEE_THE_OPTIONS = "; run 'dashboard_layout_tests --help' to see the options";
const std::string FILTER_MATCHES_NOTHING =
    "the filter matches no check (it matches 'dashboard_layout_tests.CHECK' names: try "
    "'*.PATTERN')";
const std::string SEE_THE_CHECKS =
    "; run 'dashboard_layout_tests --gtest_list_tests' to see the checks";

using test_support::numbered_words;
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
                     "no check name contains 'd\u00E9faut'" + SEE_THE_CHECKS},
        ArgumentCase{"WordOfOneBelowTheShownLength",
                     {std::string(59, 'x')},
                     1,
                     "no check name contains '" + std::string(59, 'x') + "'" + SEE_THE_CHECKS},
        ArgumentCase{"WordOfExactlyTheShownLength",
                     {std::string(60, 'x')},
                     1,
                     "no check name contains '" + std::string(60, 'x') + "'" + SEE_THE_CHECKS},
        ArgumentCase{"WordOfOneAboveTheShownLength",
                     {std::string(61, 'x')},
                     1,
                     "no check name contains '" + std::string(60, 'x') + "...'" + SEE_THE_CHECKS}),
    [](const auto& info) { return info.param.name; });

const std::string NO_CHECK_NAME_CONTAINS = "no check name contains ";

// The listing of words that match no check, with one, two and three words, at the number it
// shows in full, one below and one above, and with a hundred thousand.
INSTANTIATE_TEST_SUITE_P(
    Listings, HostileArgumentTest,
    testing::Values(
        ArgumentCase{"OneWord", numbered_words(1), 1,
                     NO_CHECK_NAME_CONTAINS + "'w1'" + SEE_THE_CHECKS},
        ArgumentCase{"TwoWords", numbered_words(2), 1,
                     NO_CHECK_NAME_CONTAINS + "'w1' or 'w2'" + SEE_THE_CHECKS},
        ArgumentCase{"ThreeWords", numbered_words(3), 1,
                     NO_CHECK_NAME_CONTAINS + "'w1', 'w2' or 'w3'" + SEE_THE_CHECKS},
        ArgumentCase{"OneWordBelowTheShownNumber", numbered_words(4), 1,
                     NO_CHECK_NAME_CONTAINS + "'w1', 'w2', 'w3' or 'w4'" + SEE_THE_CHECKS},
        ArgumentCase{"ExactlyTheShownNumberOfWords", numbered_words(5), 1,
                     NO_CHECK_NAME_CONTAINS + "'w1', 'w2', 'w3', 'w4' or 'w5'" + SEE_THE_CHECKS},
        ArgumentCase{
            "OneWordAboveTheShownNumber", numbered_words(6), 1,
            NO_CHECK_NAME_CONTAINS + "'w1', 'w2', 'w3', 'w4', 'w5' or 1 more" + SEE_THE_CHECKS},
        ArgumentCase{"HundredThousandWords", numbered_words(100'000), 1,
                     NO_CHECK_NAME_CONTAINS + "'w1', 'w2', 'w3', 'w4', 'w5' or 99995 more" +
                         SEE_THE_CHECKS}),
    [](const auto& info) { return info.param.name; });

std::string invalid_value(const std::string& setting, const std::string& expected) {
  return "invalid value '" + setting + "': it takes " + expected + SEE_THE_OPTIONS;
}

std::string invalid_variable(const std::string& setting, const std::string& expected) {
  return "invalid value '" + setting + "' in the environment: it takes " + expected +
         SEE_THE_OPTIONS;
}

const std::string A_COUNT = "a count of 1 or more, or -1 to repeat until stopped";
const std::string A_REPORT =
    "xml or json, then nothing, or ':' and a file, or a directory ending in '/'";

// GoogleTest's own settings: each invalid value is one line naming it before any check runs,
// wherever it comes from; a run that would check nothing, or not write the report asked for,
// fails; an empty shard of a sharded run passes.
INSTANTIATE_TEST_SUITE_P(
    GoogleTestSettings, HostileArgumentTest,
    testing::Values(
        ArgumentCase{
            "RepeatZero", {"--gtest_repeat=0"}, 2, invalid_value("--gtest_repeat=0", A_COUNT)},
        ArgumentCase{"RepeatOnce", {"--gtest_repeat=1"}, 0, "", {}, true},
        ArgumentCase{"RepeatMinusTwo",
                     {"--gtest_repeat=-2"},
                     2,
                     invalid_value("--gtest_repeat=-2", A_COUNT)},
        ArgumentCase{"RepeatZeroInTheEnvironment",
                     {},
                     2,
                     invalid_variable("GTEST_REPEAT=0", A_COUNT),
                     {"GTEST_REPEAT=0"}},
        ArgumentCase{"RepeatNotANumberInTheEnvironment",
                     {},
                     2,
                     invalid_variable("GTEST_REPEAT=abc", A_COUNT),
                     {"GTEST_REPEAT=abc"}},
        ArgumentCase{"ListingWithAFilterMatchingNothing",
                     {"--gtest_list_tests", "--gtest_filter=no_such_check"},
                     1,
                     FILTER_MATCHES_NOTHING + SEE_THE_CHECKS},
        ArgumentCase{"ColourBogus",
                     {"--gtest_color=bogus"},
                     2,
                     invalid_value("--gtest_color=bogus", "auto, yes or no")},
        ArgumentCase{"ColourBogusInTheEnvironment",
                     {},
                     2,
                     invalid_variable("GTEST_COLOR=bogus", "auto, yes or no"),
                     {"GTEST_COLOR=bogus"}},
        ArgumentCase{"SwitchWithAWord",
                     {"--gtest_shuffle=no"},
                     2,
                     invalid_value("--gtest_shuffle=no", "no value, or 0, 1, true or false")},
        ArgumentCase{"SwitchSpelledFalseInTheEnvironment",
                     {},
                     2,
                     invalid_variable("GTEST_SHUFFLE=false", "0 or 1"),
                     {"GTEST_SHUFFLE=false"}},
        ArgumentCase{
            "UnknownVariable",
            {},
            2,
            "unknown GoogleTest variable 'GTEST_FILTR=x' in the environment" + SEE_THE_OPTIONS,
            {"GTEST_FILTR=x"}},
        ArgumentCase{"HtmlReport",
                     {"--gtest_output=html:x"},
                     2,
                     invalid_value("--gtest_output=html:x", A_REPORT)},
        ArgumentCase{"ReportWithoutAPath",
                     {"--gtest_output=xml:"},
                     2,
                     invalid_value("--gtest_output=xml:", A_REPORT)},
        ArgumentCase{"XmlOutputFileEmpty",
                     {},
                     2,
                     invalid_variable("XML_OUTPUT_FILE=", "the path of the XML report"),
                     {"XML_OUTPUT_FILE="}},
        ArgumentCase{"ReportToAFullDevice",
                     {"--gtest_output=xml:/dev/full"},
                     1,
                     "cannot write the report \"/dev/full\": No space left on device",
                     {},
                     true},
        ArgumentCase{"ReportUnderAFile",
                     {"--gtest_output=json:/dev/null/report.json"},
                     2,
                     "cannot write the report \"/dev/null/report.json\": Not a directory"},
        ArgumentCase{"ReportOnADirectory",
                     {"--gtest_output=xml:ui"},
                     2,
                     "cannot write the report \"ui\": it is a directory; end the path with '/'"},
        ArgumentCase{"DeathTestStyleBogus",
                     {"--gtest_death_test_style=bogus"},
                     2,
                     invalid_value("--gtest_death_test_style=bogus", "fast or threadsafe")},
        ArgumentCase{"StreamToGarbage",
                     {"--gtest_stream_result_to=garbage"},
                     2,
                     invalid_value("--gtest_stream_result_to=garbage",
                                   "HOST:PORT, with a port from 1 to 65535")},
        ArgumentCase{"StreamToPortZero",
                     {"--gtest_stream_result_to=localhost:0"},
                     2,
                     invalid_value("--gtest_stream_result_to=localhost:0",
                                   "HOST:PORT, with a port from 1 to 65535")},
        // GoogleTest connects as it starts and aborts at its first report when that failed.
        ArgumentCase{"StreamToAClosedPort",
                     {"--gtest_stream_result_to=localhost:1"},
                     2,
                     "cannot stream results to 'localhost:1': Connection refused"},
        ArgumentCase{"StreamToAnUnknownHost",
                     {"--gtest_stream_result_to=host.invalid:9"},
                     2,
                     "cannot stream results to 'host.invalid:9': "},
        ArgumentCase{"RandomSeedAtItsLimit", {"--gtest_random_seed=99999"}, 0, "", {}, true},
        ArgumentCase{"RandomSeedAboveItsLimit",
                     {"--gtest_random_seed=100000"},
                     2,
                     invalid_value("--gtest_random_seed=100000", "a whole number from 0 to 99999")},
        ArgumentCase{
            "StackTraceDepthAtItsLimit", {"--gtest_stack_trace_depth=100"}, 0, "", {}, true},
        ArgumentCase{
            "StackTraceDepthAboveItsLimit",
            {"--gtest_stack_trace_depth=101"},
            2,
            invalid_value("--gtest_stack_trace_depth=101", "a whole number from 0 to 100")},
        ArgumentCase{"FlagFileWithoutAPath",
                     {"--gtest_flagfile="},
                     2,
                     invalid_value("--gtest_flagfile=", "the path of a flag file")},
        ArgumentCase{"FlagFileOfTheEnvironmentMissing",
                     {},
                     2,
                     "cannot use the flag file: cannot open \"no_such_flags\" in the working "
                     "directory ",
                     {"GTEST_FLAGFILE=no_such_flags"}},
        ArgumentCase{
            "EmptyShard", {}, 0, "", {"GTEST_TOTAL_SHARDS=9", "GTEST_SHARD_INDEX=8"}, true},
        ArgumentCase{"ShardIndexAtTheShardCount",
                     {},
                     2,
                     invalid_variable("GTEST_SHARD_INDEX=9",
                                      "a whole number from 0 to GTEST_TOTAL_SHARDS - 1"),
                     {"GTEST_TOTAL_SHARDS=9", "GTEST_SHARD_INDEX=9"}},
        ArgumentCase{"ShardCountWithoutIndex",
                     {},
                     2,
                     "GTEST_SHARD_INDEX is not set in the environment, GTEST_TOTAL_SHARDS is: set "
                     "both or neither",
                     {"GTEST_TOTAL_SHARDS=9"}}),
    [](const auto& info) { return info.param.name; });

}  // namespace

// --- Flag files ---------------------------------------------------------------------------------

struct FlagFileCase {
  std::string name;
  std::function<void(const fs::path& flags)> make;  // Makes "flags" in the scratch root.
  std::string piped_from;  // A shell command whose output is the flag file; empty: "flags".
  int exit_code;
  std::string message;  // The first words of standard error, which is one line; empty if none.
  bool checks_run = false;
};

std::ostream& operator<<(std::ostream& out, const FlagFileCase& c) { return out << c.name; }

class HostileFlagFileTest : public ScratchPackage,
                            public testing::WithParamInterface<FlagFileCase> {};

TEST_P(HostileFlagFileTest, EndsAtOnceWithItsOutcome) {
  const FlagFileCase& c = GetParam();
  write_layout(PIECES);
  c.make(root() / "flags");
  std::vector<std::string> argv{CHECK_EXECUTABLE, "--gtest_flagfile=flags"};
  if (!c.piped_from.empty()) {
    argv = {"/bin/sh", "-c", c.piped_from + R"( | exec "$0" --gtest_flagfile=/dev/stdin)",
            CHECK_EXECUTABLE};
  }
  const ProcessResult result = run_process(argv, bounded(root()));
  expect_ended_with(result, c.exit_code, c.message, c.checks_run);
}

constexpr std::size_t FLAG_FILE_CAP = std::size_t{1} << 20;

// A flag file of exactly `size` bytes holding one valid flag, which selects every check.
std::function<void(const fs::path&)> flag_file_of(std::size_t size) {
  return [size](const fs::path& flags) {
    const std::string flag = "--gtest_filter=*-";
    write_file(flags, flag + std::string(size - flag.size() - 1, 'x') + "\n");
  };
}

std::function<void(const fs::path&)> flag_lines(std::string lines) {
  return [lines = std::move(lines)](const fs::path& flags) { write_file(flags, lines); };
}

void nothing(const fs::path& /*flags*/) {}

const std::string CANNOT_USE = "cannot use the flag file: \"flags\" ";
const std::string IN_THE_FLAG_FILE = " in the flag file \"flags\"";

INSTANTIATE_TEST_SUITE_P(
    FlagFiles, HostileFlagFileTest,
    testing::Values(
        FlagFileCase{"FileOneByteBelowTheCap", flag_file_of(FLAG_FILE_CAP - 1), "", 0, "", true},
        FlagFileCase{"FileOfExactlyTheCap", flag_file_of(FLAG_FILE_CAP), "", 0, "", true},
        FlagFileCase{"FileOneByteAboveTheCap", flag_file_of(FLAG_FILE_CAP + 1), "", 2,
                     CANNOT_USE + "is larger than 1 MiB"},
        FlagFileCase{"PipeOfExactlyTheCap", flag_file_of(FLAG_FILE_CAP), "cat flags", 0, "", true},
        FlagFileCase{"PipeOneByteAboveTheCap", flag_file_of(FLAG_FILE_CAP + 1), "cat flags", 2,
                     "cannot use the flag file: \"/dev/stdin\" is larger than 1 MiB"},
        FlagFileCase{"TwoHundredMegabytePipe", nothing, "head -c 200000000 /dev/zero", 2,
                     "cannot use the flag file: \"/dev/stdin\" is larger than 1 MiB"},
        FlagFileCase{"TwoHundredMegabyteFile",
                     [](const fs::path& flags) {
                       write_file(flags, "--gtest_shuffle\n");
                       fs::resize_file(flags, std::uintmax_t{200} << 20);
                     },
                     "", 2, CANNOT_USE + "is larger than 1 MiB"},
        FlagFileCase{"FifoWithoutWriter",
                     [](const fs::path& flags) { ASSERT_EQ(mkfifo(flags.c_str(), 0600), 0); }, "",
                     0, "", true},
        FlagFileCase{"Directory", [](const fs::path& flags) { fs::create_directory(flags); }, "", 2,
                     CANNOT_USE + "is a directory, not a regular file or a pipe"},
        FlagFileCase{"LinkToDevZero",
                     [](const fs::path& flags) { fs::create_symlink("/dev/zero", flags); }, "", 2,
                     CANNOT_USE + "is a character device, not a regular file or a pipe"},
        FlagFileCase{"Missing", nothing, "", 2,
                     "cannot use the flag file: cannot open \"flags\" in the working directory "},
        FlagFileCase{"LineThatIsNotAFlag", flag_lines("--gtest_shuffle\ndefaults\n"), "", 2,
                     "'defaults'" + IN_THE_FLAG_FILE + " is not a GoogleTest flag"},
        FlagFileCase{"InvalidValue", flag_lines("--gtest_repeat=0\n"), "", 2,
                     "invalid value '--gtest_repeat=0'" + IN_THE_FLAG_FILE +
                         ": it takes a count of 1 or more"},
        FlagFileCase{"AnotherFlagFileNamed", flag_lines("--gtest_flagfile=flags\n"), "", 2,
                     "'--gtest_flagfile=flags'" + IN_THE_FLAG_FILE + " names another flag file"}),
    [](const auto& info) { return info.param.name; });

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

namespace {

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

}  // namespace

namespace {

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
