// The five-check executable as a user runs it: as a process, from a working directory, with a
// command line, judged by its report and exit status.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "check_report.hpp"
#include "process_runner.hpp"
#include "scratch_package.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::ProcessOptions;
using test_support::ProcessResult;
using test_support::run_process;

// Launches CHECK_EXECUTABLE as a child process and judges it by its exit status, its captured
// output and the check names its report marks OK, FAILED or RUN. Most tests go through
// run_checks(), which supplies the program and the working directory, and compare what
// checks_reported() extracts with ALL_CHECKS or a subset of it. Tests of the program as it stands
// run in PACKAGE_ROOT, while those that need another layout file or a flag file work in a
// ScratchPackage. Exit status 1 covers both a failed check and a selection that matches nothing; 2
// means an option was not accepted.
const std::string LAYOUT_CHECK = "dashboard_layout_grid_baseline_defines_three_column_shell";
// Bare check names, without the suite. Being a set, it ignores the order of the report and counts
// a repeated check once. It copies LAYOUT_CHECK during initialization, so that constant has to
// stay defined above it.
const std::set<std::string> ALL_CHECKS{
    LAYOUT_CHECK,
    "dashboard_layout_tests_missing_note_state_is_stable",
    "dashboard_layout_tests_refresh_and_selection_defaults",
    "dashboard_view_model_missing_note_defaults_to_missing_label",
    "dashboard_view_model_note_preview_single_line_and_truncated",
};

// The working directory decides which layout file is checked, because the program opens
// "ui/dashboard.slint" relative to it. `args` is a copy, so putting the program in front leaves
// the caller's list, often a test parameter, unchanged.
ProcessResult run_checks(const fs::path& working_directory, std::vector<std::string> args = {}) {
  args.insert(args.begin(), CHECK_EXECUTABLE);
  return run_process(args, {.working_directory = working_directory});
}

using test_support::checks_reported;

using test_support::ScratchPackage;

TEST(CheckExecutable, AllFivePassFromThePackageRoot) {
  const ProcessResult result = run_checks(PACKAGE_ROOT);
  EXPECT_EQ(result.exit_code, 0) << result.out;
  // Compared with the full set because a check that vanished from the program would leave the exit
  // status at 0.
  EXPECT_EQ(checks_reported(result.out, "OK"), ALL_CHECKS);
  EXPECT_TRUE(checks_reported(result.out, "FAILED").empty());
}

TEST_F(ScratchPackage, OnlyTheLayoutCheckFailsWithoutTheLayoutFile) {
  // fs::remove() deletes a directory only when it is empty and throws otherwise, so this relies on
  // the scratch package starting with no layout file in ui.
  fs::remove(root() / "ui");
  const ProcessResult result = run_checks(root());
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(checks_reported(result.out, "FAILED"), std::set<std::string>{LAYOUT_CHECK});
  EXPECT_EQ(checks_reported(result.out, "OK").size(), 4U) << result.out;
  EXPECT_NE(result.out.find("dashboard.slint: cannot open \"ui/dashboard.slint\""),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find(
                ": No such file or directory; run the checks from the package root, crates/app\n"),
            std::string::npos)
      << result.out;
}

// A layout file's content and the start of the output line that reports its failure. Whatever
// follows on that line is not compared.
struct LayoutCase {
  std::string name;
  std::string content;
  std::string message;  // Empty when the check passes.
};

// GoogleTest prints a parameter through this operator; without it a failure would show the bytes
// of the object instead of the case name.
std::ostream& operator<<(std::ostream& out, const LayoutCase& c) { return out << c.name; }

// Takes WithParamInterface rather than TestWithParam because ScratchPackage already brings in
// testing::Test, and a second copy of that base would be ambiguous.
class LayoutFileTest : public ScratchPackage, public testing::WithParamInterface<LayoutCase> {};

