// Holding every GoogleTest setting to one rule, wherever it comes from (the command line, a flag
// file or the environment): a value GoogleTest would misread, warn about or die on is refused
// with one line naming it, before any check runs.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace check_harness::detail {

// The largest flag file read. Flag files hold a few lines of flags; the limit keeps a huge or
// endless one from taking the memory of the run.
inline constexpr std::size_t MAX_FLAG_FILE_BYTES = std::size_t{1} << 20;

enum class FlagVerdict { Valid, Unknown, Invalid };

struct FlagCheck {
  FlagVerdict verdict;
  std::string expected;  // For an invalid value: what the flag takes.
};

// check_googletest_flag()
//
// Returns whether `arg`, which starts with "--gtest_", is a GoogleTest flag of the command line
// with a value it takes, and if the value is invalid what it takes instead. --gtest_flagfile is
// not one: flag files are read by expanded_command_line().
[[nodiscard]] FlagCheck check_googletest_flag(std::string_view arg);

// invalid_googletest_environment()
//
// Returns the one line (without the program's name) that refuses the first environment entry of
// `environment` ("NAME=value", null-terminated) that GoogleTest reads, GTEST_* or XML_OUTPUT_FILE,
// and would misread: an unknown GTEST_ name, an invalid value, a shard index without a shard
// count or outside it. Returns nothing when every entry is valid.
[[nodiscard]] std::optional<std::string> invalid_googletest_environment(
    const char* const* environment);

struct ExpandedCommandLine {
  std::vector<std::string> args;
  std::string error;  // Empty unless a flag file was refused; then one line.
};

// expanded_command_line()
//
// Returns `args` (the arguments after the program's name) with every --gtest_flagfile=PATH
// replaced by the flags that the file holds, one per line, and the flags of the file that
// `environment_flag_file` names (GTEST_FLAGFILE, or null) put first, so that the command line
// overrides them. A flag file is read as a regular file or a pipe of at most MAX_FLAG_FILE_BYTES;
// one that cannot be read, or holds a line that is not a valid GoogleTest flag, is refused.
[[nodiscard]] ExpandedCommandLine expanded_command_line(std::span<const char* const> args,
                                                        const char* environment_flag_file);

// Where GoogleTest reads one of its settings.
struct SettingPlaces {
  std::string_view name;  // As on the command line, after "--gtest_".
  // On the command line and in a flag file. --gtest_flagfile is not, although GoogleTest reads it
  // there: expanded_command_line() replaces it by the flags of its file.
  bool on_command_line;
  bool in_environment;  // As GTEST_<NAME in capitals>.
};

// googletest_settings()
//
// Returns every setting of GoogleTest that check_googletest_flag() and
// invalid_googletest_environment() take, and where each is taken.
[[nodiscard]] std::vector<SettingPlaces> googletest_settings();

// create_googletest_files()
//
// Creates, as new empty regular files, the files that GTEST_SHARD_STATUS_FILE and
// TEST_PREMATURE_EXIT_FILE name in `environment` ("NAME=value", null-terminated), so that
// GoogleTest, which truncates the one and deletes the other, only ever touches a file made for
// it. Returns nothing once each named file is created, or the one line that refuses the first one
// that cannot be: a path that exists already, of whatever kind, or whose directory is missing or
// not writable. A file created before the refusal is removed again.
[[nodiscard]] std::optional<std::string> create_googletest_files(const char* const* environment);

// stream_target_problem()
//
// Returns why results cannot be streamed to `target` ("HOST:PORT", already valid in form): the
// name does not resolve or nothing accepts a connection there in 10 s. Returns nothing when a
// connection was made (and closed again).
[[nodiscard]] std::optional<std::string> stream_target_problem(std::string_view target);

}  // namespace check_harness::detail
