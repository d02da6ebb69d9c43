// Runs a program as a user would, for tests that treat an executable as a black box.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

struct ProcessResult {
  int exit_code;    // The exit status, or 128 + signal number when killed by a signal.
  bool timed_out;   // The process outlived its time limit and was killed.
  std::string out;  // Everything written to standard output.
  std::string err;  // Everything written to standard error.
};

struct ProcessOptions {
  std::filesystem::path working_directory = ".";
  // A directory descriptor the child enters instead of `working_directory`: for a directory whose
  // path is too long to name. The caller keeps it open until run_process() returns.
  std::optional<int> working_directory_fd{};
  std::chrono::milliseconds time_limit{30'000};
  // The child's address-space limit (RLIMIT_AS), in bytes: an allocation past it fails. Not for
  // sanitizer builds, which reserve far more address space than they use.
  std::optional<std::size_t> address_space_limit{};
  // "NAME=value" entries added to the inherited environment, replacing variables of that name.
  std::vector<std::string> environment{};
};

// run_process()
//
// Runs `argv` (argv[0] is the program's path; no shell is involved) in
// `options.working_directory` (or `options.working_directory_fd`), with standard input read from
// /dev/null, the address-space limit and the environment of `options`, and returns its exit status
// and output once it ends. A process that outlives `options.time_limit` is killed, and the result
// says so. A program that cannot be executed ends with status 127; std::system_error is thrown only
// when no process can be created at all.
[[nodiscard]] ProcessResult run_process(const std::vector<std::string>& argv,
                                        const ProcessOptions& options = {});

}  // namespace test_support