TEST_P(LayoutFileTest, FailsAtTheRightStep) {
  const LayoutCase& c = GetParam();
  write_layout(c.content);
  // The "*." stands for any suite. With the other four checks left out, the exit status speaks for
  // the layout check alone.
  const ProcessResult result = run_checks(root(), {"--gtest_filter=*." + LAYOUT_CHECK});
  if (c.message.empty()) {
    EXPECT_EQ(result.exit_code, 0) << result.out;
    EXPECT_EQ(checks_reported(result.out, "OK"), std::set<std::string>{LAYOUT_CHECK});
    return;
  }
  EXPECT_EQ(result.exit_code, 1) << result.out;
  EXPECT_EQ(checks_reported(result.out, "FAILED"), std::set<std::string>{LAYOUT_CHECK});
  // The line break in front anchors the message to the start of a line, so the same words quoted
  // in the middle of another line do not count.
  EXPECT_NE(result.out.find("\n" + c.message), std::string::npos) << result.out;
}

// These texts tell which of the two searches failed. "for card-data" is looked for first, so an
// empty file, which lacks both pieces, reports STEP_3 and never reaches STEP_4.
const std::string STEP_3 = R"(assertion failed: slint.contains("for card-data"))";
const std::string STEP_4 = R"(assertion failed: slint.contains("/ 3"))";

// The check is a plain substring search, not a parse, which is why pieces inside comments pass and
// a doubled space fails. The InvalidUtf8 content holds both pieces, so only its encoding can fail
// it: "for card-data / 3 " fills bytes 0 to 17, and the lead byte at offset 18 is followed by "("
// instead of a continuation byte.
INSTANTIATE_TEST_SUITE_P(
    Content, LayoutFileTest,
    testing::Values(LayoutCase{"BothPieces", "for card-data in cards: Card {}\nw: self.width / 3;",
                               ""},
                    LayoutCase{"BothInsideComments", "// for card-data\n/* / 3 */", ""},
                    LayoutCase{"Empty", "", STEP_3},
                    LayoutCase{"TwoSpacesAfterFor", "for  card-data / 3", STEP_3},
                    LayoutCase{"CapitalisedFor", "For card-data / 3", STEP_3},
                    LayoutCase{"NameWithoutHyphen", "for carddata / 3", STEP_3},
                    LayoutCase{"NoSpaceAfterSlash", "for card-data in x: C {} w: 9px/3;", STEP_4},
                    LayoutCase{"TwoSpacesAfterSlash", "for card-data w: 9px /  3;", STEP_4},
                    LayoutCase{"InvalidUtf8", "for card-data / 3 \xC3\x28",
                               "dashboard.slint: \"ui/dashboard.slint\" is not valid UTF-8 (byte "
                               "offset 18)"}),
    [](const auto& info) { return info.param.name; });

TEST_F(ScratchPackage, ADirectoryIsRefused) {
  // POSIX lets a directory be opened for reading, so a successful open does not prove there is a
  // file to read. The message has to name the real cause.
  fs::create_directory(layout_path());
  const ProcessResult result = run_checks(root(), {LAYOUT_CHECK});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.out.find("dashboard.slint: \"ui/dashboard.slint\" is a directory"),
            std::string::npos)
      << result.out;
}

TEST_F(ScratchPackage, AFifoWithoutWriterIsRefusedAtOnce) {
  // Opening a FIFO for reading normally blocks until some process opens it for writing, and none
  // does here. A program that simply opened the path would hang, which the timed_out expectation
  // below would show.
  ASSERT_EQ(mkfifo(layout_path().c_str(), 0600), 0);
  const ProcessResult result = run_checks(root(), {LAYOUT_CHECK});
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.out.find("dashboard.slint: \"ui/dashboard.slint\" is a FIFO"), std::string::npos)
      << result.out;
}

struct SelectionCase {
  std::string name;
  std::vector<std::string> args;
  std::set<std::string> checks_run;
};

std::ostream& operator<<(std::ostream& out, const SelectionCase& c) { return out << c.name; }

class SelectionTest : public testing::TestWithParam<SelectionCase> {};

// The reported set must match exactly, so a check that ran without being selected fails the test
// as much as one that was skipped. The standard error is shown as well because a rejected command
// line explains itself there.
TEST_P(SelectionTest, RunsExactlyTheSelectedChecks) {
  const SelectionCase& c = GetParam();
  const ProcessResult result = run_checks(PACKAGE_ROOT, c.args);
  EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
  EXPECT_EQ(checks_reported(result.out, "OK"), c.checks_run);
}

