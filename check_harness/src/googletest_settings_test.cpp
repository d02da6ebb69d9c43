#include "googletest_settings.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "command_line.hpp"

namespace check_harness::detail {
namespace {

namespace fs = std::filesystem;

// Where GoogleTest reads a setting.
enum class Place { CommandLine, FlagFile, Environment };

// Completes the message of a failed expectation, as in "repeat=0 in a flag file".
std::ostream& operator<<(std::ostream& out, Place place) {
  switch (place) {
    case Place::CommandLine:
      return out << "on the command line";
    case Place::FlagFile:
      return out << "in a flag file";
    case Place::Environment:
      return out << "in the environment";
  }
  return out;
}

// A flag file of its own holding `lines`, removed when it goes out of scope.
class FlagFile {
 public:
  // The process id keeps concurrent runs apart and the counter keeps files within one run apart:
  // the first file of process 42 is googletest_settings_test_42_1.flags.
  explicit FlagFile(const std::string& lines)
      : path_(fs::temp_directory_path() / ("googletest_settings_test_" + std::to_string(getpid()) +
                                           "_" + std::to_string(++made_) + ".flags")) {
    // The temporary stream is closed at the end of this statement, so the content is on disk
    // before a reader opens the path.
    std::ofstream{path_, std::ios::binary} << lines;
  }
  // A copy would share the path, and the first of the two to be destroyed would remove the other's
  // file.
  FlagFile(const FlagFile&) = delete;
  FlagFile& operator=(const FlagFile&) = delete;
  ~FlagFile() { fs::remove(path_); }

  [[nodiscard]] std::string path() const { return path_.string(); }
  [[nodiscard]] std::string flag() const { return "--gtest_flagfile=" + path(); }

