/*
 * Turns the outcome of read_file into either the text or a complete error message that quotes the
 * path. read_utf8_file builds on read_text_file and checks the encoding only once the read has
 * succeeded. Callers tell failure by a non-empty error, and the text is then empty.
 */
#include "text_file/utf8_file.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "text_file/file_read.hpp"
#include "text_file/utf8_validation.hpp"

namespace text_file {
namespace {

std::string quoted(const char* path) { return std::string{"\""} + path + "\""; }

// Where a relative path was looked for, as far as the working directory can still be named.
std::string working_directory_description() {
  // Passing an error code keeps a failing lookup from throwing while another error is being
  // reported.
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
  // The working directory matters only to a relative path that was not found; an absolute path or
  // another error, such as EACCES, goes without it.
  if (error == ENOENT && !std::filesystem::path{path}.is_absolute()) {
    message += working_directory_description();
  }
  return message + ": " + std::strerror(error);
}

// The message of a read that failed, naming the path first or after what could not be done.
std::string read_error(const char* path, const FileRead& read, const ReadRules& rules) {
  switch (read.problem) {
    case ReadProblem::cannot_open:
      return open_error(path, read.error_number);
    case ReadProblem::cannot_inspect:
      return "cannot inspect " + quoted(path) + ": " + std::strerror(read.error_number);
    case ReadProblem::cannot_read:
      return "cannot read " + quoted(path) + ": " + std::strerror(read.error_number);
    // These read better with the path first, as in "/" is a directory, not a regular file.
    case ReadProblem::none:
    case ReadProblem::refused_kind:
    case ReadProblem::too_large:
      break;
  }
  return quoted(path) + " " + problem_after_path(read, rules);
}

}  // namespace

Utf8File read_text_file(const char* path, const TextFileRules& rules) {
  const ReadRules read_rules{.max_bytes = rules.max_bytes,
                             .accept_pipes = rules.accept_pipes,
                             .limit_name = "the limit for a text file"};
  FileRead read = read_file(path, read_rules);
  if (read.problem != ReadProblem::none) {
    // Only a failed open with ENOENT counts, so a file that exists but is refused or unreadable
    // leaves this false.
    const bool not_found = read.problem == ReadProblem::cannot_open && read.error_number == ENOENT;
    return {{}, read_error(path, read, read_rules), not_found};
  }
  return {std::move(read.bytes), {}};
}

Utf8File read_utf8_file(const char* path) {
  Utf8File file = read_text_file(path, {});
  if (file.error.empty()) {
    // Tests whether an offset is present, not its value, so a bad byte at offset 0 is reported
    // too.
    if (const auto offset = first_invalid_utf8(file.text)) {
      return {{},
              quoted(path) + " is not valid UTF-8 (byte offset " + std::to_string(*offset) + ")"};
    }
  }
  return file;
}

}  // namespace text_file
