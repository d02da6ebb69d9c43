// The harness's list of GoogleTest's settings against the GoogleTest it is built with, so that an
// upgrade cannot add a setting that passes unscreened: the flags that the library defines, read
// from a plain GoogleTest program's symbols (its --help names only some of them), and those that
// its command line takes. Then every setting, given to a check program in each place, is taken
// where GoogleTest reads it and refused elsewhere.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "googletest_settings.hpp"
#include "process_runner.hpp"
#include "scratch_folder.hpp"

namespace check_harness::detail {
namespace {

// Flags that GoogleTest sets for itself: a death test's child is started with the one, and only a
// program's own code sets the other.
const std::set<std::string> INTERNAL_FLAGS{"internal_run_death_test", "show_internal_stack_frames"};

// The flags that the GoogleTest library defines, each as testing::FLAGS_gtest_<name>, less its
// internal ones.
std::set<std::string> flags_googletest_defines() {
  const auto symbols =
      test_support::run_process({NM_PROGRAM, "--demangle", "--defined-only", PLAIN_GOOGLETEST});
  EXPECT_EQ(symbols.exit_code, 0) << symbols.err;
  constexpr std::string_view PREFIX = "testing::FLAGS_gtest_";
  std::set<std::string> flags;
  std::istringstream lines{symbols.out};
  for (std::string line; std::getline(lines, line);) {
    if (const std::size_t at = line.find(PREFIX); at != std::string::npos) {
      const std::size_t start = at + PREFIX.size();
      const std::size_t end =
          line.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_", start);
      flags.insert(line.substr(start, end - start));
    }
  }
  for (const std::string& flag : INTERNAL_FLAGS) {
    EXPECT_EQ(flags.erase(flag), 1U) << "GoogleTest no longer defines " << flag;
  }
  return flags;
}

std::set<std::string> names_of(const std::vector<SettingPlaces>& settings, bool on_command_line) {
  std::set<std::string> names;
  for (const SettingPlaces& s : settings) {
    if (!on_command_line || s.on_command_line) {
      names.emplace(s.name);
    }
  }
  return names;
}

struct KnownSetting {
  std::string name;
  std::string value;  // A value that GoogleTest takes.
  bool on_command_line;
  bool in_flag_file;
  bool in_environment;
};

// Every setting of GoogleTest 1.12, where GoogleTest reads it: each flag on its command line and
// in its flag files, but --gtest_flagfile only on the command line, and as GTEST_<NAME> in the
// environment, but --gtest_list_tests nowhere there and install_failure_signal_handler only there.
const std::vector<KnownSetting> SETTINGS{
    {"also_run_disabled_tests", "1", true, true, true},
    {"break_on_failure", "0", true, true, true},
    {"brief", "1", true, true, true},
    {"catch_exceptions", "1", true, true, true},
    {"color", "no", true, true, true},
    {"death_test_style", "threadsafe", true, true, true},
    {"death_test_use_fork", "0", true, true, true},
    {"fail_fast", "1", true, true, true},
    {"filter", "*", true, true, true},
    {"flagfile", "", true, false, true},
    {"install_failure_signal_handler", "0", false, false, true},
    {"list_tests", "1", true, true, false},
    {"output", "json:report.json", true, true, true},
    {"print_time", "0", true, true, true},
    {"print_utf8", "1", true, true, true},
    {"random_seed", "7", true, true, true},
    {"recreate_environments_when_repeating", "1", true, true, true},
    {"repeat", "3", true, true, true},
    {"shuffle", "1", true, true, true},
    {"stack_trace_depth", "10", true, true, true},
    {"stream_result_to", "localhost:9", true, true, true},
    {"throw_on_failure", "0", true, true, true},
};

// A TCP port on the loopback interface that accepts connections, which the kernel completes
// without the test answering them, while it lives.
class ListeningPort {
 public:
  ListeningPort() : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    auto* generic = reinterpret_cast<sockaddr*>(&address);
    EXPECT_EQ(bind(fd_, generic, size), 0);
    EXPECT_EQ(listen(fd_, 16), 0);
    EXPECT_EQ(getsockname(fd_, generic, &size), 0);
    port_ = ntohs(address.sin_port);
  }
  ListeningPort(const ListeningPort&) = delete;
  ListeningPort& operator=(const ListeningPort&) = delete;
  ~ListeningPort() { close(fd_); }

  [[nodiscard]] int port() const { return port_; }

