// The two sinks of the flattening walk: the start of a preview, and the whole flattened text.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "app/dashboard_view_model.hpp"
#include "flatten_sink.hpp"

namespace app::detail {

inline constexpr std::size_t MAX_CHAR_BYTES = 4;

// Room for the characters of a preview prefix. While the prefix has room it holds at most
// PREVIEW_MAX_CHARS characters, so a block always fits.
using PrefixBytes = std::array<char, (PREVIEW_MAX_CHARS + 1) * MAX_CHAR_BYTES + MAX_BLOCK_SIZE>;

// What a preview prefix holds, besides its bytes.
struct PrefixCounts {
  std::size_t size;   // Bytes.
  std::size_t chars;  // Characters.
};

// Collects the start of a flattened note in `bytes`: just enough of it to tell whether it fits
// the preview, and where it would be cut if it does not.
//
// The bytes live outside the object, and only the first size_ of them are ever read: so the
// buffer need not be cleared, and the compiler can keep the counts in registers, which stores
// into the buffer could otherwise overwrite for all it knows.
class PreviewPrefix {
 public:
  explicit PreviewPrefix(PrefixBytes& bytes) noexcept : PreviewPrefix(bytes, {0, 0}) {}

  // The prefix whose bytes are already in `bytes`.
  PreviewPrefix(PrefixBytes& bytes, PrefixCounts counts) noexcept
      : bytes_(bytes.data()), size_(counts.size), chars_(counts.chars) {}

  [[nodiscard]] PrefixCounts counts() const noexcept { return {size_, chars_}; }

  // One character beyond PREVIEW_MAX_CHARS shows the text is too long; nothing more is needed.
  [[nodiscard]] std::size_t room() const noexcept { return PREVIEW_MAX_CHARS + 1 - chars_; }

  void append(std::string_view encoded, std::size_t chars) noexcept {
    std::memcpy(bytes_ + size_, encoded.data(), encoded.size());
    size_ += encoded.size();
    chars_ += chars;
  }

  // The block lands in place; only what append_written() accepts of it is kept.
  [[nodiscard]] char* block_target() noexcept { return bytes_ + size_; }

  void append_written(std::size_t bytes, std::size_t chars) noexcept {
    size_ += bytes;
    chars_ += chars;
  }

  [[nodiscard]] bool empty() const noexcept { return chars_ == 0; }
  [[nodiscard]] bool too_long() const noexcept { return chars_ > PREVIEW_MAX_CHARS; }
  [[nodiscard]] std::string_view whole() const noexcept { return {bytes_, size_}; }

  // cut_with()
  //
  // Returns the first PREVIEW_KEEP_CHARS characters followed by `suffix`, which is written in
  // place of the characters beyond them; requires too_long() and a suffix of at most
  // PREVIEW_MAX_CHARS + 1 - PREVIEW_KEEP_CHARS bytes, which those characters hold at least.
  // The result is one run of bytes, copied at once.
  [[nodiscard]] std::string_view cut_with(std::string_view suffix) noexcept {
    const std::size_t end = kept_size();
    std::memcpy(bytes_ + end, suffix.data(), suffix.size());
    return {bytes_, end + suffix.size()};
  }

 private:
  // The bytes of the first PREVIEW_KEEP_CHARS characters; requires too_long(). The bytes held
  // are valid UTF-8, so characters are found from the end by skipping continuation bytes.
  [[nodiscard]] std::size_t kept_size() const noexcept {
    std::size_t end = size_;
    for (std::size_t dropped = PREVIEW_KEEP_CHARS; dropped < chars_; ++dropped) {
      do {
        --end;
      } while ((static_cast<unsigned char>(bytes_[end]) & 0xC0U) == 0x80U);
    }
    return end;
  }

  char* bytes_;
  std::size_t size_;
  std::size_t chars_;
};

// The whole flattened text.
class FlatText {
 public:
  [[nodiscard]] static std::size_t room() noexcept {
    return std::numeric_limits<std::size_t>::max();
  }
  void append(std::string_view encoded, std::size_t /*chars*/) { text_.append(encoded); }
  [[nodiscard]] char* block_target() noexcept { return block_.data(); }
  void append_written(std::size_t bytes, std::size_t /*chars*/) {
    text_.append(block_.data(), bytes);
  }
  [[nodiscard]] std::string take() && { return std::move(text_); }

 private:
  std::string text_;
  std::array<char, MAX_BLOCK_SIZE> block_{};
};

static_assert(FlattenSink<PreviewPrefix>);
static_assert(FlattenSink<FlatText>);

}  // namespace app::detail