// Words match anywhere in a check name, several words widen the selection, and a filter narrows
// it. "missing" alone fits two checks, and "*view_model*" leaves one of them. In the last case
// each check is reported three times, which the set folds into one entry.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, SelectionTest,
    testing::Values(SelectionCase{"NoArguments", {}, ALL_CHECKS},
                    SelectionCase{"Filter",
                                  {"--gtest_filter=*missing_note*"},
                                  {"dashboard_layout_tests_missing_note_state_is_stable",
                                   "dashboard_view_model_missing_note_defaults_to_missing_label"}},
                    SelectionCase{"NegativeFilter",
                                  {"--gtest_filter=-*.dashboard_layout_*"},
                                  {"dashboard_view_model_missing_note_defaults_to_missing_label",
                                   "dashboard_view_model_note_preview_single_line_and_truncated"}},
                    SelectionCase{"BareWord",
                                  {"defaults"},
                                  {"dashboard_layout_tests_refresh_and_selection_defaults",
                                   "dashboard_view_model_missing_note_defaults_to_missing_label"}},
                    SelectionCase{"SeveralWordsSelectAnyOfThem",
                                  {"truncated", "stable"},
                                  {"dashboard_view_model_note_preview_single_line_and_truncated",
                                   "dashboard_layout_tests_missing_note_state_is_stable"}},
                    SelectionCase{"WordMatchesTheNameNotTheSuite",
                                  {"tests_refresh"},
                                  {"dashboard_layout_tests_refresh_and_selection_defaults"}},
                    SelectionCase{"WordAndFilterBothApply",
                                  {"missing", "--gtest_filter=*view_model*"},
                                  {"dashboard_view_model_missing_note_defaults_to_missing_label"}},
                    SelectionCase{"ShuffledAndRepeated",
                                  {"--gtest_shuffle", "--gtest_repeat=3", "--gtest_random_seed=7"},
                                  ALL_CHECKS}),
    [](const auto& info) { return info.param.name; });

TEST(CheckExecutable, ListsTheFiveChecksWithoutRunningThem) {
  const ProcessResult result = run_checks(PACKAGE_ROOT, {"--gtest_list_tests"});
  EXPECT_EQ(result.exit_code, 0);
  for (const std::string& name : ALL_CHECKS) {
    // GoogleTest indents each listed test by two spaces under its suite. The indent and the line
    // break make this match a whole name rather than part of a longer one.
    EXPECT_NE(result.out.find("  " + name + "\n"), std::string::npos) << name;
  }
  EXPECT_TRUE(checks_reported(result.out, "RUN").empty());
}

// `message` leaves out the program name and the final line break, which the test adds around it.
struct RejectedCase {
  std::string name;
  std::vector<std::string> args;
  int exit_code;
  std::string message;
};

std::ostream& operator<<(std::ostream& out, const RejectedCase& c) { return out << c.name; }

class RejectedCommandLineTest : public testing::TestWithParam<RejectedCase> {};

// Both streams are compared whole: an empty standard output shows that GoogleTest never began its
// report, and the equality on standard error rules out a second line.
TEST_P(RejectedCommandLineTest, PrintsOneLineAndRunsNothing) {
  const RejectedCase& c = GetParam();
  const ProcessResult result = run_checks(PACKAGE_ROOT, c.args);
  EXPECT_EQ(result.exit_code, c.exit_code);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "dashboard_layout_tests: " + c.message + "\n");
}

