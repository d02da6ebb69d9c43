// The executable against hostile command lines: huge or not UTF-8 arguments, unknown options,
// filters that match nothing and GoogleTest's own settings. Each is one line and an exit status,
// before any check runs.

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

// --- Command lines ------------------------------------------------------------------------------

struct ArgumentCase {
  // Becomes the last part of the test's name, so GoogleTest needs it unique within its table and
  // made of letters, digits and underscores only.
  std::string name;
  // The arguments after the program's own name. Cases that test only the environment leave this
  // empty, which is a run without arguments.
  std::vector<std::string> args;
  // In the tables below, 2 stands for a setting refused before any check runs, 1 for words or a
  // filter that match no check and for a report that fails once the checks have run, and 0 for
  // success.
  int exit_code;
  // Being only the beginning, it can stop where the rest depends on the machine:
  // StreamToAnUnknownHost ends at the colon before the resolver's own words, and
  // FlagFileOfTheEnvironmentMissing just before the path of the working directory.
  std::string message;  // The first words of standard error, which is one line; empty if none.
  // The cases are filled in by position, so one that sets only `checks_run` still has to write
  // `{}` here first, as RepeatOnce does.
  std::vector<std::string> environment{};  // "NAME=value" settings added for the run.
  // True also for a failure that shows only once the report is written, as with
  // ReportToAFullDevice: the file opens, the checks run, and then the write fails.
  // ReportUnderAFile leaves it false, because that path is refused beforehand.
  bool checks_run = false;                 // Whether checks run before the outcome is known.
};

// GoogleTest prints a parameter through this operator when a case fails. Without it, it would fall
// back to dumping the bytes of the struct; with it, arguments of 100,000 bytes or words stay out
// of the test log. It has to be in the namespace of ArgumentCase to be found.
std::ostream& operator<<(std::ostream& out, const ArgumentCase& c) { return out << c.name; }

// Needs no state of its own: every case is one separate run of the executable. The three tables
// below all feed the one test body, and each has its own prefix, so a case name may recur in
// another table.
class HostileArgumentTest : public testing::TestWithParam<ArgumentCase> {};

// Starts the executable once with the case's arguments and extra environment, then compares the
// exit status and standard error with what the case states. A new hostile input therefore needs
// only a new row in one of the tables.
TEST_P(HostileArgumentTest, EndsAtOnceWithOneLine) {
  const ArgumentCase& c = GetParam();
  // The package root matters to cases with relative paths: "--gtest_output=xml:ui" is refused only
  // because `ui` is a directory there, and "no_such_flags" must not exist there. Checks that do
  // run also read the layout file by a relative path.
  const ProcessResult result = run_bounded(c.args, c.environment, PACKAGE_ROOT);
  expect_ended_with(result, c.exit_code, c.message, c.checks_run);
}

// Parentheses pick the constructor that takes a count and a character; braces would mean a list of
// characters. Linux limits a single argument to 128 KiB (131,072 bytes) with the usual 4 KiB
// pages, so this size still fits with "--gtest_filter=" in front, at 100,015 bytes. A much larger
// one would make the start itself fail, before the executable could answer.
const std::string HUNDRED_KB(100'000, 'x');
// Starts with "; " because it is appended to the message proper. It closes messages about an
// option or setting that was refused, which go with exit status 2; SEE_THE_CHECKS closes those
// about words or filters that match nothing, which go with 1.
const std::string SEE_THE_OPTIONS = "; run 'dashboard_layout_tests --help' to see the options";
// Does not quote the filter, so the same text serves a filter of 100,000 bytes, one that is not
// UTF-8 and one given along with a listing. The hint is there because a filter is matched against
// the whole name, prefix included: a bare word without wildcards misses even a check whose name
// contains it.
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

// Ends in a space because the quoted words follow directly. The first five words are shown and the
// rest only counted: 6 words end in "or 1 more", and 100,000 words in "or 99995 more", which is
// 100,000 - 5. The CommandLines table spells this phrase out itself, so a new wording has to be
// changed there too.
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

// Builds the whole line expected for a refused command-line setting. With "--gtest_color=bogus"
// and "auto, yes or no" it gives "invalid value '--gtest_color=bogus': it takes auto, yes or no",
// followed by SEE_THE_OPTIONS. `setting` goes in as it is, neither shortened nor escaped, so a
// setting over 60 characters or with control characters needs its message written out instead.
std::string invalid_value(const std::string& setting, const std::string& expected) {
  return "invalid value '" + setting + "': it takes " + expected + SEE_THE_OPTIONS;
}

// The counterpart for a setting from the environment; `setting` must repeat the case's own
// "NAME=value" string. What is accepted can differ from the option of the same purpose:
// --gtest_shuffle takes true and false, GTEST_SHUFFLE only 0 or 1, since GoogleTest reads any
// value but "0" in such a variable as on, "false" included.
std::string invalid_variable(const std::string& setting, const std::string& expected) {
  return "invalid value '" + setting + "' in the environment: it takes " + expected +
         SEE_THE_OPTIONS;
}

// Shared by the option and the variable, which have to describe the range in the same words. The
// cases sit around its gaps: 0 lies between the two accepted forms, -2 just below -1, and "abc" is
// no number at all.
const std::string A_COUNT = "a count of 1 or more, or -1 to repeat until stopped";
// Expected both for an unknown format ("html:x") and for a colon with no path after it ("xml:").
// The final '/' is what marks a directory, so "xml:ui" passes this rule as a file and is refused
// later, with a message of its own, because `ui` is a directory.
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
