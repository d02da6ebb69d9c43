/*
 * Carries a report from GoogleTest to the requested file through two descriptors that the object
 * owns. redirect() creates the memory file, redirected_output() names it for GoogleTest, open()
 * prepares the target, and deliver() copies the one into the other after the run. They depend on
 * that order, since redirect() sets the path, format and memory file that the others use, and
 * deliver() needs the target from open().
 */
#include "requested_report.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "command_line.hpp"

namespace check_harness::detail {
namespace {

namespace fs = std::filesystem;

// GoogleTest's name for a report in a directory: the program's, made unique with _1, _2, ...
std::string unique_report_name(const std::string& directory, std::string_view program,
                               const std::string& format) {
  const std::string base = directory + std::string{program};
  std::string candidate = base + "." + format;
  // With "reports/", "checks" and "xml" this tries reports/checks.xml, then reports/checks_1.xml,
  // reports/checks_2.xml and so on.
  for (int number = 1; fs::exists(candidate); ++number) {
    candidate = base;
    candidate.append("_").append(std::to_string(number)).append(".").append(format);
  }
  return candidate;
}

std::string cannot_write(const std::string& path, const std::string& reason) {
  return "cannot write the report \"" + shown_argument(path) + "\": " + reason;
}

// Returns false with errno still set by write(), which deliver() puts into its message.
bool write_all(int fd, const std::string& bytes) {
  for (std::size_t written = 0; written < bytes.size();) {
    // write() may take fewer bytes than offered: if it takes 4 of 10, the next round offers the 6
    // from offset 4.
    const ssize_t count = write(fd, bytes.data() + written, bytes.size() - written);
    if (count < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    written += static_cast<std::size_t>(count);
  }
  return true;
}

}  // namespace

RequestedReport::~RequestedReport() {
  // A descriptor is -1 when it was never opened or when deliver() has already closed it.
  for (const int fd : {target_, memory_}) {
    if (fd >= 0) {
      close(fd);
    }
  }
}

std::string RequestedReport::redirect(std::string_view output) {
  const std::size_t colon = output.find(':');
  format_ = std::string{output.substr(0, colon)};
  // "xml" alone gives test_detail.xml. Only the first colon separates, so "xml:a:b" keeps the path
  // "a:b".
  path_ = colon == output.npos ? "test_detail." + format_ : std::string{output.substr(colon + 1)};
  memory_ = memfd_create("report", MFD_CLOEXEC);
  return memory_ < 0 ? cannot_write(path_, std::strerror(errno)) : std::string{};
}

std::string RequestedReport::open(std::string_view program) {
  const fs::path directory = fs::path{path_}.parent_path();
  std::error_code error;
  if (!directory.empty() && !fs::is_directory(directory, error)) {
    fs::create_directories(directory, error);
    if (error) {
      return cannot_write(path_, error.message());
    }
  }
  if (path_.ends_with('/')) {
    path_ = unique_report_name(path_, program, format_);
  }
  // Not truncated yet: a run refused later leaves an earlier report as it was. O_NONBLOCK lets a
  // FIFO without a reader fail here rather than wait.
  target_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
  if (target_ < 0) {
    // Saved at once, because building the message could change errno.
    const int error = errno;
    return cannot_write(path_, error == EISDIR
                                   ? "it is a directory; end the path with '/' to write the "
                                     "report into it"
                                   : std::strerror(error));
  }
  // Non-blocking mode was for the opening alone. Left on, a full pipe would make write() fail with
  // EAGAIN, which write_all() treats as an error.
  const int flags = fcntl(target_, F_GETFL);
  if (flags < 0 || fcntl(target_, F_SETFL, flags & ~O_NONBLOCK) < 0) {
    return cannot_write(path_, std::strerror(errno));
  }
  return {};
}

std::string RequestedReport::redirected_output() const {
  return format_ + ":/proc/self/fd/" + std::to_string(memory_);
}

std::string RequestedReport::deliver() {
  struct stat status {};
  if (fstat(memory_, &status) != 0) {
    return cannot_write(path_, std::strerror(errno));
  }
  std::string report(static_cast<std::size_t>(status.st_size), '\0');
  if (pread(memory_, report.data(), report.size(), 0) != static_cast<ssize_t>(report.size())) {
    return cannot_write(path_, "GoogleTest's report could not be read back");
  }
  // Checked before the target is truncated, so an earlier report survives when there is nothing to
  // replace it.
  if (report.empty()) {
    return cannot_write(path_, "GoogleTest wrote no report");
  }
  struct stat target_status {};
  // ftruncate() fails on a pipe or a terminal, so only a regular file is emptied.
  const bool regular = fstat(target_, &target_status) == 0 && S_ISREG(target_status.st_mode);
  if ((regular && ftruncate(target_, 0) != 0) || !write_all(target_, report)) {
    return cannot_write(path_, std::strerror(errno));
  }
  const int target = target_;
  // Cleared before closing, so that the destructor cannot close the same number again.
  target_ = -1;
  // A file system may report a failed write only when the file is closed.
  if (close(target) != 0) {
    return cannot_write(path_, std::strerror(errno));
  }
  return {};
}

}  // namespace check_harness::detail
