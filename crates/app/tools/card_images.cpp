#include "card_images.hpp"

#include <string>
#include <string_view>

#include "text_file/file_read.hpp"

namespace app {
namespace {

// The width and height an image file declares in its header.
struct ImageSize {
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
[[nodiscard]] std::optional<ImageSize> png_size(std::string_view head) {
  constexpr std::string_view SIGNATURE{"\x89PNG\r\n\x1a\n", 8};
  constexpr std::size_t CHUNK_TYPE_AT = 12;
  constexpr std::size_t WIDTH_AT = 16;
  constexpr std::size_t HEIGHT_AT = 20;
  if (head.size() < PNG_HEADER_BYTES || !head.starts_with(SIGNATURE) ||
      head.substr(CHUNK_TYPE_AT, 4) != "IHDR") {
    return std::nullopt;
  }
  return ImageSize{.width = big_endian_at(head, WIDTH_AT),
                   .height = big_endian_at(head, HEIGHT_AT)};
}

// How far into a JPEG file its frame header, which gives its size, is looked for: past the
// largest metadata segments a camera writes before it (EXIF with its thumbnail, 64 KiB; an ICC
// profile, another 64 KiB).
constexpr std::size_t JPEG_HEADER_BYTES = std::size_t{128} * 1024;

[[nodiscard]] std::uint32_t big_endian_16_at(std::string_view bytes, std::size_t at) {
  return (std::uint32_t{static_cast<unsigned char>(bytes[at])} << 8U) |
         static_cast<unsigned char>(bytes[at + 1]);
}

[[nodiscard]] bool is_jpeg(std::string_view head) {
  return head.starts_with(std::string_view{"\xFF\xD8\xFF", 3});
}

// The size declared by the frame header (SOF0 to SOF15, but DHT, JPG and DAC, which share the
// range) of the JPEG whose first bytes are `head`, found by stepping over the segments before it;
// nothing when there is none before the scan, the end of `head` or a malformed segment. Nothing
// is decoded: a file that passes may still be damaged further on.
[[nodiscard]] std::optional<ImageSize> jpeg_size(std::string_view head) {
  if (!is_jpeg(head)) {
    return std::nullopt;
  }
  std::size_t at = 2;
  while (at + 4 <= head.size()) {
    if (static_cast<unsigned char>(head[at]) != 0xFF) {
      return std::nullopt;
    }
    const auto marker = static_cast<unsigned char>(head[at + 1]);
    if (marker == 0xFF) {
      ++at;  // A fill byte.
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
      at += 2;  // A marker without a segment.
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) {
      return std::nullopt;  // The end, or the scan, before any frame header.
    }
    const std::uint32_t length = big_endian_16_at(head, at + 2);
    if (length < 2) {
      return std::nullopt;
    }
    const bool frame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (length < 7 || at + 9 > head.size()) {
        return std::nullopt;
      }
      return ImageSize{.width = big_endian_16_at(head, at + 7),
                       .height = big_endian_16_at(head, at + 5)};
    }
    at += 2 + length;
  }
  return std::nullopt;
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
  std::optional<ImageSize> size = png_size(head.bytes);
  std::string_view format = "PNG";
  if (!size && is_jpeg(head.bytes)) {
    format = "JPEG";
    const text_file::ReadRules jpeg_rules{.max_bytes = MAX_IMAGE_FILE_BYTES,
                                          .prefix_bytes = JPEG_HEADER_BYTES};
    const text_file::FileRead jpeg_head = text_file::read_file(path.c_str(), jpeg_rules);
    if (jpeg_head.problem != text_file::ReadProblem::none) {
      return refused(text_file::problem_after_path(jpeg_head, jpeg_rules));
    }
    size = jpeg_size(jpeg_head.bytes);
    if (!size) {
      return refused("is a JPEG image with no frame header in its first 128 KiB");
    }
  }
  if (!size) {
    return refused("is neither a PNG nor a JPEG image (no PNG or JPEG header)");
  }
  const std::uint64_t pixels = std::uint64_t{size->width} * size->height;
  if (size->width == 0 || size->height == 0) {
    return refused("is a " + std::string{format} + " image of no pixels");
  }
  if (pixels > MAX_IMAGE_PIXELS) {
    return refused("declares " + std::to_string(size->width) + "x" + std::to_string(size->height) +
                   " pixels, more than the limit of " + million_pixels(MAX_IMAGE_PIXELS) +
                   "; scale it down");
  }
  if (total_ == TotalPixels::bounded && total_pixels_ + pixels > MAX_TOTAL_IMAGE_PIXELS) {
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