 private:
  static inline int made_ = 0;
  fs::path path_;
};

std::string environment_name(const std::string& setting) {
  std::string name = "GTEST_";
  for (const char c : setting) {
    // std::toupper() is undefined for a negative char, hence the cast. Underscores stay as they
    // are: "random_seed" gives GTEST_RANDOM_SEED.
    name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return name;
}

// Whether the command line `args` passes the screening as the check program applies it: its flag
// files expanded, then each GoogleTest flag checked.
bool command_line_accepted(const std::vector<std::string>& args) {
  std::vector<const char*> argv;
  argv.reserve(args.size());
  for (const std::string& arg : args) {
    argv.push_back(arg.c_str());
  }
  // The second argument is where the check program passes GTEST_FLAGFILE; null stands for that
  // variable being unset. The pointers in argv borrow from `args`, which outlives the call.
  const ExpandedCommandLine expanded = expanded_command_line(argv, nullptr);
  return expanded.error.empty() &&
         std::all_of(expanded.args.begin(), expanded.args.end(), [](const std::string& arg) {
           // Arguments without the prefix are not judged here, and an unknown flag counts as
           // refused just like an invalid value.
           return !arg.starts_with("--gtest_") ||
                  check_googletest_flag(arg).verdict == FlagVerdict::Valid;
         });
}

bool environment_accepted(const std::vector<std::string>& entries) {
  std::vector<const char*> environment;
  // One more than the entries, for the null pointer that ends the array as it ends environ.
  environment.reserve(entries.size() + 1);
  for (const std::string& entry : entries) {
    environment.push_back(entry.c_str());
  }
  environment.push_back(nullptr);
  return !invalid_googletest_environment(environment.data()).has_value();
}

// Whether --gtest_<setting>=<value> is accepted in `place`.
bool accepted(Place place, const std::string& setting, const std::string& value) {
  const std::string flag = "--gtest_" + setting + "=" + value;
  switch (place) {
    case Place::CommandLine:
      return command_line_accepted({flag});
    case Place::FlagFile: {
      // The file must exist until the screening has read it; it is removed only after the result
      // of the return statement has been computed.
      const FlagFile file{flag + "\n"};
      return command_line_accepted({file.flag()});
    }
    case Place::Environment:
      return environment_accepted({environment_name(setting) + "=" + value});
  }
  return false;
}

// One table row. The shard test reuses it with other meanings: `setting` holds the shard count and
// `value` the index.
struct Limit {
  std::string setting;
  std::string value;
  bool accepted;
};

// More digits than any 64-bit integer holds.
const std::string OVERFLOW_VALUE = "99999999999999999999";

// Each numeric setting at each of its bounds, one below and one above it, and at overflow.
const std::vector<Limit> NUMERIC_LIMITS{
    {"repeat", "1", true},
    {"repeat", "0", false},
    {"repeat", "-1", true},
    {"repeat", "-2", false},
    {"repeat", "2147483646", true},
    {"repeat", "2147483647", true},
    {"repeat", "2147483648", false},
    {"repeat", OVERFLOW_VALUE, false},
    {"repeat", "-" + OVERFLOW_VALUE, false},
    {"random_seed", "0", true},
    {"random_seed", "-1", false},
    {"random_seed", "99998", true},
    {"random_seed", "99999", true},
    {"random_seed", "100000", false},
    {"random_seed", OVERFLOW_VALUE, false},
    {"random_seed", "-" + OVERFLOW_VALUE, false},
    {"stack_trace_depth", "0", true},
    {"stack_trace_depth", "-1", false},
    {"stack_trace_depth", "99", true},
    {"stack_trace_depth", "100", true},
    {"stack_trace_depth", "101", false},
    {"stack_trace_depth", OVERFLOW_VALUE, false},
    {"stack_trace_depth", "-" + OVERFLOW_VALUE, false},
    {"stream_result_to", "localhost:1", true},
    {"stream_result_to", "localhost:0", false},
    {"stream_result_to", "localhost:65534", true},
    {"stream_result_to", "localhost:65535", true},
    {"stream_result_to", "localhost:65536", false},
    {"stream_result_to", "localhost:" + OVERFLOW_VALUE, false},
    // Empty, or without one of its parts.
    {"repeat", "", false},
    {"random_seed", "", false},
    {"stack_trace_depth", "", false},
    {"stream_result_to", "localhost:", false},
    {"stream_result_to", ":80", false},
    {"stream_result_to", "localhost", false},
};

TEST(GoogleTestSettings, NumericValuesAreTakenUpToTheirBoundsAndNoFurtherWhereverTheyStand) {
  for (const Limit& limit : NUMERIC_LIMITS) {
    for (const Place place : {Place::CommandLine, Place::FlagFile, Place::Environment}) {
      // A failed EXPECT does not end the test, so one run reports every row and place that
      // disagrees.
      EXPECT_EQ(accepted(place, limit.setting, limit.value), limit.accepted)
          << limit.setting << "=" << limit.value << " " << place;
    }
  }
}

struct PlacedValue {
  std::string setting;
  std::string value;
  bool on_command_line;  // Taken on the command line and in a flag file.
  bool in_environment;
};

// The settings that take a word: an empty value is none of their words anywhere, and a switch
// takes true and false where GoogleTest parses them (its command line), but not in the
// environment, where it reads anything but 0 as on.
TEST(GoogleTestSettings, WordsAreTakenWhereGoogleTestReadsThem) {
  const std::vector<PlacedValue> values{
      {"color", "", false, false},
      {"color", "auto", true, true},
      {"color", "YES", true, true},
      {"color", "f", true, true},
      {"color", "maybe", false, false},
      {"shuffle", "true", true, false},
      {"shuffle", "false", true, false},
      {"shuffle", "1", true, true},
      {"shuffle", "0", true, true},
      {"shuffle", "", false, false},
      {"shuffle", "True", false, false},
      {"shuffle", "2", false, false},
      {"death_test_style", "", false, false},
      {"death_test_style", "fast", true, true},
  };
  for (const PlacedValue& v : values) {
    for (const Place place : {Place::CommandLine, Place::FlagFile, Place::Environment}) {
      const bool expected = place == Place::Environment ? v.in_environment : v.on_command_line;
      EXPECT_EQ(accepted(place, v.setting, v.value), expected)
          << v.setting << "=\"" << v.value << "\" " << place;
    }
  }
}

// A flag without '=': a switch is on, and every setting that takes a value is refused, on the
// command line and in a flag file alike.
TEST(GoogleTestSettings, AFlagWithoutAValueIsASwitchOrRefused) {
  const std::vector<std::pair<std::string, bool>> flags{
      {"shuffle", true},           {"list_tests", true}, {"repeat", false},
      {"random_seed", false},      {"color", false},     {"death_test_style", false},
      {"output", false},           {"filter", false},    {"stack_trace_depth", false},
      {"stream_result_to", false},
  };
  for (const auto& [setting, taken] : flags) {
    const std::string flag = "--gtest_" + setting;
    const FlagFile file{flag + "\n"};
    EXPECT_EQ(command_line_accepted({flag}), taken) << flag << " on the command line";
    EXPECT_EQ(command_line_accepted({file.flag()}), taken) << flag << " in a flag file";
  }
}

// GoogleTest skips the blank lines of a flag file, and so does the screening.
TEST(FlagFileLines, BlankOnesAreSkipped) {
  const FlagFile file{"\n--gtest_shuffle\n\n\n--gtest_repeat=2\n\n"};
  const std::string flag = file.flag();
  const ExpandedCommandLine expanded = expanded_command_line(std::vector{flag.c_str()}, nullptr);
  EXPECT_EQ(expanded.error, "");
  EXPECT_EQ(expanded.args, (std::vector<std::string>{"--gtest_shuffle", "--gtest_repeat=2"}));
}

// --gtest_flagfile names its file after '='; alone, or with nothing after it, it names none.
TEST(FlagFileLines, AFlagFileFlagWithoutAPathIsRefused) {
  for (const char* flag : {"--gtest_flagfile", "--gtest_flagfile="}) {
    EXPECT_EQ(expanded_command_line(std::vector{flag}, nullptr).error,
              "invalid value '" + std::string{flag} + "': it takes the path of a flag file");
  }
}

// The shard count and index are read from the environment alone, and only together.
TEST(GoogleTestSettings, ShardsAreTakenUpToTheirBoundsAndNoFurther) {
  // The count is taken from 1 to 2147483647 and the index from 0 to one below the count: with 9
  // shards, index 8 is taken and 9 is refused.
  const std::vector<Limit> shards{
      {"2147483647", "0", true},
      {"2147483648", "0", false},
      {OVERFLOW_VALUE, "0", false},
      {"1", "0", true},
      {"0", "0", false},
      {"9", "0", true},
      {"9", "-1", false},
      {"9", "7", true},
      {"9", "8", true},
      {"9", "9", false},
      {"9", OVERFLOW_VALUE, false},
      {"9", "-" + OVERFLOW_VALUE, false},
  };
  for (const auto& [total, index, taken] : shards) {
    // Both variables go into one environment because the index can only be judged against the
    // count.
    EXPECT_EQ(environment_accepted({"GTEST_TOTAL_SHARDS=" + total, "GTEST_SHARD_INDEX=" + index}),
              taken)
        << total << " shards, index " << index;
  }
}

// Each of the two alone is refused, naming the one that is missing.
TEST(GoogleTestSettings, AShardCountOrIndexAloneIsRefusedNamingTheOther) {
  const std::vector<std::pair<std::string, std::string>> alone{
      {"GTEST_TOTAL_SHARDS=2",
       "GTEST_SHARD_INDEX is not set in the environment, GTEST_TOTAL_SHARDS is: set both or "
       "neither"},
      {"GTEST_SHARD_INDEX=0",
       "GTEST_TOTAL_SHARDS is not set in the environment, GTEST_SHARD_INDEX is: set both or "
       "neither"},
  };
  for (const auto& [entry, message] : alone) {
    const std::vector<const char*> environment{entry.c_str(), nullptr};
    EXPECT_EQ(invalid_googletest_environment(environment.data()), message) << entry;
  }
}

// GoogleTest opens GTEST_SHARD_STATUS_FILE whatever it holds, and fails on an empty path; an
// empty XML_OUTPUT_FILE names no report.
TEST(GoogleTestSettings, AnEmptyPathForAFileIsRefused) {
  for (const std::string variable : {"GTEST_SHARD_STATUS_FILE", "XML_OUTPUT_FILE"}) {
    const std::string entry = variable + "=";
    const std::vector<const char*> environment{entry.c_str(), nullptr};
    const auto problem = invalid_googletest_environment(environment.data());
    ASSERT_TRUE(problem.has_value()) << entry;
    EXPECT_TRUE(problem->starts_with("invalid value '" + entry + "' in the environment: it takes "))
        << *problem;
  }
}

// `name` labels failures and also steers the setup: "Missing" is the case for which nothing is
// created.
struct FlagFileError {
  std::string name;
  std::string content;  // What the flag file holds; it is a directory when this is "/".
  std::string message;  // The line, with PATH where the file's path is shown.
};

// The escaped path is shown in every error about a flag file: in the errors of its reading, and
// in those about one of its lines, whose text holds no path of its own.
TEST(FlagFileErrors, ShowThePathEscapedOnOneLine) {
  const std::vector<FlagFileError> errors{
      {"Missing", "", "cannot use the flag file: cannot open PATH: No such file or directory"},
      {"Directory", "/",
       "cannot use the flag file: PATH is a directory, not a regular file or a pipe"},
      {"OneByteAboveTheCap", std::string(MAX_FLAG_FILE_BYTES + 1, '\n'),
       "cannot use the flag file: PATH is larger than 1 MiB"},
      {"NotAFlag", "defaults\n", "'defaults' in the flag file PATH is not a GoogleTest flag"},
      {"UnknownFlag", "--gtest_shufle\n",
       "unknown GoogleTest flag '--gtest_shufle' in the flag file PATH"},
      {"InvalidValue", "--gtest_repeat=0\n",
       "invalid value '--gtest_repeat=0' in the flag file PATH: it takes a count of 1 or more"},
      {"AnotherFlagFile", "--gtest_flagfile=x\n",
       "'--gtest_flagfile=x' in the flag file PATH names another flag file; GoogleTest reads one "
       "level only"},
  };
  const fs::path folder =
      fs::temp_directory_path() / ("flag_file_errors_" + std::to_string(getpid()));
  fs::create_directories(folder);
  // Between them the names hold an escape sequence, a line break, DEL, a byte that is never valid
  // in UTF-8, and a control character encoded in two bytes.
  for (const std::string name : {"flags\x1B[31m\xFF", "two\nlines", "\x7F\xC2\x9B"}) {
    const fs::path path = folder / name;
    // The expected text is built with shown_argument() itself, so this comparison shows that the
    // path is escaped, not how; the scan for control characters below does not depend on it.
    const std::string shown = "\"" + shown_argument(path.string()) + "\"";
    for (const FlagFileError& e : errors) {
      // The previous case may have left a file or a directory here; remove_all() clears either and
      // accepts a path that does not exist.
      fs::remove_all(path);
      if (e.content == "/") {
        fs::create_directory(path);
      } else if (e.name != "Missing") {
        std::ofstream{path, std::ios::binary} << e.content;
      }
      std::string expected = e.message;
      // Only the first PATH is replaced, so a message in the table can hold the placeholder just
      // once.
      expected.replace(expected.find("PATH"), 4, shown);
      const std::string flag = "--gtest_flagfile=" + path.string();
      const std::vector<const char*> args{flag.c_str()};
      // The same file is named once by a flag and once through the environment's argument with an
      // empty command line; both routes must give the same message.
      for (const std::string& error : {expanded_command_line(args, nullptr).error,
                                       expanded_command_line({}, path.c_str()).error}) {
        EXPECT_TRUE(error.starts_with(expected)) << e.name << ": " << error;
        // A line break is 0x0A, so this also proves that the error is one line. Without the cast,
        // bytes from 0x80 up could be negative and count as control characters.
        EXPECT_TRUE(std::none_of(
            error.begin(), error.end(),
            [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == '\x7F'; }))
            << e.name << ": " << error;
      }
    }
  }
  fs::remove_all(folder);
}

// The files that GTEST_SHARD_STATUS_FILE and TEST_PREMATURE_EXIT_FILE name, in a folder of
// their own.
class GoogleTestFiles : public testing::Test {
 protected:
  GoogleTestFiles()
      : folder_(fs::temp_directory_path() /
                ("googletest_files_" + std::to_string(getpid()) + "_" +
                 testing::UnitTest::GetInstance()->current_test_info()->name())) {
    fs::create_directories(folder_);
  }
  GoogleTestFiles(const GoogleTestFiles&) = delete;
  GoogleTestFiles& operator=(const GoogleTestFiles&) = delete;
  ~GoogleTestFiles() override { fs::remove_all(folder_); }

  // create_googletest_files() on `entries`.
  static std::optional<std::string> created(const std::vector<std::string>& entries) {
    std::vector<const char*> environment;
    environment.reserve(entries.size() + 1);
    for (const std::string& entry : entries) {
      environment.push_back(entry.c_str());
    }
    environment.push_back(nullptr);
    return create_googletest_files(environment.data());
  }

  [[nodiscard]] std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator{folder_}) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  [[nodiscard]] std::string in_folder(const std::string& name) const {
    return (folder_ / name).string();
  }

 private:
  fs::path folder_;
};

TEST_F(GoogleTestFiles, AreBothCreated) {
  EXPECT_EQ(created({"GTEST_SHARD_STATUS_FILE=" + in_folder("status"),
                     "TEST_PREMATURE_EXIT_FILE=" + in_folder("premature")}),
            std::nullopt);
  EXPECT_EQ(files(), (std::vector<std::string>{"premature", "status"}));
}

// The shard status file is made first; when the other cannot be, it is taken back.
TEST_F(GoogleTestFiles, LeaveNoneBehindWhenTheSecondCannotBeCreated) {
  const auto problem = created({"GTEST_SHARD_STATUS_FILE=" + in_folder("status"),
                                "TEST_PREMATURE_EXIT_FILE=" + in_folder("missing/premature")});
  ASSERT_TRUE(problem.has_value());
  EXPECT_TRUE(
      problem->starts_with("cannot create \"") &&
      problem->ends_with(", which TEST_PREMATURE_EXIT_FILE names: No such file or directory"))
      << *problem;
  EXPECT_EQ(files(), std::vector<std::string>{});
}

// A variable is read by its whole name: one whose name only starts with another's is not it.
TEST_F(GoogleTestFiles, AreNamedByTheWholeNameOfTheirVariable) {
  EXPECT_EQ(created({"TEST_PREMATURE_EXIT_FILE_OLD=" + in_folder("premature"),
                     "GTEST_SHARD_STATUS_FILES=" + in_folder("status")}),
            std::nullopt);
  EXPECT_EQ(files(), std::vector<std::string>{});
}

// GoogleTest reads an empty TEST_PREMATURE_EXIT_FILE as unset.
TEST_F(GoogleTestFiles, AnEmptyPrematureExitFileIsUnset) {
  EXPECT_EQ(created({"TEST_PREMATURE_EXIT_FILE="}), std::nullopt);
  EXPECT_EQ(
      created({"GTEST_SHARD_STATUS_FILE=" + in_folder("status"), "TEST_PREMATURE_EXIT_FILE="}),
      std::nullopt);
  EXPECT_EQ(files(), std::vector<std::string>{"status"});
}

}  // namespace
}  // namespace check_harness::detail
