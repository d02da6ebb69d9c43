// An open file descriptor that is closed when it goes out of scope.
#pragma once

#include <unistd.h>

namespace text_file {

// FileDescriptor
//
// Owns `fd` (a descriptor, or a negative value for none) and closes it when destroyed. It can
// be neither copied nor moved, so a descriptor is closed exactly once.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) {
      close(fd_);
    }
  }
  // Returns the descriptor, still owned: negative when there is none.
  [[nodiscard]] int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace text_file
