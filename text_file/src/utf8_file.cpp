#include "text_file/utf8_file.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "text_file/utf8_validation.hpp"

namespace text_file {
namespace {

// Closes a file descriptor when it goes out of scope.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) {
      close(fd_);
    }
  }
  [[nodiscard]] int get() const { return fd_; }

 private:
  int fd_;
};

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

std::string quoted(const char* path) { return std::string{"\""} + path + "\""; }

// Where a relative path was looked for, as far as the working directory can still be named.
std::string working_directory_description() {
  std::error_code error;
  const std::filesystem::path directory = std::filesystem::current_path(error);
  if (!error) {
    return " in the working directory " + directory.string();
  }
  if (error == std::errc::no_such_file_or_directory) {
    return " in the working directory, which has been deleted";
  }
  return " in the working directory, whose path cannot be read (" + error.message() + ")";
}

std::string open_error(const char* path, int error) {
  std::string message = "cannot open " + quoted(path);
  if (error == ENOENT && !std::filesystem::path{path}.is_absolute()) {
    message += working_directory_description();
  }
  return message + ": " + std::strerror(error);
}

std::string size_text(std::size_t bytes) {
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

std::string too_large_error(const char* path, std::size_t max_bytes) {
  return quoted(path) + " is larger than " + size_text(max_bytes) +
         ", the limit for a text file; check that the path names the right file";
}

std::string refused_kind_error(const char* path, mode_t mode, bool accept_pipes) {
  return quoted(path) + " is " + std::string{file_type_name(mode)} +
         (accept_pipes ? ", not a regular file or a pipe" : ", not a regular file");
}

// Waits until a pipe that would block has bytes or has lost its writers. Returns false on error.
bool wait_for_pipe(int fd) {
  pollfd ready{fd, POLLIN, 0};
  while (poll(&ready, 1, -1) < 0) {
    if (errno != EINTR) {
      return false;
    }
  }
  return true;
}

// Reads `fd` to its end into a buffer that never grows past `max_bytes` + 1 bytes: holding that
// one byte more is what tells a file of exactly `max_bytes` from a longer one.
Utf8File read_all(int fd, const char* path, std::size_t size_hint, std::size_t max_bytes) {
  constexpr std::size_t FIRST_PIPE_BUFFER = std::size_t{1} << 16;
  std::string text(std::min(size_hint, max_bytes) + 1, '\0');
  std::size_t length = 0;
  while (true) {
    if (length == text.size()) {
      if (length > max_bytes) {
        return {{}, too_large_error(path, max_bytes)};
      }
      text.resize(std::min(std::max(length * 2, FIRST_PIPE_BUFFER), max_bytes + 1));
    }
    const ssize_t count = read(fd, text.data() + length, text.size() - length);
    if (count == 0) {
      break;
    }
    if (count < 0) {
      if (errno == EINTR || (errno == EAGAIN && wait_for_pipe(fd))) {
        continue;
      }
      return {{}, "cannot read " + quoted(path) + ": " + std::strerror(errno)};
    }
    length += static_cast<std::size_t>(count);
  }
  text.resize(length);
  return {std::move(text), {}};
}

}  // namespace

Utf8File read_text_file(const char* path, const TextFileRules& rules) {
  // A descriptor without reading rights settles what the path names without opening it: opening
  // a device can act on it (rewind a tape, arm a watchdog), and opening a FIFO can wait.
  const FileDescriptor located{open(path, O_PATH | O_CLOEXEC)};
  if (located.get() < 0) {
    const int error = errno;
    return {{}, open_error(path, error), error == ENOENT};
  }
  struct stat status {};
  if (fstat(located.get(), &status) != 0) {
    return {{}, "cannot inspect " + quoted(path) + ": " + std::strerror(errno)};
  }
  const bool pipe = S_ISFIFO(status.st_mode);
  if (!S_ISREG(status.st_mode) && !(pipe && rules.accept_pipes)) {
    return {{}, refused_kind_error(path, status.st_mode, rules.accept_pipes)};
  }
  if (!pipe && static_cast<std::uintmax_t>(status.st_size) > rules.max_bytes) {
    return {{}, too_large_error(path, rules.max_bytes)};
  }

  // Reopened through the located descriptor, so the bytes come from the very file inspected
  // above, whatever the path names by now. O_NONBLOCK keeps a pipe without a writer from waiting.
  const std::string located_path = "/proc/self/fd/" + std::to_string(located.get());
  const FileDescriptor file{
      open(located_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | (pipe ? O_NONBLOCK : 0))};
  if (file.get() < 0) {
    return {{}, open_error(path, errno)};
  }
  return read_all(file.get(), path, pipe ? 0 : static_cast<std::size_t>(status.st_size),
                  rules.max_bytes);
}

Utf8File read_utf8_file(const char* path) {
  Utf8File file = read_text_file(path, {});
  if (file.error.empty()) {
    if (const auto offset = first_invalid_utf8(file.text)) {
      return {{},
              quoted(path) + " is not valid UTF-8 (byte offset " + std::to_string(*offset) + ")"};
    }
  }
  return file;
}

}  // namespace text_file
