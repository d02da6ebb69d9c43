// Reading a file named by a user without waiting on a FIFO, reading a device forever, acting on
// a device by opening it, or filling memory.
#pragma once

#include <sys/types.h>

#include <compare>
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

namespace text_file {

// Which file a read came from: two paths to one file give the same identity, two files never do
// while both exist.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;

  friend auto operator<=>(const FileIdentity&, const FileIdentity&) = default;
};

// What read_file() accepts, and how much of it it reads.
struct ReadRules {
  std::size_t max_bytes = 0;  // A larger file is refused, however it grows; below SIZE_MAX.
  bool accept_pipes = false;  // Also read a FIFO or pipe, as far as its writers write.
  // Read no more than this many bytes: the head of a file, to look at its header.
  std::size_t prefix_bytes = std::numeric_limits<std::size_t>::max();
  // How a refusal for size names `max_bytes`: "is larger than 64 MiB, <limit_name>; ...".
  std::string_view limit_name = "the limit";
};

// Why read_file() has no bytes.
enum class ReadProblem {
  none,            // The bytes are there.
  cannot_open,     // Nothing could be opened at the path: `error_number` says why.
  cannot_inspect,  // fstat() failed: `error_number` says why.
  refused_kind,    // A directory, device, socket, or a pipe the rules refuse: see `kind`.
  too_large,       // More than `max_bytes`, from its size or as it was read.
  cannot_read,     // read() failed: `error_number` says why.
};

// file_type_name()
//
// Returns how a message names the type of file `mode` (an st_mode) gives, after "is": "a
// directory", "a FIFO", "a character device", "a block device", "a socket", or "a special file"
// for any other type.
[[nodiscard]] std::string_view file_type_name(mode_t mode);

// The outcome of read_file(): the bytes and which file they came from, or why there are none.
struct FileRead {
  std::string bytes;
  ReadProblem problem = ReadProblem::none;
  int error_number = 0;   // The errno of cannot_open, cannot_inspect and cannot_read.
  mode_t kind = 0;        // The file's type (st_mode), once the path is opened.
  FileIdentity identity;  // Set once the path is opened.
};

// read_file()
//
// Returns the first `rules.prefix_bytes` bytes (all of them by default) of the regular file at
// `path` (a relative path resolves against the working directory), or of the pipe there when
// `rules.accept_pipes`, with the file's identity; or the problem, and no bytes.
//
// What the path names is settled on a descriptor that cannot read (O_PATH), so a directory or
// device is never opened for reading and a device's driver never sees an open; the bytes are then
// read through that same file, whatever the path names by then. A FIFO without a writer reads as
// empty at once, never waited on. A regular file larger than `rules.max_bytes` is refused from
// its size, and one that grows while it is read as soon as it passes it: the buffer never holds
// more than `rules.max_bytes` plus one byte. The file is opened for reading only.
[[nodiscard]] FileRead read_file(const char* path, const ReadRules& rules);

// problem_after_path()
//
// Returns what is wrong with `read` (made by read_file() with `rules`) in words that follow its
// path in a message, or "" when nothing is: "cannot be opened: No such file or directory", "is a
// FIFO, not a regular file", "is larger than 64 MiB, the limit; check that the path names the
// right file".
[[nodiscard]] std::string problem_after_path(const FileRead& read, const ReadRules& rules);

}  // namespace text_file
