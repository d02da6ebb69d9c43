// Finding and reading the Markdown notes of a folder, without ever writing in it.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "note_content.hpp"
#include "text_file/file_descriptor.hpp"

namespace app {

// The most notes one folder shows: twice the largest vaults people keep, and a bound on the time
// and memory a folder of a million empty files takes.
inline constexpr std::size_t MAX_NOTES = 200'000;
// The most lines of warnings about one folder; the rest are counted.
inline constexpr std::size_t MAX_FOLDER_WARNINGS = 50;

// A folder that cannot be read at all. what() is one line naming the problem.
class NotesFolderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One note found in the folder.
struct NoteFile {
  std::string path;  // Relative to the folder, as the file system spells it (any bytes).
  timespec modified{};
  NoteContent content;
};

// The image files of the folder by file name, each with every path it has there.
using ImagesByName = std::unordered_map<std::string, std::vector<std::string>>;

// What scanning a folder found.
struct FolderScan {
  std::vector<NoteFile> notes;  // In the order found.
  ImagesByName images;
  // Every folder listed, relative to the root ("" for the root itself), in the order listed.
  std::vector<std::string> folders;
  // One line each, a path relative to the folder and what is wrong ("x.md: is a FIFO, not a
  // regular file; it is left out"); at most MAX_FOLDER_WARNINGS of them.
  std::vector<std::string> warnings;
  std::size_t warnings_left_out = 0;
};

struct ScanLimits {
  std::size_t max_notes = MAX_NOTES;
  // How many threads read notes at once; 0: one for each processor, at most 8.
  std::size_t threads = 0;
};

// is_note_file_name()
//
// Returns whether a file named `name` is a note: whether the name ends in ".md", in any case,
// after at least one other byte.
[[nodiscard]] bool is_note_file_name(std::string_view name);

// A folder of notes, open for reading, whose notes are listed first and read when asked for: a
// window shows the notes it will show first before it reads the others, and a watch reads again
// only the notes that changed.
class NotesFolder {
 public:
  // Opens the folder `root`. Throws NotesFolderError when it cannot be opened as a folder.
  explicit NotesFolder(const std::string& root);

  // list()
  //
  // Returns the notes under `folder` (relative to the root, "" for the root itself) as
  // scan_notes_folder() finds them, without their content: each note's path, and its modified
  // time when `modified_times` (else zero); the images; the folders listed; the warnings. A
  // folder that is gone is an empty listing.
  [[nodiscard]] FolderScan list(const std::string& folder, const ScanLimits& limits,
                                bool modified_times) const;

  // read()
  //
  // Returns the notes at `paths` (relative to the root), in their order, read by `threads`
  // threads at once (0: one for each processor, at most 8); those that are gone, or no longer
  // regular files, are left out.
  [[nodiscard]] std::vector<NoteFile> read(std::vector<std::string> paths,
                                           std::size_t threads) const;

  // read_one()
  //
  // Returns the note at `path` (relative to the root), or nothing when it is gone or is no
  // longer a regular file. A note that cannot be opened or read is a note with the problem.
  [[nodiscard]] std::optional<NoteFile> read_one(const std::string& path) const;

 private:
  text_file::FileDescriptor root_;
  struct stat status_ {};
};

// scan_notes_folder()
//
// Returns every regular file whose name ends in ".md" (in any case) under the folder `root`, at
// any depth, with its content (see note_content()) read from its first NOTE_READ_BYTES bytes,
// and every image file (see is_image_file_name()). Files and folders whose names start with "."
// are left out. Links are followed; a folder reached again, through a link or a loop, is read
// once. Every file is opened for reading only, without blocking, and a FIFO, device or socket
// named ".md" is never opened: it gets a warning. A note that cannot be opened or read is still
// a note, with the problem; one that is gone by the time it is opened is left out. A folder that
// cannot be read, a link to nothing and a path too long to open each get a warning. Past
// `limits.max_notes` notes the scan stops, with a warning; past as many images, the rest are not
// indexed, with a warning. The folders are listed first, then the
// notes are read by `limits.threads` threads at once; the notes keep the order they were found
// in. Throws NotesFolderError when `root`
// cannot be opened as a folder.
[[nodiscard]] FolderScan scan_notes_folder(const std::string& root, const ScanLimits& limits = {});

}  // namespace app