 private:
  int fd_;
  int port_ = 0;
};

std::string environment_name(const std::string& setting) {
  std::string name = "GTEST_";
  for (const char c : setting) {
    name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return name;
}

class EverySetting : public test_support::ScratchFolder {
 protected:
  // Runs the sample checks, listing them only, with `args` and `environment` added.
  [[nodiscard]] test_support::ProcessResult run(std::vector<std::string> args,
                                                std::vector<std::string> environment) const {
    args.insert(args.begin(), {SAMPLE_CHECKS, "--gtest_list_tests"});
    return test_support::run_process(
        args, {.working_directory = root(), .environment = std::move(environment)});
  }
};

TEST_F(EverySetting, IsTakenWhereGoogleTestReadsItAndRefusedElsewhere) {
  const ListeningPort listener;
  const std::ofstream empty_flag_file{root() / "empty.flags"};
  for (const KnownSetting& s : SETTINGS) {
    const std::string value = s.name == "flagfile" ? "empty.flags"
                              : s.name == "stream_result_to"
                                  ? "127.0.0.1:" + std::to_string(listener.port())
                                  : s.value;
    const std::string flag = "--gtest_" + s.name + "=" + value;
    std::ofstream{root() / "flags"} << flag << "\n";
    const std::vector<std::tuple<std::string, bool, test_support::ProcessResult>> places{
        {"on the command line", s.on_command_line, run({flag}, {})},
        {"in a flag file", s.in_flag_file, run({"--gtest_flagfile=flags"}, {})},
        {"in the environment", s.in_environment, run({}, {environment_name(s.name) + "=" + value})},
    };
    for (const auto& [place, read_there, result] : places) {
      EXPECT_EQ(result.exit_code, read_there ? 0 : 2) << flag << " " << place << ": " << result.err;
    }
  }
}

// The variables that GoogleTest reads from the environment alone, each with a value it takes.
TEST_F(EverySetting, OfTheEnvironmentAloneIsTaken) {
  const std::vector<std::vector<std::string>> variables{
      {"XML_OUTPUT_FILE=report.xml"},
      {"GTEST_TOTAL_SHARDS=2", "GTEST_SHARD_INDEX=1"},
      {"GTEST_SHARD_STATUS_FILE=status"},
      {"TEST_PREMATURE_EXIT_FILE=premature"},
      // GoogleTest reads it empty as unset.
      {"TEST_PREMATURE_EXIT_FILE="},
  };
  for (const std::vector<std::string>& environment : variables) {
    const test_support::ProcessResult result = run({}, environment);
    EXPECT_EQ(result.exit_code, 0) << environment.front() << ": " << result.err;
  }
}

// The list above is the screening's list, setting for setting and place for place.
TEST(GoogleTestFlags, TheScreeningKnowsEverySettingAndWhereItIsRead) {
  std::vector<std::string> expected;
  for (const KnownSetting& s : SETTINGS) {
    // --gtest_flagfile is read by expanding its file, not as a flag.
    const bool as_flag = s.on_command_line && s.name != "flagfile";
    expected.push_back(s.name + (as_flag ? " flag" : "") + (s.in_environment ? " variable" : ""));
  }
  std::vector<std::string> screened;
  for (const SettingPlaces& s : googletest_settings()) {
    screened.push_back(std::string{s.name} + (s.on_command_line ? " flag" : "") +
                       (s.in_environment ? " variable" : ""));
  }
  std::sort(expected.begin(), expected.end());
  std::sort(screened.begin(), screened.end());
  EXPECT_EQ(screened, expected);
}

TEST(GoogleTestFlags, AreTheSettingsTheHarnessScreens) {
  EXPECT_EQ(names_of(googletest_settings(), false), flags_googletest_defines())
      << "googletest_settings.cpp must list the settings of the GoogleTest it is built with";
}

// GoogleTest removes from the command line each flag that it takes there.
TEST(GoogleTestFlags, OnTheCommandLineAreTheFlagsTheHarnessScreensThere) {
  std::vector<std::string> argv{PLAIN_GOOGLETEST};
  for (const std::string& flag : flags_googletest_defines()) {
    // GoogleTest reads the flag file as it takes the flag; /dev/null holds no flags.
    argv.push_back("--gtest_" + flag + "=" + (flag == "flagfile" ? "/dev/null" : "1"));
  }
  const auto result = test_support::run_process(argv);
  ASSERT_EQ(result.exit_code, 0) << result.err;
  std::set<std::string> taken = flags_googletest_defines();
  std::istringstream lines{result.out};
  for (std::string line; std::getline(lines, line);) {
    constexpr std::string_view LEFT = "left: --gtest_";
    if (line.starts_with(LEFT)) {
      taken.erase(line.substr(LEFT.size(), line.find('=') - LEFT.size()));
    }
  }
  // The harness takes --gtest_flagfile on the command line by expanding its file.
  std::set<std::string> screened = names_of(googletest_settings(), true);
  screened.insert("flagfile");
  EXPECT_EQ(screened, taken);
}

}  // namespace
}  // namespace check_harness::detail