// The wording follows the arguments. A filter without a suite part gets the '*.PATTERN' hint,
// while "*.no_such_check" does not. In the last two cases word and filter each match something
// alone, "*grid*" the layout check and "missing" two others, but no check satisfies both. A valid
// word such as "defaults" does not rescue a line with an unknown option.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, RejectedCommandLineTest,
    testing::Values(
        RejectedCase{"MistypedGoogleTestFlag",
                     {"--gtest_fliter=*"},
                     2,
                     "unknown GoogleTest flag '--gtest_fliter=*'; run 'dashboard_layout_tests "
                     "--help' to see the options"},
        RejectedCase{"GoogleTestFlagWithInvalidValue",
                     {"--gtest_repeat=abc"},
                     2,
                     "invalid value '--gtest_repeat=abc': it takes a count of 1 or more, or -1 to "
                     "repeat until stopped; run 'dashboard_layout_tests --help' to see the "
                     "options"},
        RejectedCase{"UnknownShortOption",
                     {"defaults", "-x"},
                     2,
                     "unknown option '-x'; run 'dashboard_layout_tests --help' to see the options"},
        RejectedCase{"WordMatchingNoCheck",
                     {"no_such_check"},
                     1,
                     "no check name contains 'no_such_check'; run 'dashboard_layout_tests "
                     "--gtest_list_tests' to see the checks"},
        RejectedCase{"FilterMatchingNoCheck",
                     {"--gtest_filter=no_such_check"},
                     1,
                     "the filter matches no check (it matches 'dashboard_layout_tests.CHECK' "
                     "names: try '*.PATTERN'); run 'dashboard_layout_tests "
                     "--gtest_list_tests' to see the checks"},
        RejectedCase{"FilterWithSuiteMatchingNoCheck",
                     {"--gtest_filter=*.no_such_check"},
                     1,
                     "the filter matches no check; run 'dashboard_layout_tests "
                     "--gtest_list_tests' to see the checks"},
        RejectedCase{"WordAndFilterEachMatchingOtherChecks",
                     {"--gtest_filter=*grid*", "missing"},
                     1,
                     "no check name contains 'missing' and matches the filter; run "
                     "'dashboard_layout_tests --gtest_list_tests' to see the checks"},
        RejectedCase{"WordsAndFilterEachMatchingOtherChecks",
                     {"--gtest_filter=*grid*", "missing", "truncated"},
                     1,
                     "no check name contains 'missing' or 'truncated' and matches the filter; "
                     "run 'dashboard_layout_tests --gtest_list_tests' to see the checks"}),
    [](const auto& info) { return info.param.name; });

TEST_F(ScratchPackage, AnUnknownOptionInAFlagFileIsRejected) {
  const fs::path flags = root() / "flags";
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // program starts. Its first line is valid, which shows that one bad flag rejects the whole file.
  std::ofstream{flags} << "--gtest_repeat=2\n--gtest_shufle\n";
  const ProcessResult result = run_checks(root(), {"--gtest_flagfile=flags"});
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "dashboard_layout_tests: unknown GoogleTest flag '--gtest_shufle' in the flag file "
            "\"flags\"; run 'dashboard_layout_tests --help' to see the options\n");
}

// GTEST_FLAGFILE is read as --gtest_flagfile is, before the command line, which overrides it.
TEST_F(ScratchPackage, TheEnvironmentsFlagFileIsReadAndTheCommandLineOverridesIt) {
  // A scratch package has no layout file of its own, and the layout check runs in both halves of
  // this test, so it needs content that passes.
  write_layout("for card-data in cards: Card {}\nw: self.width / 3;");
  std::ofstream{root() / "flags"} << "--gtest_filter=*." + LAYOUT_CHECK + "\n";
  // run_checks() has no way to pass an environment, so this test calls run_process() itself.
  // "flags" is resolved in the child's working directory.
  const ProcessOptions options{.working_directory = root(),
                               .environment = {"GTEST_FLAGFILE=flags"}};
  const ProcessResult from_file = run_process({CHECK_EXECUTABLE}, options);
  EXPECT_EQ(from_file.exit_code, 0) << from_file.out << from_file.err;
  EXPECT_EQ(checks_reported(from_file.out, "OK"), std::set<std::string>{LAYOUT_CHECK});
  // If the file were applied after the command line, its filter would win and only the layout
  // check would run.
  const ProcessResult overridden = run_process({CHECK_EXECUTABLE, "--gtest_filter=*"}, options);
  EXPECT_EQ(overridden.exit_code, 0) << overridden.out << overridden.err;
  EXPECT_EQ(checks_reported(overridden.out, "OK"), ALL_CHECKS);
}

