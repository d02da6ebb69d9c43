#include "check_harness/utf8_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "check_harness/utf8_validation.hpp"

namespace check_harness {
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

std::string open_error(const char* path, int error) {
  std::string message = "cannot open " + quoted(path);
  if (error == ENOENT && !std::filesystem::path{path}.is_absolute()) {
    std::error_code ignored;
    message += " in the working directory " + std::filesystem::current_path(ignored).string();
  }
  return message + ": " + std::strerror(error);
}

std::string too_large_error(const char* path) {
  return quoted(path) + " is larger than " + std::to_string(MAX_TEXT_FILE_BYTES >> 20) +
         " MiB, the limit for a text file; check that the path names the right file";
}

std::string not_regular_error(const char* path, mode_t mode) {
  return quoted(path) + " is " + std::string{file_type_name(mode)} + ", not a regular file";
}

}  // namespace

Utf8File read_utf8_file(const char* path) {
  // Opening a device can act on it (rewind a tape, arm a watchdog), so only a path that names a
  // regular file is opened at all. The path may change in between; fstat() below settles it.
  struct stat status {};
  if (stat(path, &status) == 0 && !S_ISREG(status.st_mode)) {
    return {{}, not_regular_error(path, status.st_mode)};
  }
  // O_NONBLOCK lets a FIFO swapped in without a writer open at once, so it can be refused below.
  const FileDescriptor file{open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
  if (file.get() < 0) {
    const int error = errno;
    return {{}, open_error(path, error), error == ENOENT};
  }
  if (fstat(file.get(), &status) != 0) {
    return {{}, "cannot inspect " + quoted(path) + ": " + std::strerror(errno)};
  }
  if (!S_ISREG(status.st_mode)) {
    return {{}, not_regular_error(path, status.st_mode)};
  }

  if (static_cast<std::uintmax_t>(status.st_size) > MAX_TEXT_FILE_BYTES) {
    return {{}, too_large_error(path)};
  }

  std::string text;
  text.reserve(static_cast<std::size_t>(status.st_size));
  char buffer[1 << 16];
  while (true) {
    const ssize_t count = read(file.get(), buffer, sizeof buffer);
    if (count == 0) {
      break;
    }
    if (count < 0) {
      if (errno == EINTR) {
        continue;
      }
      return {{}, "cannot read " + quoted(path) + ": " + std::strerror(errno)};
    }
    // The size seen by fstat() does not bound a file that grows while it is read.
    if (text.size() + static_cast<std::size_t>(count) > MAX_TEXT_FILE_BYTES) {
      return {{}, too_large_error(path)};
    }
    text.append(buffer, static_cast<std::size_t>(count));
  }

  if (const auto offset = first_invalid_utf8(text)) {
    return {{}, quoted(path) + " is not valid UTF-8 (byte offset " + std::to_string(*offset) + ")"};
  }
  return {std::move(text), {}};
}

}  // namespace check_harness
