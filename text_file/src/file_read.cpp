#include "text_file/file_read.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "text_file/file_descriptor.hpp"

namespace text_file {
namespace {

[[nodiscard]] std::string size_text(std::size_t bytes) {
  constexpr std::size_t MIB = std::size_t{1} << 20;
  constexpr std::size_t KIB = std::size_t{1} << 10;
  if (bytes >= MIB && bytes % MIB == 0) {
    return std::to_string(bytes / MIB) + " MiB";
  }
  if (bytes >= KIB && bytes % KIB == 0) {
    return std::to_string(bytes / KIB) + " KiB";
  }
  return std::to_string(bytes) + " bytes";
}

[[nodiscard]] FileRead failure(FileRead read, ReadProblem problem, int error_number = 0) {
  read.bytes.clear();
  read.problem = problem;
  read.error_number = error_number;
  return read;
}

// Waits until a pipe that would block has bytes or has lost its writers. Returns false on error.
[[nodiscard]] bool wait_for_pipe(int fd) {
  pollfd ready{fd, POLLIN, 0};
  while (poll(&ready, 1, -1) < 0) {
    if (errno != EINTR) {
      return false;
    }
  }
  return true;
}

// Reads `fd` into `read.bytes` to its end or to the prefix the rules ask for, in a buffer that
// never grows past `rules.max_bytes` + 1 bytes: holding that one byte more is what tells a file of
// exactly `max_bytes` from a longer one.
[[nodiscard]] FileRead read_bytes(FileRead read, int fd, std::size_t size_hint,
                                  const ReadRules& rules) {
  constexpr std::size_t FIRST_PIPE_BUFFER = std::size_t{1} << 16;
  const std::size_t limit = std::min(rules.prefix_bytes, rules.max_bytes + 1);
  read.bytes.assign(std::min(size_hint + 1, limit), '\0');
  std::size_t length = 0;
  while (length < limit) {
    if (length == read.bytes.size()) {
      read.bytes.resize(std::min(std::max(length * 2, FIRST_PIPE_BUFFER), limit));
    }
    const ssize_t count = ::read(fd, read.bytes.data() + length, read.bytes.size() - length);
    if (count == 0) {
      break;
    }
    if (count < 0) {
      if (errno == EINTR || (errno == EAGAIN && wait_for_pipe(fd))) {
        continue;
      }
      return failure(std::move(read), ReadProblem::cannot_read, errno);
    }
    length += static_cast<std::size_t>(count);
  }
  if (length > rules.max_bytes) {
    return failure(std::move(read), ReadProblem::too_large);
  }
  read.bytes.resize(length);
  return read;
}

}  // namespace

std::string_view file_type_name(mode_t mode) {
  if (S_ISDIR(mode)) {
    return "a directory";
  }
  if (S_ISFIFO(mode)) {
    return "a FIFO";
  }
  if (S_ISCHR(mode)) {
    return "a character device";
  }
  if (S_ISBLK(mode)) {
    return "a block device";
  }
  if (S_ISSOCK(mode)) {
    return "a socket";
  }
  return "a special file";
}

FileRead read_file(const char* path, const ReadRules& rules) {
  FileRead read;
  // A descriptor without reading rights settles what the path names without opening it: opening
  // a device can act on it (rewind a tape, arm a watchdog), and opening a FIFO can wait.
  const FileDescriptor located{open(path, O_PATH | O_CLOEXEC)};
  if (located.get() < 0) {
    return failure(std::move(read), ReadProblem::cannot_open, errno);
  }
  struct stat status {};
  if (fstat(located.get(), &status) != 0) {
    return failure(std::move(read), ReadProblem::cannot_inspect, errno);
  }
  read.kind = status.st_mode;
  read.identity = {status.st_dev, status.st_ino};
  const bool pipe = S_ISFIFO(status.st_mode);
  if (!S_ISREG(status.st_mode) && !(pipe && rules.accept_pipes)) {
    return failure(std::move(read), ReadProblem::refused_kind);
  }
  if (!pipe && static_cast<std::uintmax_t>(status.st_size) > rules.max_bytes) {
    return failure(std::move(read), ReadProblem::too_large);
  }

  // Reopened through the located descriptor, so the bytes come from the very file inspected
  // above, whatever the path names by now. O_NONBLOCK keeps a pipe without a writer from waiting.
  const std::string located_path = "/proc/self/fd/" + std::to_string(located.get());
  const FileDescriptor file{
      open(located_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | (pipe ? O_NONBLOCK : 0))};
  if (file.get() < 0) {
    return failure(std::move(read), ReadProblem::cannot_open, errno);
  }
  return read_bytes(std::move(read), file.get(),
                    pipe ? 0 : static_cast<std::size_t>(status.st_size), rules);
}

std::string problem_after_path(const FileRead& read, const ReadRules& rules) {
  switch (read.problem) {
    case ReadProblem::none:
      return {};
    case ReadProblem::cannot_open:
      return std::string{"cannot be opened: "} + std::strerror(read.error_number);
    case ReadProblem::cannot_inspect:
      return std::string{"cannot be inspected: "} + std::strerror(read.error_number);
    case ReadProblem::refused_kind:
      return "is " + std::string{file_type_name(read.kind)} +
             (rules.accept_pipes ? ", not a regular file or a pipe" : ", not a regular file");
    case ReadProblem::too_large:
      return "is larger than " + size_text(rules.max_bytes) + ", " + std::string{rules.limit_name} +
             "; check that the path names the right file";
    case ReadProblem::cannot_read:
      return std::string{"cannot be read: "} + std::strerror(read.error_number);
  }
  return {};
}

}  // namespace text_file
