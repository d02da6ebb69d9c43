#include "card_images.hpp"

#include <string>
#include <string_view>

#include "text_file/file_read.hpp"

namespace app {
namespace {

// The width and height a PNG file declares in its header.
struct PngSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The bytes png_size() needs: the signature, and the IHDR chunk up to the height.
constexpr std::size_t PNG_HEADER_BYTES = 24;

[[nodiscard]] std::uint32_t big_endian_at(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    value = (value << 8U) | static_cast<unsigned char>(bytes[at + i]);
  }
  return value;
}

// The size declared by the PNG whose first bytes are `head`, or nothing when `head` does not
// start with the PNG signature and an IHDR chunk (fewer than PNG_HEADER_BYTES bytes included).
// Nothing is decoded: a file that passes may still be damaged further on.
[[nodiscard]] std::optional<PngSize> png_size(std::string_view head) {
  constexpr std::string_view SIGNATURE{"\x89PNG\r\n\x1a\n", 8};
  constexpr std::size_t CHUNK_TYPE_AT = 12;
  constexpr std::size_t WIDTH_AT = 16;
  constexpr std::size_t HEIGHT_AT = 20;
  if (head.size() < PNG_HEADER_BYTES || !head.starts_with(SIGNATURE) ||
      head.substr(CHUNK_TYPE_AT, 4) != "IHDR") {
    return std::nullopt;
  }
  return PngSize{.width = big_endian_at(head, WIDTH_AT), .height = big_endian_at(head, HEIGHT_AT)};
}

[[nodiscard]] ImageVerdict refused(std::string problem) {
  return ImageVerdict{.image = std::nullopt, .problem = std::move(problem)};
}

[[nodiscard]] std::string million_pixels(std::uint64_t pixels) {
  return std::to_string(pixels / 1'000'000) + " million pixels";
}

}  // namespace

ImageVerdict CardImages::check(const std::string& path, const std::string& written) {
  const text_file::ReadRules rules{.max_bytes = MAX_IMAGE_FILE_BYTES,
                                   .prefix_bytes = PNG_HEADER_BYTES};
  const text_file::FileRead head = text_file::read_file(path.c_str(), rules);
  if (head.problem != text_file::ReadProblem::none) {
    return refused(text_file::problem_after_path(head, rules));
  }
  const auto file = std::make_pair(head.identity.device, head.identity.inode);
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

std::string image_limits_json() {
  return "{\n  \"max_image_file_bytes\": " + std::to_string(MAX_IMAGE_FILE_BYTES) +
         ",\n  \"max_image_pixels\": " + std::to_string(MAX_IMAGE_PIXELS) +
         ",\n  \"max_total_image_pixels\": " + std::to_string(MAX_TOTAL_IMAGE_PIXELS) + "\n}";
}

}  // namespace app
