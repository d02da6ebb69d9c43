/*
 * Reads a bounded prefix of a regular file, takes the size from a PNG header and makes text fit
 * for a terminal. The read goes from a check of the path, through opening it, to a check of the
 * open descriptor, and only then to a loop that copies bytes. Every failure on that way returns
 * early with its own error text, while the descriptor closes itself. The functions share no state,
 * so they can be called in any order.
 */
#include "bounded_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unicode/utf8.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace app {
namespace {

// Closes a file descriptor when it goes out of scope.
class FileDescriptor {
 public:
  // Takes a negative descriptor too, so the result of a failed open() can be stored before it is
  // checked.
  explicit FileDescriptor(int fd) : fd_(fd) {}
  // A copy would close the same descriptor a second time.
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

[[nodiscard]] std::string not_regular(mode_t mode) {
  const char* kind = S_ISDIR(mode)    ? "a directory"
                     : S_ISFIFO(mode) ? "a FIFO"
                     : S_ISCHR(mode)  ? "a character device"
                     : S_ISBLK(mode)  ? "a block device"
                     : S_ISSOCK(mode) ? "a socket"
                                      : "a special file";
  return std::string("is ") + kind + ", not a regular file";
}

// The shift turns bytes into whole MiB, rounding down: 67108864 >> 20 is 64.
[[nodiscard]] std::string too_large(std::size_t max_bytes) {
  return "is larger than " + std::to_string(max_bytes >> 20) +
         " MiB, the limit; check that the path names the right file";
}

[[nodiscard]] BoundedRead failure(std::string error) {
  BoundedRead read;
  read.error = std::move(error);
  return read;
}

// The caller must make sure that `at + 4` does not pass the end. The bytes 00 00 01 02 give 258.
[[nodiscard]] std::uint32_t big_endian_at(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    // Without the cast, a byte of 0x80 or more could be sign-extended and overwrite the higher
    // bits.
    value = (value << 8U) | static_cast<unsigned char>(bytes[at + i]);
  }
  return value;
}

void append_escaped(std::string& out, std::string_view bytes) {
  constexpr std::string_view HEX_DIGITS = "0123456789ABCDEF";
  for (const char byte : bytes) {
    const auto value = static_cast<unsigned char>(byte);
    out += "\\x";
    // High half first: 0x1B gives '1', then 'B'.
    out += HEX_DIGITS[value >> 4U];
    out += HEX_DIGITS[value & 0xFU];
  }
}

}  // namespace

BoundedRead read_regular_file(const std::string& path, std::size_t max_bytes,
                              std::size_t prefix_bytes) {
  // Opening a device can act on it, so only a path that names a regular file is opened at all.
  // The path may change in between; fstat() below settles it.
  struct stat status {};
  // A failing stat() is not reported here, since open() then gives the reason.
  if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
    return failure(not_regular(status.st_mode));
  }
  // O_NONBLOCK lets a FIFO swapped in without a writer open at once, so it can be refused below.
  const FileDescriptor file{open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
  if (file.get() < 0) {
    return failure(std::string("cannot be opened: ") + std::strerror(errno));
  }
  // Refills `status` from the open file, so the checks below judge what will be read, whatever the
  // path names now.
  if (fstat(file.get(), &status) != 0) {
    return failure(std::string("cannot be inspected: ") + std::strerror(errno));
  }
  if (!S_ISREG(status.st_mode)) {
    return failure(not_regular(status.st_mode));
  }
  if (static_cast<std::uintmax_t>(status.st_size) > max_bytes) {
    return failure(too_large(max_bytes));
  }

  BoundedRead read;
  read.device = status.st_dev;
  read.inode = status.st_ino;
  const std::size_t wanted = std::min(prefix_bytes, max_bytes);
  read.bytes.reserve(std::min(wanted, static_cast<std::size_t>(status.st_size)));
  std::array<char, std::size_t{1} << 16U> buffer{};
  while (read.bytes.size() < wanted) {
    // Asks for one byte more than is wanted, so growth can show: with both limits at 10, a read
    // that returns 11 bytes is refused below.
    const std::size_t ask = std::min(buffer.size(), wanted - read.bytes.size() + 1);
    const ssize_t count = ::read(file.get(), buffer.data(), ask);
    if (count == 0) {
      break;
    }
    if (count < 0) {
      // A signal came before any data, so the read is simply repeated.
      if (errno == EINTR) {
        continue;
      }
      return failure(std::string("cannot be read: ") + std::strerror(errno));
    }
    const auto got = static_cast<std::size_t>(count);
    // The size seen by fstat() does not bound a file that grows while it is read.
    if (read.bytes.size() + got > max_bytes) {
      return failure(too_large(max_bytes));
    }
    // Drops the extra byte when only a prefix was wanted.
    read.bytes.append(buffer.data(), std::min(got, wanted - read.bytes.size()));
  }
  return read;
}

std::optional<PngSize> png_size(std::string_view head) {
  constexpr std::string_view SIGNATURE{"\x89PNG\r\n\x1a\n", 8};
  constexpr std::size_t CHUNK_TYPE_AT = 12;
  constexpr std::size_t WIDTH_AT = 16;
  constexpr std::size_t HEIGHT_AT = 20;
  // The length test comes first because the height ends at byte 20 + 4 = 24.
  if (head.size() < PNG_HEADER_BYTES || !head.starts_with(SIGNATURE) ||
      head.substr(CHUNK_TYPE_AT, 4) != "IHDR") {
    return std::nullopt;
  }
  return PngSize{.width = big_endian_at(head, WIDTH_AT), .height = big_endian_at(head, HEIGHT_AT)};
}

std::string printable(std::string_view text, std::size_t max_chars) {
  std::string shown;
  std::size_t chars = 0;
  const auto length = static_cast<std::int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
  std::int32_t at = 0;
  while (at < length) {
    // Tested only while text remains, so "abc" with a limit of 3 stays whole and with 2 becomes
    // "ab...".
    if (chars == max_chars) {
      return shown + "...";
    }
    const std::int32_t start = at;
    UChar32 code_point = 0;
    // Moves `at` past one character or ill-formed sequence, so the loop always advances.
    U8_NEXT(text.data(), at, length, code_point);
    const std::string_view piece =
        text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(at - start));
    // Ill-formed bytes (negative), C0 controls, DEL and C1 controls, which terminals obey.
    if (code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F)) {
      // Escapes byte by byte: U+0085 becomes \xC2\x85, yet counts as one character.
      append_escaped(shown, piece);
    } else {
      shown.append(piece);
    }
    ++chars;
  }
  return shown;
}

}  // namespace app
