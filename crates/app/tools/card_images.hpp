// Which card images may be decoded: looked at from their file type, size and PNG or JPEG header,
// before anything decodes them.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace app {

// The largest image file a card may show. A card's picture is a few hundred pixels wide.
inline constexpr std::size_t MAX_IMAGE_FILE_BYTES = std::size_t{32} << 20;
// The most pixels one image may declare: 4096 x 4096, 64 MiB once decoded.
inline constexpr std::uint64_t MAX_IMAGE_PIXELS = std::uint64_t{4096} * 4096;
// The most pixels all the distinct images of one cards file may declare together, 256 MiB once
// decoded: the window and the renderer of a cards file decode every card's picture at once.
inline constexpr std::uint64_t MAX_TOTAL_IMAGE_PIXELS = 4 * MAX_IMAGE_PIXELS;

// Whether the images judged together must also declare at most MAX_TOTAL_IMAGE_PIXELS together:
// a cards file's must; a folder of notes' need not, for its window decodes only the pictures of
// the cards in view, and its renderer those of the cards it draws, within that total itself.
enum class TotalPixels : std::uint8_t { bounded, per_image_only };

// image_limits_json()
//
// Returns the limits above as JSON text, so that a program that decodes the images applies the
// same ones: {"max_image_file_bytes": 33554432, "max_image_pixels": 16777216,
// "max_total_image_pixels": 67108864}, one field a line.
[[nodiscard]] std::string image_limits_json();

// The verdict on one card's image: the path to decode it from, or what is wrong with it.
struct ImageVerdict {
  // The path under which the file was first seen: two cards showing one file, through whatever
  // paths, name it the same way, so that it is decoded once.
  std::optional<std::string> image;
  std::string problem;  // Empty exactly when `image` holds a path.
};

// Judges the images of one cards file or folder of notes, remembering the files it has seen.
class CardImages {
 public:
  explicit CardImages(TotalPixels total = TotalPixels::bounded) : total_(total) {}

  // check()
  //
  // Returns the verdict on the image that a card names as `written`, found at `path`. The image
  // must be a regular file of at most MAX_IMAGE_FILE_BYTES whose PNG header, or JPEG frame header
  // within its first 128 KiB, declares a size of at most MAX_IMAGE_PIXELS; when the total is
  // bounded, the distinct files seen so far must also declare at most MAX_TOTAL_IMAGE_PIXELS
  // together. A FIFO, device or directory is refused without being read.
  // The problem reads after the path in a message: "is a FIFO, not a regular file".
  [[nodiscard]] ImageVerdict check(const std::string& path, const std::string& written);

 private:
  TotalPixels total_;
  std::map<std::pair<dev_t, ino_t>, std::string> seen_;
  std::uint64_t total_pixels_ = 0;
};

}  // namespace app
