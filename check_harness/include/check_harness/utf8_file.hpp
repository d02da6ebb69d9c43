// Reading a whole text file, refusing anything that could block or never end.
#pragma once

#include <cstddef>
#include <string>

namespace check_harness {

// The largest file read_utf8_file() reads. Text files that the checks read are kilobytes; the
// limit keeps a huge or endlessly growing file from taking the memory of the run.
inline constexpr std::size_t MAX_TEXT_FILE_BYTES = std::size_t{64} << 20;

// The outcome of read_utf8_file(): the text, or why there is none.
struct Utf8File {
  std::string text;
  std::string error;       // Empty exactly when `text` holds the whole file.
  bool not_found = false;  // Nothing exists at the path, so the caller may say where to look.
};

// read_utf8_file()
//
// Returns the whole content of the regular file at `path` (relative paths resolve against the
// working directory), or an error that names the path and the reason: it cannot be opened, it is
// not a regular file (a directory, FIFO or device is refused before anything is read, so the
// call never waits on a writer nor reads forever), it holds more than MAX_TEXT_FILE_BYTES (refused
// from its size before anything is read, or as soon as a growing file passes the limit), reading
// failed, or the bytes are not valid UTF-8 (the error gives the byte offset). A byte-order mark
// is kept as part of the text. The file is opened for reading only.
[[nodiscard]] Utf8File read_utf8_file(const char* path);

}  // namespace check_harness
