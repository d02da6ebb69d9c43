/*
 * Finds the notes and images under a folder and reads the notes, as two separate steps.
 * NotesFolder keeps the root open, and paths are resolved against that descriptor. list() walks
 * the tree with a FolderScanner made for that one call, which gathers paths without opening a
 * note; read() shares paths out among threads through read_notes(), while read_one() reads a
 * single note on the calling thread. scan_notes_folder() runs both steps in turn. Files can change
 * between the steps, so read_note() drops a note that is gone but keeps one it cannot read, with
 * the problem noted in its content.
 */
#include "notes_folder.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <thread>
#include <utility>

#include "text_file/file_read.hpp"

namespace app {
namespace {

// Closes a directory stream when it goes out of scope.
struct DirectoryCloser {
  void operator()(DIR* directory) const { closedir(directory); }
};

// The root is the empty path, so "" and "Trip.md" give "Trip.md", not "/Trip.md": with a leading
// slash, openat() would ignore the root descriptor.
[[nodiscard]] std::string joined(const std::string& folder, std::string_view name) {
  return folder.empty() ? std::string{name} : folder + "/" + std::string{name};
}

[[nodiscard]] NoteContent unreadable(std::string problem, std::string_view stem) {
  NoteContent content = note_content({}, false, stem);
  content.problems.push_back(std::move(problem));
  return content;
}

// The note at `path` (relative to the folder `root`), read into `buffer` (NOTE_READ_BYTES and
// one more byte, which tells a cut note); nothing when it is gone or no longer a regular file.
[[nodiscard]] std::optional<NoteFile> read_note(int root, std::string path, std::string& buffer) {
  const std::size_t slash = path.rfind('/');
  const std::string_view name =
      std::string_view{path}.substr(slash == std::string::npos ? 0 : slash + 1);
  // Drops the three characters of ".md", so the path must name a note: "Plans/Trip.md" gives the
  // stem "Trip". The name and stem are views into `path`, which is why `path` is moved into the
  // note only after their last use.
  const std::string_view stem = name.substr(0, name.size() - 3);
  NoteFile note{.path = {}, .modified = {}, .content = {}};
  // Without O_NONBLOCK, opening a named pipe would wait for a writer. The file type is checked
  // afterwards on the open descriptor, so the check holds for the very file that is read.
  const text_file::FileDescriptor file{
      openat(root, path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
  struct stat status {};
  if (file.get() < 0) {
    if (errno == ENOENT) {
      return std::nullopt;  // Gone since its folder was listed.
    }
    note.content = unreadable(std::string{"cannot be opened: "} + std::strerror(errno), stem);
    // A file that may not be opened can often still be inspected, so the note keeps its time. This
    // comes after the message is built, because the call may change errno.
    if (fstatat(root, path.c_str(), &status, 0) == 0) {
      note.modified = status.st_mtim;
    }
    note.path = std::move(path);
    return note;
  }
  if (fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return std::nullopt;  // Replaced since its folder was listed.
  }
  note.modified = status.st_mtim;
  std::size_t length = 0;
  while (length < buffer.size()) {
    const ssize_t count = ::read(file.get(), buffer.data() + length, buffer.size() - length);
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count < 0) {
      note.content = unreadable(std::string{"cannot be read: "} + std::strerror(errno), stem);
      note.path = std::move(path);
      return note;
    }
    if (count == 0) {
      break;
    }
    length += static_cast<std::size_t>(count);
  }
  // Exactly NOTE_READ_BYTES bytes is a whole note; one more marks it as cut, and that extra byte
  // is not passed on. The buffer still holds an earlier note's bytes past `length`, so the view
  // must stop there.
  note.content = note_content(std::string_view{buffer}.substr(0, std::min(length, NOTE_READ_BYTES)),
                              length > NOTE_READ_BYTES, stem);
  note.path = std::move(path);
  return note;
}

// The notes at `paths` in the folder `root`, in their order, read by `threads` threads at once
// (0: one for each processor, at most 8); those gone by then are left out.
[[nodiscard]] std::vector<NoteFile> read_notes(int root, std::vector<std::string> paths,
                                               std::size_t threads) {
  constexpr std::size_t MAX_THREADS = 8;
  // A thread is worth starting for this many notes or more.
  constexpr std::size_t NOTES_PER_THREAD = 64;
  if (threads == 0) {
    threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, MAX_THREADS);
  }
  // With 200 paths, 200 / 64 allows 3 threads, and fewer than 128 paths use one. MAX_THREADS
  // bounds only the automatic number, not one the caller gives.
  threads = std::clamp<std::size_t>(paths.size() / NOTES_PER_THREAD, 1, threads);
  std::vector<std::optional<NoteFile>> read(paths.size());
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    std::string buffer(NOTE_READ_BYTES + 1, '\0');
    // The counter hands each index to one thread, and each result has its own slot, so the slots
    // need no lock and the notes keep the order of their paths.
    for (std::size_t i = next++; i < paths.size(); i = next++) {
      read[i] = read_note(root, std::move(paths[i]), buffer);
    }
  };
  {
    // The calling thread works too, so helpers start at 1. Leaving this block joins them, which
    // must happen before the slots are read below.
    std::vector<std::jthread> helpers;
    for (std::size_t i = 1; i < threads; ++i) {
      helpers.emplace_back(work);
    }
    work();
  }
  std::vector<NoteFile> notes;
  notes.reserve(read.size());
  for (std::optional<NoteFile>& note : read) {
    if (note) {
      notes.push_back(std::move(*note));
    }
  }
  return notes;
}

// Lists the notes, images and folders under one folder; reads no note.
class FolderScanner {
 public:
  FolderScanner(int root, const ScanLimits& limits, bool modified_times)
      : root_(root), limits_(limits), modified_times_(modified_times) {}

