// Fuzzes what the layout check does with a layout file's bytes: reading them back, validating
// them as UTF-8, and the two substring searches, each against a plain model.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "text_file/utf8_file.hpp"
#include "text_file/utf8_validation.hpp"
#include "utf8_model.hpp"

namespace {

// The pieces the layout check looks for, spelled as in the check.
constexpr std::string_view NEEDLES[] = {"for card-data", "/ 3"};

void require(bool holds, const char* property) {
  if (!holds) {
    std::fprintf(stderr, "layout content property broken: %s\n", property);
    std::abort();
  }
}

bool contains_model(std::string_view text, std::string_view needle) {
  for (std::size_t start = 0; start + needle.size() <= text.size(); ++start) {
    if (text.compare(start, needle.size(), needle) == 0) {
      return true;
    }
  }
  return false;
}

// A file in memory that read_utf8_file() can open by path; one for the whole run.
class MemoryFile {
 public:
  MemoryFile() : fd_(memfd_create("layout", MFD_CLOEXEC)) {
    require(fd_ >= 0, "memfd_create works");
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  ~MemoryFile() { close(fd_); }

  void replace_content(std::string_view bytes) const {
    require(ftruncate(fd_, 0) == 0, "truncating the memory file works");
    require(pwrite(fd_, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()),
            "writing the memory file works");
  }
  [[nodiscard]] const std::string& path() const { return path_; }

 private:
  int fd_;
  std::string path_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes{reinterpret_cast<const char*>(data), size};
  const std::optional<std::size_t> invalid_at = fuzz_model::first_invalid(bytes);
  require(text_file::first_invalid_utf8(bytes) == invalid_at,
          "first_invalid_utf8 finds the model's first ill-formed byte");

  static const MemoryFile file;
  file.replace_content(bytes);
  const text_file::Utf8File layout = text_file::read_utf8_file(file.path().c_str());
  if (invalid_at) {
    require(layout.text.empty(), "invalid UTF-8 gives no text");
    require(layout.error == "\"" + file.path() + "\" is not valid UTF-8 (byte offset " +
                                std::to_string(*invalid_at) + ")",
            "invalid UTF-8 is reported at the model's offset");
    return 0;
  }
  require(layout.error.empty(), "valid UTF-8 reads without error");
  require(layout.text == bytes, "the text read is the file's bytes, a byte-order mark included");
  for (const std::string_view needle : NEEDLES) {
    const std::string_view text = layout.text;
    require((text.find(needle) != text.npos) == contains_model(text, needle),
            "the layout check's search agrees with the model");
  }
  return 0;
}
