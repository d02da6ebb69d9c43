/*
 * Judges GoogleTest settings from flags, flag files and environment entries by one table, and
 * words a one-line refusal for a bad one. SETTINGS gives each name a kind and the places where it
 * is taken, and expectation() judges a value by that kind for both check_googletest_flag() and
 * invalid_googletest_environment(). expanded_command_line() splices in the flags of flag files,
 * each checked on the way, but passes other arguments on unjudged. Two functions go beyond
 * checking text: create_googletest_files() creates files, and stream_target_problem() makes a
 * trial connection to a target whose form must have been checked before.
 */
#include "googletest_settings.hpp"

#include <fcntl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "command_line.hpp"
#include "text_file/utf8_file.hpp"

namespace check_harness::detail {
namespace {

// The form of value that a setting takes. A new kind also needs a case in expectation(); without
// one, every value of it is refused.
enum class Kind {
  Switch,
  Repeat,
  RandomSeed,
  StackTraceDepth,
  Color,
  DeathTestStyle,
  Output,
  StreamTarget,
  Text,
  FlagFile,
};

// A name is known only in the places marked true. "list_tests" is not marked for the environment,
// for example, so GTEST_LIST_TESTS is refused there as an unknown variable.
struct Setting {
  std::string_view name;  // As on the command line, after "--gtest_".
  Kind kind;
  bool on_command_line;
  bool in_environment;  // As GTEST_<NAME in capitals>.
};

// Every setting GoogleTest 1.12 reads from its command line or environment.
constexpr std::array SETTINGS{
    Setting{"also_run_disabled_tests", Kind::Switch, true, true},
    Setting{"break_on_failure", Kind::Switch, true, true},
    Setting{"brief", Kind::Switch, true, true},
    Setting{"catch_exceptions", Kind::Switch, true, true},
    Setting{"color", Kind::Color, true, true},
    Setting{"death_test_style", Kind::DeathTestStyle, true, true},
    Setting{"death_test_use_fork", Kind::Switch, true, true},
    Setting{"fail_fast", Kind::Switch, true, true},
    Setting{"filter", Kind::Text, true, true},
    Setting{"flagfile", Kind::FlagFile, false, true},
    Setting{"install_failure_signal_handler", Kind::Switch, false, true},
    Setting{"list_tests", Kind::Switch, true, false},
    Setting{"output", Kind::Output, true, true},
    Setting{"print_time", Kind::Switch, true, true},
    Setting{"print_utf8", Kind::Switch, true, true},
    Setting{"random_seed", Kind::RandomSeed, true, true},
    Setting{"recreate_environments_when_repeating", Kind::Switch, true, true},
    Setting{"repeat", Kind::Repeat, true, true},
    Setting{"shuffle", Kind::Switch, true, true},
    Setting{"stack_trace_depth", Kind::StackTraceDepth, true, true},
    Setting{"stream_result_to", Kind::StreamTarget, true, true},
    Setting{"throw_on_failure", Kind::Switch, true, true},
};

constexpr std::string_view FLAG_PREFIX = "--gtest_";
constexpr std::string_view ENVIRONMENT_PREFIX = "GTEST_";
// The two shard variables are not in SETTINGS because the valid range of the index depends on the
// total; invalid_shards() judges them as a pair.
constexpr std::string_view TOTAL_SHARDS = "GTEST_TOTAL_SHARDS";
constexpr std::string_view SHARD_INDEX = "GTEST_SHARD_INDEX";
constexpr std::string_view SHARD_STATUS_FILE = "GTEST_SHARD_STATUS_FILE";
constexpr std::string_view XML_OUTPUT_FILE = "XML_OUTPUT_FILE";
constexpr std::string_view PREMATURE_EXIT_FILE = "TEST_PREMATURE_EXIT_FILE";

// Takes the whole text or nothing: "12x" stops at 'x' before the end, and an empty, overflowing or
// '+'-signed text fails too. A leading '-' is accepted, so callers set the lower bound through
// in_range().
std::optional<std::int64_t> whole_number(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

// Both bounds are included, and text that is not a whole number is in no range.
bool in_range(std::string_view text, std::int64_t low, std::int64_t high) {
  const auto value = whole_number(text);
  return value && *value >= low && *value <= high;
}

// With both ends given, std::equal() returns false for different lengths. The casts matter because
// std::tolower() is undefined for negative char values.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

// "xml" or "json", then nothing, or ':' and a path (a directory when it ends in '/').
bool valid_output(std::string_view value) {
  const std::size_t colon = value.find(':');
  const std::string_view format = value.substr(0, colon);
  // A colon must be followed by something: "xml:" has its colon at 3 and a size of 4, so 3 + 1 < 4
  // fails, while plain "xml" passes.
  return (format == "xml" || format == "json") && (colon == value.npos || colon + 1 < value.size());
}

bool valid_stream_target(std::string_view value) {
  // The last colon separates the port, so a host may itself contain colons: "::1:8080" gives host
  // "::1" and port 8080. A target such as ":80" is refused for its empty host.
  const std::size_t colon = value.rfind(':');
  return colon != value.npos && colon > 0 && in_range(value.substr(colon + 1), 1, 65535);
}

bool valid_color(std::string_view value) {
  constexpr std::array<std::string_view, 9> SPELLINGS{"auto", "yes",   "true", "t", "1",
                                                      "no",   "false", "f",    "0"};
  return std::any_of(SPELLINGS.begin(), SPELLINGS.end(),
                     [value](std::string_view s) { return equals_ignoring_case(value, s); });
}

// What a setting of `kind` takes, and whether `value` is that. Switches on the command line
// also take no value; in the environment GoogleTest reads anything but "0" as on, so only 0 and 1
// are taken there.
struct Expectation {
  bool met;
  // Filled in whether or not the value is met. It views a string literal, so it stays valid after
  // the call.
  std::string_view expected;
};

Expectation expectation(Kind kind, std::optional<std::string_view> value, bool environment) {
  // This makes a missing value look empty. Switch and Text tell the two apart and so look at
  // `value` itself: "--gtest_shuffle" is valid but "--gtest_shuffle=" is not, and
  // "--gtest_filter=" is valid but "--gtest_filter" is not.
  const std::string_view v = value.value_or("");
  switch (kind) {
    case Kind::Switch:
      if (environment) {
        return {v == "0" || v == "1", "0 or 1"};
      }
      return {!value || v == "0" || v == "1" || v == "true" || v == "false",
              "no value, or 0, 1, true or false"};
    case Kind::Repeat:
      // 0 would run nothing; GoogleTest takes any negative count as "until stopped".
      return {value && (v == "-1" || in_range(v, 1, INT32_MAX)),
              "a count of 1 or more, or -1 to repeat until stopped"};
    case Kind::RandomSeed:
      return {value && in_range(v, 0, 99'999), "a whole number from 0 to 99999"};
    case Kind::StackTraceDepth:
      return {value && in_range(v, 0, 100), "a whole number from 0 to 100"};
    case Kind::Color:
      return {value && valid_color(v), "auto, yes or no"};
    case Kind::DeathTestStyle:
      return {v == "fast" || v == "threadsafe", "fast or threadsafe"};
    case Kind::Output:
      return {value && valid_output(v),
              "xml or json, then nothing, or ':' and a file, or a directory ending in '/'"};
    case Kind::StreamTarget:
      return {value && valid_stream_target(v), "HOST:PORT, with a port from 1 to 65535"};
    case Kind::Text:
      return {value.has_value(), "a value after '='"};
    // Reached only for the environment: the table does not mark "flagfile" for the command line,
    // so check_googletest_flag() calls it unknown before asking here.
    case Kind::FlagFile:
      return {!v.empty(), "the path of a flag file"};
  }
  return {false, ""};
}

// The match is exact and case-sensitive. The pointer leads into SETTINGS and so stays valid for
// the whole run; it is null for an unknown name.
const Setting* setting_named(std::string_view name) {
  const auto* found = std::find_if(SETTINGS.begin(), SETTINGS.end(),
                                   [name](const Setting& s) { return s.name == name; });
  return found == SETTINGS.end() ? nullptr : found;
}

// "print_time" becomes "GTEST_PRINT_TIME".
std::string environment_name(std::string_view name) {
  std::string upper{ENVIRONMENT_PREFIX};
  for (const char c : name) {
    upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return upper;
}

// Capitalizes the table's names instead of lowering the variable's, so a mixed-case variable such
// as GTEST_Color finds nothing.
const Setting* setting_of_variable(std::string_view variable) {
  const auto* found = std::find_if(SETTINGS.begin(), SETTINGS.end(), [variable](const Setting& s) {
    return s.in_environment && environment_name(s.name) == variable;
  });
  return found == SETTINGS.end() ? nullptr : found;
}

// `where` follows the closing quote directly, so it must be empty or begin with a space.
std::string invalid_value(std::string_view setting, std::string_view where,
                          std::string_view expected) {
  return "invalid value '" + shown_argument(setting) + "'" + std::string{where} + ": it takes " +
         std::string{expected};
}

std::string invalid_variable(std::string_view entry, std::string_view expected) {
  return invalid_value(entry, " in the environment", expected);
}

std::optional<std::string> invalid_shards(const std::optional<std::string_view>& total,
                                          const std::optional<std::string_view>& index) {
  // With only GTEST_SHARD_INDEX set, the line reads "GTEST_TOTAL_SHARDS is not set in the
  // environment, GTEST_SHARD_INDEX is: set both or neither".
  if (total.has_value() != index.has_value()) {
    return std::string{total ? SHARD_INDEX : TOTAL_SHARDS} + " is not set in the environment, " +
           std::string{total ? TOTAL_SHARDS : SHARD_INDEX} + " is: set both or neither";
  }
  if (!total) {
    return std::nullopt;
  }
  if (!in_range(*total, 1, INT32_MAX)) {
    return invalid_variable(std::string{TOTAL_SHARDS} + "=" + std::string{*total},
                            "a whole number of 1 or more");
  }
  // The total must have passed its own check first: whole_number() is dereferenced here and would
  // hold nothing for a malformed total. A total of 4 allows an index from 0 to 3.
  if (!in_range(*index, 0, *whole_number(*total) - 1)) {
    return invalid_variable(std::string{SHARD_INDEX} + "=" + std::string{*index},
                            "a whole number from 0 to " + std::string{TOTAL_SHARDS} + " - 1");
  }
  return std::nullopt;
}

// Judges one entry by itself and returns nothing when it is valid or not a setting handled here.
// An entry without '=' counts as having an empty value.
std::optional<std::string> invalid_variable_entry(std::string_view entry) {
  const std::size_t equals = entry.find('=');
  const std::string_view variable = entry.substr(0, equals);
  const std::string_view value = equals == entry.npos ? "" : entry.substr(equals + 1);
  // This name lacks the GTEST_ prefix, so it must be handled before the prefix test lets it pass
  // unjudged.
  if (variable == XML_OUTPUT_FILE) {
    return value.empty() ? std::optional{invalid_variable(entry, "the path of the XML report")}
                         : std::nullopt;
  }
  if (!variable.starts_with(ENVIRONMENT_PREFIX) || variable == TOTAL_SHARDS ||
      variable == SHARD_INDEX) {
    return std::nullopt;
  }
  // SETTINGS does not hold this name, so the lookup below would report it as unknown.
  if (variable == SHARD_STATUS_FILE) {
    return value.empty() ? std::optional{invalid_variable(entry, "the path of a file")}
                         : std::nullopt;
  }
  const Setting* setting = setting_of_variable(variable);
  if (setting == nullptr) {
    return "unknown GoogleTest variable '" + shown_argument(entry) + "' in the environment";
  }
  // The environment rules are stricter for switches: GTEST_SHUFFLE=true is refused although
  // --gtest_shuffle=true is accepted.
  const Expectation e = expectation(setting->kind, value, true);
  return e.met ? std::nullopt : std::optional{invalid_variable(entry, e.expected)};
}

std::string quoted_path(std::string_view path) { return "\"" + shown_argument(path) + "\""; }

// The flags of one flag file, each checked as if it stood on the command line.
ExpandedCommandLine flags_of_file(const char* path) {
  const text_file::Utf8File file =
      text_file::read_text_file(path, {.max_bytes = MAX_FLAG_FILE_BYTES, .accept_pipes = true});
  const std::string where = " in the flag file " + quoted_path(path);
  if (!file.error.empty()) {
    std::string reason = file.error;
    const std::string raw = "\"" + std::string{path} + "\"";
    // The reader's message quotes the path as given. Swapping in the shown form keeps a long path
    // or one with control characters from upsetting the one-line message; if the quoted path does
    // not occur, the reason stays as it is.
    if (const std::size_t at = reason.find(raw); at != reason.npos) {
      reason.replace(at, raw.size(), quoted_path(path));
    }
    return {{}, "cannot use the flag file: " + reason};
  }
  ExpandedCommandLine flags;
  std::string_view text = file.text;
  while (!text.empty()) {
    // A last line without a newline ends at the end of the text, and the second min() keeps the
    // prefix within it. For "a\nb" the first round removes 2 characters and leaves "b"; the next
    // finds no newline, takes "b" and removes 1.
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    if (line.empty()) {
      continue;
    }
    // Must precede check_googletest_flag(), which cuts off the prefix without looking for it.
    if (!line.starts_with(FLAG_PREFIX)) {
      return {{}, "'" + shown_argument(line) + "'" + where + " is not a GoogleTest flag"};
    }
    // Caught before the general check, which would only call the flag unknown.
    if (line.starts_with("--gtest_flagfile")) {
      return {{},
              "'" + shown_argument(line) + "'" + where +
                  " names another flag file; GoogleTest reads one level only"};
    }
    const FlagCheck check = check_googletest_flag(line);
    if (check.verdict == FlagVerdict::Unknown) {
      return {{}, "unknown GoogleTest flag '" + shown_argument(line) + "'" + where};
    }
    if (check.verdict == FlagVerdict::Invalid) {
      return {{}, invalid_value(line, where, check.expected)};
    }
    // `line` views file.text, which ends with this function, so the flag is copied.
    flags.args.emplace_back(line);
  }
  return flags;
}

// Appends all flags of the file in their order or, if the file is refused, none of them, and sets
// the error instead.
bool append_flags_of_file(const char* path, ExpandedCommandLine& expanded) {
  ExpandedCommandLine flags = flags_of_file(path);
  if (!flags.error.empty()) {
    expanded.error = std::move(flags.error);
    return false;
  }
  expanded.args.insert(expanded.args.end(), flags.args.begin(), flags.args.end());
  return true;
}

// The value of `variable` in `environment`, or nothing when it is not set.
std::optional<std::string_view> value_in(const char* const* environment,
                                         std::string_view variable) {
  for (const char* const* entry = environment; *entry != nullptr; ++entry) {
    const std::string_view text{*entry};
    // Requiring '=' right after the name keeps a longer name that begins with `variable` from
    // matching. The first matching entry wins.
    if (text.starts_with(variable) && text.substr(variable.size()).starts_with('=')) {
      return text.substr(variable.size() + 1);
    }
  }
  return std::nullopt;
}

// Creates `path`, which `variable` names, as a new empty file. O_EXCL refuses whatever exists
// there, a link included, so that no file of the user's is opened, and no FIFO waited on.
std::optional<std::string> create_new_file(std::string_view variable, const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd >= 0) {
    close(fd);
    return std::nullopt;
  }
  // Saved at once, because building the strings below may change errno.
  const int error = errno;
  const std::string names = ", which " + std::string{variable} + " names";
  if (error == EEXIST) {
    return quoted_path(path) + names + ", exists already: name a file that does not exist yet";
  }
  return "cannot create " + quoted_path(path) + names + ": " + std::strerror(error);
}

}  // namespace

// Lists the table only; the shard, report and premature-exit variables stand outside it.
std::vector<SettingPlaces> googletest_settings() {
  std::vector<SettingPlaces> places;
  places.reserve(SETTINGS.size());
  for (const Setting& s : SETTINGS) {
    places.push_back({s.name, s.on_command_line, s.in_environment});
  }
  return places;
}

std::optional<std::string> create_googletest_files(const char* const* environment) {
  // Holds only files that this call created, so the clean-up below does not remove a file that was
  // there before.
  std::vector<std::string> created;
  for (const std::string_view variable : {SHARD_STATUS_FILE, PREMATURE_EXIT_FILE}) {
    const std::optional<std::string_view> path = value_in(environment, variable);
    // GoogleTest ignores an empty TEST_PREMATURE_EXIT_FILE; an empty GTEST_SHARD_STATUS_FILE is
    // refused with the other settings.
    if (!path || path->empty()) {
      continue;
    }
    // If both variables name one path, the second attempt finds the file just made by the first
    // and is refused as existing; the clean-up then removes that file.
    if (auto problem = create_new_file(variable, std::string{*path})) {
      for (const std::string& file : created) {
        unlink(file.c_str());
      }
      return problem;
    }
    created.emplace_back(*path);
  }
  return std::nullopt;
}

FlagCheck check_googletest_flag(std::string_view arg) {
  // Relies on the prefix being there. "--gtest_repeat=3" leaves "repeat=3", which the '=' at 6
  // splits into the name "repeat" and the value "3".
  const std::string_view flag = arg.substr(FLAG_PREFIX.size());
  const std::size_t equals = flag.find('=');
  const Setting* setting = setting_named(flag.substr(0, equals));
  if (setting == nullptr || !setting->on_command_line) {
    return {FlagVerdict::Unknown, {}};
  }
  // Keeps "no '='" apart from "nothing after '='", which expectation() treats differently for some
  // kinds.
  const std::optional<std::string_view> value =
      equals == flag.npos ? std::nullopt : std::optional{flag.substr(equals + 1)};
  const Expectation e = expectation(setting->kind, value, false);
  return {e.met ? FlagVerdict::Valid : FlagVerdict::Invalid, std::string{e.expected}};
}

std::optional<std::string> invalid_googletest_environment(const char* const* environment) {
  std::optional<std::string_view> total_shards;
  std::optional<std::string_view> shard_index;
  for (const char* const* entry = environment; *entry != nullptr; ++entry) {
    const std::string_view text{*entry};
    // Each entry is judged alone first, so a bad entry anywhere is reported ahead of a problem
    // with the shard pair.
    if (auto problem = invalid_variable_entry(text)) {
      return problem;
    }
    if (text.starts_with(std::string{TOTAL_SHARDS} + "=")) {
      total_shards = text.substr(TOTAL_SHARDS.size() + 1);
    } else if (text.starts_with(std::string{SHARD_INDEX} + "=")) {
      shard_index = text.substr(SHARD_INDEX.size() + 1);
    }
  }
  // The two shard variables may stand in either order, so they can be compared only after the
  // whole environment is read.
  return invalid_shards(total_shards, shard_index);
}

// Stops at the first refused flag file. The arguments gathered until then stay in the result, so
// `error` has to be looked at before `args` is used.
ExpandedCommandLine expanded_command_line(std::span<const char* const> args,
                                          const char* environment_flag_file) {
  ExpandedCommandLine expanded;
  if (environment_flag_file != nullptr && !append_flags_of_file(environment_flag_file, expanded)) {
    return expanded;
  }
  constexpr std::string_view FLAG_FILE = "--gtest_flagfile";
  for (const std::string_view arg : args) {
    // Only the bare flag or one followed by '=' is taken. A longer name such as
    // "--gtest_flagfile_x" passes through like any other argument.
    if (arg == FLAG_FILE || arg.starts_with(std::string{FLAG_FILE} + "=")) {
      // The bare flag has 16 characters, so starting at 17 would make substr() throw; min() starts
      // at 16 instead and gives the empty path refused below.
      const std::string path{arg.substr(std::min(arg.size(), FLAG_FILE.size() + 1))};
      if (path.empty()) {
        expanded.error = invalid_value(arg, "", "the path of a flag file");
        return expanded;
      }
      // The file's flags take the place of the flag that named the file, so their order relative
      // to the neighbouring arguments is kept.
      if (!append_flags_of_file(path.c_str(), expanded)) {
        return expanded;
      }
    } else {
      expanded.args.emplace_back(arg);
    }
  }
  return expanded;
}

std::optional<std::string> stream_target_problem(std::string_view target) {
  // Splits at the last colon as valid_stream_target() does, so both agree on host and port. A
  // target without a colon must not get here.
  const std::size_t colon = target.rfind(':');
  const std::string host{target.substr(0, colon)};
  const std::string port{target.substr(colon + 1)};
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // Without a socket type, getaddrinfo() may list the same address once for each type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* addresses = nullptr;
  const std::string shown = "'" + shown_argument(target) + "'";
  // When the lookup fails there is no address list to free, so this return skips freeaddrinfo().
  if (const int error = getaddrinfo(host.c_str(), port.c_str(), &hints, &addresses); error != 0) {
    return "cannot stream results to " + shown + ": " + gai_strerror(error);
  }
  int last_error = 0;
  // A name can have several addresses, for instance IPv6 and IPv4, and one that accepts is enough.
  // The time limit applies to each attempt, so several silent addresses add up.
  for (const addrinfo* a = addresses; a != nullptr; a = a->ai_next) {
    const int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      last_error = errno;
      continue;
    }
    // Bounds the wait of connect() on a host that drops the attempt.
    const timeval limit{.tv_sec = 10, .tv_usec = 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    const bool connected = connect(fd, a->ai_addr, a->ai_addrlen) == 0;
    // Read before close(), which may overwrite errno. The value matters only if the connection
    // failed.
    last_error = errno;
    close(fd);
    if (connected) {
      freeaddrinfo(addresses);
      return std::nullopt;
    }
  }
  freeaddrinfo(addresses);
  // The reason given is that of the last address tried; earlier failures are not shown.
  return "cannot stream results to " + shown + ": " + std::strerror(last_error);
}

}  // namespace check_harness::detail