  // Serves one scan, as the result is moved out at the end. The root's identity is entered first,
  // so a link leading back to it is not followed. Pending folders form a stack, so the folder
  // found last is read next.
  FolderScan scan(const struct stat& root_status, const std::string& start) {
    visited_.emplace(root_status.st_dev, root_status.st_ino);
    std::vector<std::string> pending{start};
    while (!pending.empty() && !full_) {
      std::string folder = std::move(pending.back());
      pending.pop_back();
      read_folder(folder, pending);
    }
    return std::move(scan_);
  }

 private:
  void warn(const std::string& path, const std::string& problem) {
    if (scan_.warnings.size() < MAX_FOLDER_WARNINGS) {
      scan_.warnings.push_back(path + ": " + problem);
    } else {
      ++scan_.warnings_left_out;
    }
  }

  void read_folder(const std::string& folder, std::vector<std::string>& pending) {
    const int fd = folder.empty() ? dup(root_)
                                  : openat(root_, folder.c_str(),
                                           O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
      if (errno != ENOENT) {
        warn(folder + "/", std::string{"cannot be opened: "} + std::strerror(errno) +
                               "; the notes in it are left out");
      }
      return;
    }
    // Once this succeeds, closing the directory also closes `fd`; when it fails, `fd` is still
    // open and must be closed by hand.
    std::unique_ptr<DIR, DirectoryCloser> directory{fdopendir(fd)};
    if (!directory) {
      close(fd);
      return;
    }
    struct stat status {};
    // Folders are known by device and inode, so one reached by several links is read once and a
    // link to a parent cannot loop. The root is exempt because scan() has already entered it and
    // it would count as a repeat.
    if (!folder.empty() &&
        (fstat(fd, &status) != 0 || !visited_.emplace(status.st_dev, status.st_ino).second)) {
      return;
    }
    scan_.folders.push_back(folder);
    errno = 0;
    while (const dirent* entry = readdir(directory.get())) {
      const std::string_view name{entry->d_name};
      // Skips hidden entries, and with them "." and "..", the second of which would lead out of
      // the folder.
      if (!name.starts_with('.')) {
        read_entry(fd, folder, name, entry->d_type, pending);
      }
      if (full_) {
        return;
      }
      // readdir() returns null both at the end and on failure, and only errno tells them apart, so
      // whatever read_entry() left there must be cleared before the next call.
      errno = 0;
    }
    if (errno != 0) {
      warn(folder + "/", std::string{"cannot be listed whole: "} + std::strerror(errno));
    }
  }

