// Reading files named by a user without waiting on a FIFO, reading a device forever or filling
// memory, and looking at a PNG image's header before anything decodes it.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace app {

// The outcome of read_regular_file(): the bytes, or why there are none.
struct BoundedRead {
  std::string bytes;
  std::string error;  // Empty exactly when `bytes` holds what was asked for.
  // Which file was read (device and inode), so that two paths to one file can be told apart
  // from two files.
  dev_t device = 0;
  ino_t inode = 0;
};

// read_regular_file()
//
// Returns the first `prefix_bytes` bytes (all of them by default) of the regular file at `path`,
// or an error saying what is wrong, in words that follow the path in a message: "is a FIFO, not
// a regular file", "is larger than 64 MiB, ...", "cannot be opened: No such file or directory".
// A directory, FIFO, socket or device is refused before it is opened or read, so the call never
// waits on a writer nor reads forever, and a file larger than `max_bytes` is refused from its
// size or as soon as a growing file passes it.
[[nodiscard]] BoundedRead read_regular_file(
    const std::string& path, std::size_t max_bytes,
    std::size_t prefix_bytes = std::numeric_limits<std::size_t>::max());

// The width and height a PNG file declares in its header.
struct PngSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The bytes png_size() needs: the signature, and the IHDR chunk up to the height.
inline constexpr std::size_t PNG_HEADER_BYTES = 24;

// png_size()
//
// Returns the size declared by the PNG whose first bytes are `head`, or nothing when `head`
// does not start with the PNG signature and an IHDR chunk (fewer than PNG_HEADER_BYTES bytes
// included). Nothing is decoded: a file that passes may still be damaged further on.
[[nodiscard]] std::optional<PngSize> png_size(std::string_view head);

// printable()
//
// Returns `text` as it may be shown on one line of a terminal: every ill-formed UTF-8 byte, C0
// control (line breaks and tabs included), DEL and C1 control written as \xNN, and everything
// after the first `max_chars` characters replaced by "...".
[[nodiscard]] std::string printable(
    std::string_view text, std::size_t max_chars = std::numeric_limits<std::size_t>::max());

}  // namespace app
