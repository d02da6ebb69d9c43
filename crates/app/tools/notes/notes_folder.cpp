#include "notes_folder.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <set>
#include <string_view>
#include <utility>

namespace app {
namespace {

// Closes a file descriptor when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) {
      close(fd_);
    }
  }
  [[nodiscard]] int get() const { return fd_; }

 private:
  int fd_;
};

// Closes a directory stream when it goes out of scope.
struct DirectoryCloser {
  void operator()(DIR* directory) const { closedir(directory); }
};

[[nodiscard]] bool is_note_name(std::string_view name) {
  constexpr std::string_view EXTENSION = ".md";
  return name.size() > EXTENSION.size() &&
         std::equal(
             EXTENSION.begin(), EXTENSION.end(), name.end() - EXTENSION.size(),
             [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

[[nodiscard]] std::string_view kind_name(mode_t mode) {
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

[[nodiscard]] std::string joined(const std::string& folder, std::string_view name) {
  return folder.empty() ? std::string{name} : folder + "/" + std::string{name};
}

class FolderScanner {
 public:
  FolderScanner(int root, const ScanLimits& limits) : root_(root), limits_(limits) {
    buffer_.resize(NOTE_READ_BYTES + 1);
  }

  FolderScan scan(const struct stat& root_status) {
    visited_.emplace(root_status.st_dev, root_status.st_ino);
    std::vector<std::string> pending{""};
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
    std::unique_ptr<DIR, DirectoryCloser> directory{fdopendir(fd)};
    if (!directory) {
      close(fd);
      return;
    }
    struct stat status {};
    if (!folder.empty() &&
        (fstat(fd, &status) != 0 || !visited_.emplace(status.st_dev, status.st_ino).second)) {
      return;
    }
    errno = 0;
    while (const dirent* entry = readdir(directory.get())) {
      const std::string_view name{entry->d_name};
      if (!name.starts_with('.')) {
        read_entry(fd, folder, name, entry->d_type, pending);
      }
      if (full_) {
        return;
      }
      errno = 0;
    }
    if (errno != 0) {
      warn(folder + "/", std::string{"cannot be listed whole: "} + std::strerror(errno));
    }
  }

  void read_entry(int folder_fd, const std::string& folder, std::string_view name,
                  unsigned char type, std::vector<std::string>& pending) {
    const bool note = is_note_name(name);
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
      read_note(folder_fd, joined(folder, name), name);
    } else if (note) {
      warn(joined(folder, name),
           "is " + std::string{kind_name(mode)} + ", not a regular file; it is left out");
    } else if (S_ISREG(mode) && is_image_file_name(name)) {
      scan_.images[std::string{name}].push_back(joined(folder, name));
    }
  }

  const char* entry_name(std::string_view name) {
    name_.assign(name);
    return name_.c_str();
  }

  void read_note(int folder_fd, std::string path, std::string_view name) {
    if (scan_.notes.size() >= limits_.max_notes) {
      warn(path, "is past the " + std::to_string(limits_.max_notes) +
                     " notes a folder shows; it and the notes found after it are left out");
      full_ = true;
      return;
    }
    const std::string_view stem = name.substr(0, name.size() - 3);
    NoteFile note{.path = std::move(path), .modified = {}, .content = {}};
    const Descriptor file{
        openat(folder_fd, entry_name(name), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
    struct stat status {};
    if (file.get() < 0) {
      if (errno == ENOENT) {
        return;  // Gone since the folder was listed.
      }
      note.content = unreadable(std::string{"cannot be opened: "} + std::strerror(errno), stem);
      if (fstatat(folder_fd, entry_name(name), &status, 0) == 0) {
        note.modified = status.st_mtim;
      }
      scan_.notes.push_back(std::move(note));
      return;
    }
    if (fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
      return;  // Replaced since the folder was listed.
    }
    note.modified = status.st_mtim;
    std::size_t length = 0;
    while (length < buffer_.size()) {
      const ssize_t count = ::read(file.get(), buffer_.data() + length, buffer_.size() - length);
      if (count < 0 && errno == EINTR) {
        continue;
      }
      if (count < 0) {
        note.content = unreadable(std::string{"cannot be read: "} + std::strerror(errno), stem);
        scan_.notes.push_back(std::move(note));
        return;
      }
      if (count == 0) {
        break;
      }
      length += static_cast<std::size_t>(count);
    }
    const bool cut = length > NOTE_READ_BYTES;
    note.content = note_content(
        std::string_view{buffer_}.substr(0, std::min(length, NOTE_READ_BYTES)), cut, stem);
    scan_.notes.push_back(std::move(note));
  }

  [[nodiscard]] static NoteContent unreadable(std::string problem, std::string_view stem) {
    NoteContent content = note_content({}, false, stem);
    content.problems.push_back(std::move(problem));
    return content;
  }

  int root_;
  const ScanLimits& limits_;
  FolderScan scan_;
  std::set<std::pair<dev_t, ino_t>> visited_;
  std::string buffer_;  // One note's bytes at a time, and one more to tell a cut note.
  std::string name_;
  bool full_ = false;
};

}  // namespace

FolderScan scan_notes_folder(const std::string& root, const ScanLimits& limits) {
  const Descriptor folder{open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK)};
  if (folder.get() < 0) {
    throw NotesFolderError(std::string{"cannot be opened as a folder: "} + std::strerror(errno));
  }
  struct stat status {};
  if (fstat(folder.get(), &status) != 0) {
    throw NotesFolderError(std::string{"cannot be inspected: "} + std::strerror(errno));
  }
  return FolderScanner{folder.get(), limits}.scan(status);
}

}  // namespace app
