// Reading a whole text file, refusing anything that could block, never end or act on a device.
#pragma once

#include <cstddef>
#include <string>

namespace text_file {

// The largest file read_utf8_file() reads. Text files that the checks read are kilobytes; the
// limit keeps a huge or endlessly growing file from taking the memory of the run.
inline constexpr std::size_t MAX_TEXT_FILE_BYTES = std::size_t{64} << 20;

// What read_text_file() accepts.
struct TextFileRules {
  std::size_t max_bytes = MAX_TEXT_FILE_BYTES;  // A longer file is refused, however it grows.
  bool accept_pipes = false;  // Also read a FIFO or pipe, as far as its writers write.
};

// The outcome of read_text_file() and read_utf8_file(): the text, or why there is none.
struct Utf8File {
  std::string text;
  std::string error;       // Empty exactly when `text` holds the whole file.
  bool not_found = false;  // Nothing exists at the path, so the caller may say where to look.
};

// read_text_file()
//
// Returns the whole content of the regular file at `path` (relative paths resolve against the
// working directory), or of the pipe there when `rules.accept_pipes`, or an error that names the
// path and the reason: it cannot be opened, it is of a kind the rules refuse, it holds more than
// `rules.max_bytes`, or reading failed.
//
// It reads as read_file() does (file_read.hpp): no device or FIFO is opened for reading by
// surprise, and the text's buffer never holds more than `rules.max_bytes` plus one byte, even
// for a file that grows while it is read.
[[nodiscard]] Utf8File read_text_file(const char* path, const TextFileRules& rules);

// read_utf8_file()
//
// Returns read_text_file(path) of a regular file of at most MAX_TEXT_FILE_BYTES, refused also when
// the bytes are not valid UTF-8 (the error gives the byte offset). A byte-order mark is kept as
// part of the text.
[[nodiscard]] Utf8File read_utf8_file(const char* path);

}  // namespace text_file
