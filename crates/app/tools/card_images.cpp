#include "card_images.hpp"

#include "bounded_file.hpp"

namespace app {
namespace {

[[nodiscard]] ImageVerdict refused(std::string problem) {
  return ImageVerdict{.image = std::nullopt, .problem = std::move(problem)};
}

[[nodiscard]] std::string million_pixels(std::uint64_t pixels) {
  return std::to_string(pixels / 1'000'000) + " million pixels";
}

}  // namespace

ImageVerdict CardImages::check(const std::string& path, const std::string& written) {
  const BoundedRead head = read_regular_file(path, MAX_IMAGE_FILE_BYTES, PNG_HEADER_BYTES);
  if (!head.error.empty()) {
    return refused(head.error);
  }
  const auto file = std::make_pair(head.device, head.inode);
  if (const auto found = seen_.find(file); found != seen_.end()) {
    return ImageVerdict{.image = found->second, .problem = {}};
  }
  const std::optional<PngSize> size = png_size(head.bytes);
  if (!size) {
    return refused("is not a PNG image (no PNG header)");
  }
  const std::uint64_t pixels = std::uint64_t{size->width} * size->height;
  if (size->width == 0 || size->height == 0) {
    return refused("is a PNG image of no pixels");
  }
  if (pixels > MAX_IMAGE_PIXELS) {
    return refused("declares " + std::to_string(size->width) + "x" + std::to_string(size->height) +
                   " pixels, more than the limit of " + million_pixels(MAX_IMAGE_PIXELS) +
                   "; scale it down");
  }
  if (total_pixels_ + pixels > MAX_TOTAL_IMAGE_PIXELS) {
    return refused("would take the cards' images past the limit of " +
                   million_pixels(MAX_TOTAL_IMAGE_PIXELS) + " together; scale them down");
  }
  total_pixels_ += pixels;
  seen_.emplace(file, written);
  return ImageVerdict{.image = written, .problem = {}};
}

}  // namespace app
