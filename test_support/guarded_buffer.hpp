// Memory whose last byte is followed by a page the process may not touch, for tests of code that
// reads a view of bytes. A std::string always has its terminator after its last byte, and an
// ordinary buffer has more bytes after any view into it, so a read one byte past the view goes
// unseen there unless a sanitizer watches; a view that GuardedBuffer::place() returns ends where
// readable memory ends, so such a read faults (SIGSEGV) and ends the test in every build.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace test_support {

class GuardedBuffer {
 public:
  // Maps room for at least `capacity` bytes, followed by the inaccessible page. Throws
  // std::system_error when the memory cannot be mapped or protected.
  explicit GuardedBuffer(std::size_t capacity)
      : page_size_(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))),
        capacity_((capacity + page_size_ - 1) / page_size_ * page_size_),
        mapping_(mmap(nullptr, capacity_ + page_size_, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)) {
    if (mapping_ == MAP_FAILED) {
      throw std::system_error(errno, std::generic_category(), "mmap of a guarded buffer");
    }
    if (mprotect(static_cast<char*>(mapping_) + capacity_, page_size_, PROT_NONE) != 0) {
      const int error = errno;
      munmap(mapping_, capacity_ + page_size_);
      throw std::system_error(error, std::generic_category(), "mprotect of a guard page");
    }
  }

  ~GuardedBuffer() { munmap(mapping_, capacity_ + page_size_); }

  GuardedBuffer(const GuardedBuffer&) = delete;
  GuardedBuffer& operator=(const GuardedBuffer&) = delete;
  GuardedBuffer(GuardedBuffer&&) = delete;
  GuardedBuffer& operator=(GuardedBuffer&&) = delete;

  // capacity()
  //
  // Returns the most bytes place() takes: the capacity asked for, rounded up to whole pages.
  [[nodiscard]] std::size_t capacity() const noexcept { return capacity_; }

  // place()
  //
  // Copies `bytes` so that their last byte is the last readable byte before the guard page, and
  // returns a view of the copy (an empty view points at the guard page itself). The view is
  // valid until the next place() or the end of the buffer. Throws std::length_error when `bytes`
  // is longer than capacity().
  [[nodiscard]] std::string_view place(std::string_view bytes) {
    if (bytes.size() > capacity_) {
      throw std::length_error("text longer than the guarded buffer");
    }
    char* const start = static_cast<char*>(mapping_) + capacity_ - bytes.size();
    if (!bytes.empty()) {
      std::memcpy(start, bytes.data(), bytes.size());
    }
    return {start, bytes.size()};
  }

 private:
  std::size_t page_size_;
  std::size_t capacity_;
  void* mapping_;
};

}  // namespace test_support