TEST(CheckExecutable, HelpShowsGoogleTestFlagsAndWords) {
  const ProcessResult result = run_checks(PACKAGE_ROOT, {"--help"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_NE(result.out.find("--gtest_filter="), std::string::npos);
  EXPECT_NE(result.out.find("WORD..."), std::string::npos);
  EXPECT_TRUE(checks_reported(result.out, "RUN").empty());
}

// --version prints the program and its version on one line, as GNU programs do, whatever
// words come with it, and runs nothing.
TEST(CheckExecutable, VersionIsOneLineAndRunsNothing) {
  // The first element spells out its type because the braced list needs one to deduce; the second
  // is converted to it. "layout" would select checks on its own, so that case shows that --version
  // takes precedence.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--version"}, {"layout", "--version"}}) {
    const ProcessResult result = run_checks(PACKAGE_ROOT, args);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, "dashboard_layout_tests " PROJECT_VERSION "\n");
    EXPECT_EQ(result.err, "");
  }
}

// Each check's reported source position is where its name stands in the check source.
TEST_F(ScratchPackage, ReportsPointAtTheCheckNames) {
  const fs::path report = root() / "report.xml";
  // The checks run in the real package while the report lands in the scratch directory, so nothing
  // is written into the source tree.
  const ProcessResult result = run_checks(PACKAGE_ROOT, {"--gtest_output=xml:" + report.string()});
  ASSERT_EQ(result.exit_code, 0) << result.out;

  std::ifstream source_file{fs::path{PACKAGE_ROOT} / "tests" / "dashboard_layout_tests.cpp"};
  std::vector<std::string> source_lines;
  for (std::string line; std::getline(source_file, line);) {
    source_lines.push_back(line);
  }
  std::ifstream report_file{report};
  // Read as one string because a testcase element spans several lines. The empty braces make the
  // end-of-stream iterator.
  const std::string xml{std::istreambuf_iterator<char>{report_file}, {}};
  // Each testcase element, up to the span of the name among its properties.
  const std::regex testcase{R"re(<testcase name="([a-z_]+)" file="([^"]+)" line="(\d+)"[^]*?)re"
                            R"re(<property name="name_span" value="(\d+):(\d+)-(\d+):(\d+)"/>)re"};
  std::set<std::string> located;
  // The iterator refers to both `xml` and `testcase` without copying them, so they must stay named
  // objects that outlive the loop.
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), testcase);
       it != std::sregex_iterator(); ++it) {
    // Groups 1 to 3 are the name, file and line of the element; 4 to 7 are the span's start line,
    // start column, end line and end column.
    const std::string name = (*it)[1];
    const std::size_t line = std::stoul((*it)[3]);
    const std::size_t start_col = std::stoul((*it)[5]);
    EXPECT_EQ((*it)[2], "crates/app/tests/dashboard_layout_tests.cpp");
    EXPECT_EQ((*it)[4], (*it)[3]) << name;
    EXPECT_EQ((*it)[6], (*it)[3]) << name;
    // The end column is one past the name: LAYOUT_CHECK has 57 characters, so starting at column 6
    // it would end at 63.
    EXPECT_EQ(std::stoul((*it)[7]), start_col + name.size()) << name;
    // Lines count from 1 and the vector from 0. These two assertions keep `line - 1` from wrapping
    // around or reading past the end.
    ASSERT_GE(line, 1U);
    ASSERT_LE(line, source_lines.size());
    // With column 0, `start_col - 1` would wrap to npos, the very value find() returns for a
    // missing name, and the comparison below would pass wrongly.
    ASSERT_GE(start_col, 1U);
    // The parentheses keep a name from matching where it is only the beginning of a longer one.
    EXPECT_EQ(source_lines[line - 1].find(name + "()"), start_col - 1)
        << name << " at " << line << ":" << start_col;
    located.insert(name);
  }
  // Without this, a report in which the pattern matched nothing would skip the loop and pass.
  EXPECT_EQ(located, ALL_CHECKS);
}

}  // namespace
