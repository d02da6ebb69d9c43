/*
 * Runs a program in a child process and collects its two output streams until they close or time
 * runs out. run_process() prepares the arguments, environment and limit first, then forks; the
 * child redirects its descriptors and executes the program, while the parent drains both pipes and
 * then reaps the child. The order matters: the child may not allocate after the fork, and the
 * parent must close its write ends before it drains.
 */
#include "process_runner.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string_view>
#include <system_error>

namespace test_support {
namespace {

[[noreturn]] void throw_errno(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// Owns both ends of a pipe, with -1 marking a closed end, so they are released on every return or
// exception. O_CLOEXEC keeps these descriptors out of the executed program; the copies that dup2()
// makes do not carry the flag.
struct Pipe {
  Pipe() {
    if (pipe2(ends.data(), O_CLOEXEC) != 0) {
      throw_errno("pipe2");
    }
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  ~Pipe() {
    close_end(0);
    close_end(1);
  }
  void close_end(int end) {
    if (ends[end] >= 0) {
      close(ends[end]);
      ends[end] = -1;
    }
  }
  std::array<int, 2> ends{-1, -1};
};

// The inherited environment with `added` ("NAME=value") set over it.
std::vector<std::string> child_environment(const std::vector<std::string>& added) {
  std::vector<std::string> entries = added;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string_view entry{*variable};
    const std::size_t equals = entry.find('=');
    // The name keeps its '=', so an added "A=1" replaces an inherited "A=0" but leaves "AB=2"
    // alone.
    const std::string_view name = entry.substr(0, equals == entry.npos ? entry.size() : equals + 1);
    const bool replaced = std::any_of(added.begin(), added.end(), [name](const std::string& a) {
      return std::string_view{a}.starts_with(name);
    });
    if (!replaced) {
      entries.emplace_back(entry);
    }
  }
  return entries;
}

// The pointers borrow from `strings`, which must outlive the result and stay unchanged.
std::vector<char*> null_terminated(const std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  pointers.reserve(strings.size() + 1);
  for (const std::string& s : strings) {
    pointers.push_back(const_cast<char*>(s.c_str()));
  }
  pointers.push_back(nullptr);
  return pointers;
}

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void exec_child(const std::vector<char*>& args, const std::vector<char*>& environment,
                             const char* directory, int directory_fd, const rlimit* address_space,
                             int out, int err) {
  const int null_input = open("/dev/null", O_RDONLY);
  if (null_input < 0 || dup2(null_input, STDIN_FILENO) < 0 || dup2(out, STDOUT_FILENO) < 0 ||
      dup2(err, STDERR_FILENO) < 0 ||
      (directory_fd >= 0 ? fchdir(directory_fd) : chdir(directory)) != 0) {
    _exit(127);
  }
  if (address_space != nullptr && setrlimit(RLIMIT_AS, address_space) != 0) {
    _exit(127);
  }
  // Runs after the directory change, so a relative args[0] resolves against the new directory.
  // execve() returns only on failure.
  execve(args[0], args.data(), environment.data());
  _exit(127);
}

// Reads both pipes until they close or the deadline passes. Returns false on timeout.
bool drain(Pipe& out_pipe, Pipe& err_pipe, ProcessResult& result,
           std::chrono::steady_clock::time_point deadline) {
  std::array<pollfd, 2> fds{pollfd{out_pipe.ends[0], POLLIN, 0},
                            pollfd{err_pipe.ends[0], POLLIN, 0}};
  std::array<std::string*, 2> sinks{&result.out, &result.err};
  int open_count = 2;
  while (open_count > 0) {
    // Recomputed on each pass, so neither steady output nor an interrupted poll() extends the
    // deadline.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      return false;
    }
    const int ready = poll(fds.data(), fds.size(), static_cast<int>(left.count()));
    if (ready < 0) {
      if (errno == EINTR) {
        continue;
      }
      throw_errno("poll");
    }
    for (std::size_t i = 0; i < fds.size(); ++i) {
      // A closed pipe may report POLLHUP without POLLIN; it still has to be read, since the read
      // of 0 bytes is what marks its end.
      if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
        continue;
      }
      std::array<char, 65536> buffer{};
      const ssize_t count = read(fds[i].fd, buffer.data(), buffer.size());
      if (count > 0) {
        sinks[i]->append(buffer.data(), static_cast<std::size_t>(count));
      } else if (count == 0 || errno != EINTR) {
        // poll() skips negative descriptors. The pipe's own end stays open until its Pipe closes
        // it.
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  return true;
}

}  // namespace

ProcessResult run_process(const std::vector<std::string>& argv, const ProcessOptions& options) {
  const std::vector<char*> args = null_terminated(argv);
  const std::vector<std::string> environment = child_environment(options.environment);
  const std::vector<char*> envp = null_terminated(environment);
  const std::string directory = options.working_directory.string();
  rlimit address_space{};
  if (options.address_space_limit) {
    // Setting the hard limit too keeps an unprivileged program from raising it again.
    address_space.rlim_cur = address_space.rlim_max = *options.address_space_limit;
  }

  Pipe out_pipe;
  Pipe err_pipe;
  const auto deadline = std::chrono::steady_clock::now() + options.time_limit;
  const pid_t child = fork();
  if (child < 0) {
    throw_errno("fork");
  }
  if (child == 0) {
    exec_child(args, envp, directory.c_str(), options.working_directory_fd.value_or(-1),
               options.address_space_limit ? &address_space : nullptr, out_pipe.ends[1],
               err_pipe.ends[1]);
  }
  // While the parent held a write end, the pipe would never report its end and drain() would run
  // to the deadline.
  out_pipe.close_end(1);
  err_pipe.close_end(1);

  ProcessResult result{0, false, {}, {}};
  result.timed_out = !drain(out_pipe, err_pipe, result, deadline);
  if (result.timed_out) {
    kill(child, SIGKILL);
  }
  int status = 0;
  // Also reaps a child that was just killed, so it is not left as a zombie.
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      throw_errno("waitpid");
    }
  }
  // An exit with status 3 gives 3; death by SIGKILL, signal 9, gives 137.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace test_support