  void read_entry(int folder_fd, const std::string& folder, std::string_view name,
                  unsigned char type, std::vector<std::string>& pending) {
    const bool note = is_note_file_name(name);
    // A note's or image's name passes whatever its type, so that a pipe called "x.md" gets a
    // warning. Links and unknown types pass because only the fstatat() below can tell what they
    // are.
    if (type != DT_DIR && type != DT_REG && !note && !is_image_file_name(name) && type != DT_LNK &&
        type != DT_UNKNOWN) {
      return;
    }
    mode_t mode = type == DT_DIR ? S_IFDIR : type == DT_REG ? S_IFREG : 0;
    if (mode == 0) {
      struct stat status {};
      if (fstatat(folder_fd, entry_name(name), &status, 0) != 0) {
        if (note && errno != ENOENT) {
          warn(joined(folder, name), std::string{"cannot be opened: "} + std::strerror(errno));
        } else if (note) {
          warn(joined(folder, name), "is a link to nothing; it is left out");
        }
        return;
      }
      mode = status.st_mode;
    }
    if (S_ISDIR(mode)) {
      pending.push_back(joined(folder, name));
    } else if (note && S_ISREG(mode)) {
      list_note(folder_fd, joined(folder, name), name);
    } else if (note) {
      warn(joined(folder, name), "is " + std::string{text_file::file_type_name(mode)} +
                                     ", not a regular file; it is left out");
    } else if (S_ISREG(mode) && is_image_file_name(name)) {
      list_image(folder, name);
    }
  }

  const char* entry_name(std::string_view name) {
    name_.assign(name);
    return name_.c_str();
  }

  // Images are indexed by name, as many as notes are shown at most.
  void list_image(const std::string& folder, std::string_view name) {
    // Equality makes this warn once: with a limit of 2, the third image warns and raises the count
    // to 3, so the fourth is silent. Unlike the limit on notes, this one does not stop the scan.
    if (images_listed_ == limits_.max_notes) {
      warn(joined(folder, name), "is past the " + std::to_string(limits_.max_notes) +
                                     " images a folder indexes; embeds of it and the images "
                                     "found after it are not found by name");
    }
    if (images_listed_++ < limits_.max_notes) {
      scan_.images[std::string{name}].push_back(joined(folder, name));
    }
  }

  void list_note(int folder_fd, std::string path, std::string_view name) {
    // Reached only by a note beyond the limit, so a folder holding exactly that many gives no
    // warning. Setting full_ ends the whole walk, so images not yet found are not indexed either.
    if (scan_.notes.size() >= limits_.max_notes) {
      warn(path, "is past the " + std::to_string(limits_.max_notes) +
                     " notes a folder shows; it and the notes found after it are left out");
      full_ = true;
      return;
    }
    NoteFile& note = scan_.notes.emplace_back();
    note.path = std::move(path);
    struct stat status {};
    if (modified_times_ && fstatat(folder_fd, entry_name(name), &status, 0) == 0) {
      note.modified = status.st_mtim;
    }
  }

  int root_;
  const ScanLimits& limits_;
  bool modified_times_;
  FolderScan scan_;
  std::set<std::pair<dev_t, ino_t>> visited_;
  std::size_t images_listed_ = 0;
  std::string name_;
  bool full_ = false;
};

}  // namespace

bool is_note_file_name(std::string_view name) {
  constexpr std::string_view EXTENSION = ".md";
  // Longer than the extension, so ".md" alone is no note; "Trip.MD" is one, as case is ignored.
  return name.size() > EXTENSION.size() &&
         std::equal(
             EXTENSION.begin(), EXTENSION.end(), name.end() - EXTENSION.size(),
             [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

NotesFolder::NotesFolder(const std::string& root)
    : root_(open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK)) {
  if (root_.get() < 0) {
    throw NotesFolderError(std::string{"cannot be opened as a folder: "} + std::strerror(errno));
  }
  if (fstat(root_.get(), &status_) != 0) {
    throw NotesFolderError(std::string{"cannot be inspected: "} + std::strerror(errno));
  }
}

FolderScan NotesFolder::list(const std::string& folder, const ScanLimits& limits,
                             bool modified_times) const {
  return FolderScanner{root_.get(), limits, modified_times}.scan(status_, folder);
}

std::vector<NoteFile> NotesFolder::read(std::vector<std::string> paths, std::size_t threads) const {
  return read_notes(root_.get(), std::move(paths), threads);
}

std::optional<NoteFile> NotesFolder::read_one(const std::string& path) const {
  std::string buffer(NOTE_READ_BYTES + 1, '\0');
  return read_note(root_.get(), path, buffer);
}

FolderScan scan_notes_folder(const std::string& root, const ScanLimits& limits) {
  const NotesFolder folder{root};
  // Modified times are not asked for, since read_note() takes them from each file it opens. Notes
  // gone by then are missing from the list that replaces scan.notes, while the folders, images and
  // warnings stay as listed.
  FolderScan scan = folder.list("", limits, false);
  std::vector<std::string> paths;
  paths.reserve(scan.notes.size());
  for (NoteFile& note : scan.notes) {
    paths.push_back(std::move(note.path));
  }
  scan.notes = folder.read(std::move(paths), limits.threads);
  return scan;
}

}  // namespace app
