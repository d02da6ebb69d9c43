// card_previews against hostile cards files, images and command lines: devices, FIFOs, folders,
// files at and past the size limits, images declaring too many pixels, duplicate and unknown
// fields, an output that cannot be written, control bytes in names. Every case runs the program
// as a process with a time limit and a memory limit, and states the exit status and the first
// words of the message: a hang, or a read that does not stop where it should, breaks the limits
// and fails the case.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "bounded_runs.hpp"
#include "card_images.hpp"
#include "process_runner.hpp"
#include "scratch_folder.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::ProcessOptions;
using test_support::ProcessResult;
using test_support::run_process;
using test_support::ScratchFolder;
using namespace std::chrono_literals;

// Far above what the program needs for a 64 MiB cards file, and far below what reading a device
// or decoding a 20000 x 20000 image would take.
constexpr std::size_t ADDRESS_SPACE_LIMIT = std::size_t{512} << 20;
// Sanitizer builds reserve terabytes of address space up front, so there the sanitizer runtime
// enforces the bound instead.
constexpr std::string_view SANITIZER_LIMITS = "max_allocation_size_mb=256:hard_rss_limit_mb=1024";
constexpr std::uintmax_t MIB = std::uintmax_t{1} << 20;
// A run that outlives this has hung. The largest files take under a second alone (7 s under ASan),
// but the suite runs its builds' tests at the same time, and a loaded machine may take several
// times longer: the bound catches a hang, never a slow run.
constexpr auto HANG_LIMIT = 60s;
// How much smaller the files of many cards are in sanitizer builds, which read them several
// times slower: two hundred thousand cards take 0.7 s, and 7 s under ASan.
constexpr std::size_t SANITIZER_SLOWDOWN = CARD_PREVIEWS_SANITIZED ? 4 : 1;

ProcessOptions bounded(const fs::path& working_directory) {
  return card_previews_tests::bounded_run(working_directory, HANG_LIMIT, ADDRESS_SPACE_LIMIT,
                                          SANITIZER_LIMITS);
}

void write_file(const fs::path& path, const std::string& content) {
  std::ofstream{path, std::ios::binary} << content;
}

// The first bytes of a PNG file of `width` x `height` pixels: all that card_previews reads.
std::string png_header(std::uint32_t width, std::uint32_t height) {
  std::string bytes{"\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16};
  for (const std::uint32_t value : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) {
      bytes += static_cast<char>((value >> static_cast<unsigned>(shift)) & 0xFFU);
    }
  }
  return bytes + std::string("\x08\x06\0\0\0", 5);
}

std::string one_card(const std::string& image) {
  return R"({"cards": [{"title": "Harbour", "image": )" + image +
         R"(, "notes": [{"body": "x"}]}]})";
}

void expect_outcome(const ProcessResult& result, int exit_code, const std::string& message) {
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, exit_code) << result.err;
  if (message.empty()) {
    EXPECT_EQ(result.err, "");
    return;
  }
  EXPECT_EQ(result.err.rfind(message, 0), 0U) << result.err;
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
}

// --- Cards files --------------------------------------------------------------------------------

struct CardsFileCase {
  std::string name;
  // Makes the cards file "cards.json" in the folder it is given.
  std::function<void(const fs::path& folder)> make;
  int exit_code;
  std::string message;  // The first words of the one line on standard error; empty for none.
};

std::ostream& operator<<(std::ostream& out, const CardsFileCase& c) { return out << c.name; }

class HostileCardsFile : public ScratchFolder, public testing::WithParamInterface<CardsFileCase> {};

TEST_P(HostileCardsFile, EndsAtOnceWithItsOutcome) {
  const CardsFileCase& c = GetParam();
  c.make(root());
  expect_outcome(run_process({CARD_PREVIEWS, "cards.json"}, bounded(root())), c.exit_code,
                 c.message);
}

CardsFileCase content(std::string name, std::string bytes, int exit_code, std::string message) {
  return {std::move(name),
          [bytes = std::move(bytes)](const fs::path& folder) {
            write_file(folder / "cards.json", bytes);
          },
          exit_code, std::move(message)};
}

// A valid cards file padded with spaces to `size` bytes (sparse files would be NUL bytes).
CardsFileCase padded_to(std::string name, std::uintmax_t size, int exit_code, std::string message) {
  return {std::move(name),
          [size](const fs::path& folder) {
            const std::string text = R"({"cards": []})";
            std::ofstream out{folder / "cards.json", std::ios::binary};
            out << text << std::string(size - text.size(), ' ');
          },
          exit_code, std::move(message)};
}

const std::string CARDS = "card_previews: cards.json: ";

// `count` times `byte`.
std::string repeated(char byte, std::size_t count) {
  std::string text;
  text.resize(count, byte);
  return text;
}

// A cards file whose arrays nest `depth` deep: the top level and the cards list, then arrays in
// the first card's place.
std::string nested(std::size_t depth) {
  return R"({"cards": [)" + std::string(depth - 2, '[') + std::string(depth - 2, ']') + "]}";
}

// A cards file of `cards` cards of `notes` notes each, as a program writes one: no spaces.
CardsFileCase generated(std::string name, std::size_t cards, std::size_t notes) {
  return {std::move(name),
          [=](const fs::path& folder) {
            std::string card = R"({"title":"t","image":null,"notes":[)";
            for (std::size_t i = 0; i < notes; ++i) {
              card += i == 0 ? R"({"body":"n"})" : R"(,{"body":"n"})";
            }
            card += "]}";
            std::string text = R"({"cards":[)";
            text.reserve(text.size() + cards * (card.size() + 1) + 2);
            for (std::size_t i = 0; i < cards; ++i) {
              text.append(i == 0 ? "" : ",").append(card);
            }
            write_file(folder / "cards.json", text + "]}");
          },
          0, ""};
}

INSTANTIATE_TEST_SUITE_P(
    Files, HostileCardsFile,
    testing::Values(
        CardsFileCase{
            "LinkToDevZero",
            [](const fs::path& folder) { fs::create_symlink("/dev/zero", folder / "cards.json"); },
            1, CARDS + "is a character device, not a regular file"},
        CardsFileCase{"FifoWithoutWriter",
                      [](const fs::path& folder) {
                        ASSERT_EQ(mkfifo((folder / "cards.json").c_str(), 0600), 0);
                      },
                      1, CARDS + "is a FIFO, not a regular file"},
        // A folder is a folder of notes, here one without any.
        CardsFileCase{"FolderIsReadAsNotes",
                      [](const fs::path& folder) { fs::create_directory(folder / "cards.json"); },
                      0, ""},
        // A regular file that cannot be read: the program's own memory, of which nothing is
        // mapped where the reading starts.
        CardsFileCase{"ReadFails",
                      [](const fs::path& folder) {
                        fs::create_symlink("/proc/self/mem", folder / "cards.json");
                      },
                      1, CARDS + "cannot be read: Input/output error"},
        CardsFileCase{"Missing", [](const fs::path&) {}, 1,
                      CARDS + "cannot be opened: No such file or directory"},
        padded_to("AtTheSizeLimit", 64 * MIB, 0, ""),
        padded_to("OneByteOverTheSizeLimit", 64 * MIB + 1, 1, CARDS + "is larger than 64 MiB"),
        CardsFileCase{"TwoHundredMegabytesSparse",
                      [](const fs::path& folder) {
                        write_file(folder / "cards.json", R"({"cards": []})");
                        fs::resize_file(folder / "cards.json", 200 * MIB);
                      },
                      1, CARDS + "is larger than 64 MiB"},
        CardsFileCase{
            "Socket",
            [](const fs::path& folder) {
              const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
              sockaddr_un address{.sun_family = AF_UNIX, .sun_path = {}};
              const std::string name = (folder / "cards.json").string();
              ASSERT_LT(name.size(), sizeof address.sun_path);
              std::copy(name.begin(), name.end(), address.sun_path);
              ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
              close(fd);
            },
            1, CARDS + "is a socket, not a regular file"},
        content("DuplicateKeyInACard",
                R"({"cards": [{"title": "t", "image": null, "title": "u", "notes": []}]})", 1,
                CARDS + R"(cards[0]: the field "title" appears twice; keep one)"),
        content("MisspeltField", R"({"cards": [], "Refresh_state": "Idle"})", 1,
                CARDS + R"(the top level: unknown field "Refresh_state")"),
        content("DuplicateKey", R"({"cards": [], "cards": [{}]})", 1,
                CARDS + R"(the top level: the field "cards" appears twice)"),
        content("BytesAfterTheDocument", R"({"cards": []}])", 1, CARDS + "not valid JSON"),
        // The parser would take the NUL byte for the end of the text.
        content("BytesAfterANulByte", std::string(R"({"cards": []})") + '\0' + "garbage", 1,
                CARDS + "not valid JSON: a NUL byte at line 1, column 14; a cards file is text "
                        "only"),
        content("NulByteOnTheSecondLine", std::string("{\"cards\":\n  []") + '\0' + "}", 1,
                CARDS + "not valid JSON: a NUL byte at line 2, column 5"),
        // After the last bracket, as the file's last byte, the parser would end the text there.
        content("NulByteAsTheLastByte", std::string(R"({"cards": []})") + '\0', 1,
                CARDS + "not valid JSON: a NUL byte at line 1, column 14; a cards file is text "
                        "only"),
        content("NulByteAfterTheLastLineBreak", std::string("{\"cards\": []}\n") + '\0', 1,
                CARDS + "not valid JSON: a NUL byte at line 2, column 1"),
        content("NestedOneLevelBelowTheLimit", nested(63), 1,
                CARDS + "cards[0]: must be an object, not an array"),
        content("NestedAtTheLimit", nested(64), 1,
                CARDS + "cards[0]: must be an object, not an array"),
        content("NestedOneLevelOverTheLimit", nested(65), 1,
                CARDS +
                    "arrays and objects nest more than 64 deep; a cards file nests them 5 deep"),
        // Each level of nesting the reader keeps open costs memory: ten million of them must not
        // reach the memory limit.
        content("TenMillionOpeningBrackets", repeated('[', 10'000'000), 1,
                CARDS + "arrays and objects nest more than 64 deep"),
        // A reader that looks through an object or array each time a value in it ends takes
        // quadratic time, and these files past the time limit.
        generated("ManyCards", 200'000 / SANITIZER_SLOWDOWN, 1),
        generated("ACardOfManyNotes", 1, 300'000 / SANITIZER_SLOWDOWN),
        // The parser quotes what it read; the control bytes never reach the terminal.
        content("ControlBytesInTheError", "{\"cards\": [\x1b[2J\x07", 1,
                CARDS + "not valid JSON: parse error at line 1, column 12: syntax error while "
                        "parsing value - invalid literal; last read: '\"cards\": [<U+001B>'"),
        content("NotUtf8", "{\"cards\": [{\"title\": \"caf\xE9\"}]}", 1,
                CARDS + "not valid JSON: parse error at line 1, column 27: syntax error while "
                        "parsing value - invalid string: ill-formed UTF-8 byte; last read: "
                        "'\"caf\\xE9\"'")),
    [](const auto& info) { return info.param.name; });

// --- Images -------------------------------------------------------------------------------------

struct ImageCase {
  std::string name;
  // Makes the image "image.png" in the folder it is given.
  std::function<void(const fs::path& folder)> make;
  std::string warning;  // The first words of the one warning line; empty for none.
};

std::ostream& operator<<(std::ostream& out, const ImageCase& c) { return out << c.name; }

class HostileImage : public ScratchFolder, public testing::WithParamInterface<ImageCase> {};

// A card whose image is bad is shown without one, as MissingImage, and the render goes on.
TEST_P(HostileImage, IsOneCardsProblem) {
  const ImageCase& c = GetParam();
  c.make(root());
  write_file(root() / "cards.json", one_card(R"("image.png")"));
  const ProcessResult result = run_process({CARD_PREVIEWS, "cards.json"}, bounded(root()));
  expect_outcome(result, 0, c.warning);
  const bool refused = !c.warning.empty();
  EXPECT_NE(result.out.find(refused ? R"("image": null)" : R"("image": "image.png")"),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find(refused ? R"("state": "MissingImage")" : R"("state": "Ready")"),
            std::string::npos)
      << result.out;
}

ImageCase header_of(std::string name, std::uint32_t width, std::uint32_t height,
                    std::string warning) {
  return {
      std::move(name),
      [=](const fs::path& folder) { write_file(folder / "image.png", png_header(width, height)); },
      std::move(warning)};
}

// The first bytes of a JPEG of `width` x `height` pixels: `before` bytes of an APP1 segment (an
// EXIF block), then the baseline frame header.
std::string jpeg_header(std::uint32_t width, std::uint32_t height, std::size_t before = 16) {
  const auto be16 = [](std::size_t value) {
    return std::string{static_cast<char>((value >> 8) & 0xFF), static_cast<char>(value & 0xFF)};
  };
  std::string bytes = "\xFF\xD8";
  for (std::size_t left = before; left > 0;) {
    const std::size_t part = std::min<std::size_t>(left, 65533);
    bytes += "\xFF\xE1" + be16(part + 2) + std::string(part, 'x');
    left -= part;
  }
  return bytes + "\xFF\xC0" + be16(17) + "\x08" + be16(height) + be16(width) + "\x03" +
         std::string(9, '\x01') + "\xFF\xD9";
}

ImageCase jpeg_of(std::string name, const std::string& bytes, std::string warning) {
  return {std::move(name), [=](const fs::path& folder) { write_file(folder / "image.png", bytes); },
          std::move(warning)};
}

ImageCase sized(std::string name, std::uintmax_t size, std::string warning) {
  return {std::move(name),
          [=](const fs::path& folder) {
            write_file(folder / "image.png", png_header(10, 10));
            fs::resize_file(folder / "image.png", size);
          },
          std::move(warning)};
}

const std::string IMAGE =
    R"(card_previews: warning: cards.json: cards[0] "Harbour": image "image.png" )";

INSTANTIATE_TEST_SUITE_P(
    Images, HostileImage,
    testing::Values(
        ImageCase{
            "LinkToDevZero",
            [](const fs::path& folder) { fs::create_symlink("/dev/zero", folder / "image.png"); },
            IMAGE + "is a character device, not a regular file; the card shows no image"},
        ImageCase{"FifoWithoutWriter",
                  [](const fs::path& folder) {
                    ASSERT_EQ(mkfifo((folder / "image.png").c_str(), 0600), 0);
                  },
                  IMAGE + "is a FIFO, not a regular file"},
        ImageCase{"Folder",
                  [](const fs::path& folder) { fs::create_directory(folder / "image.png"); },
                  IMAGE + "is a directory, not a regular file"},
        ImageCase{"Missing", [](const fs::path&) {},
                  IMAGE + "cannot be opened: No such file or directory"},
        ImageCase{"NotPng",
                  [](const fs::path& folder) { write_file(folder / "image.png", "GIF89a"); },
                  IMAGE + "is neither a PNG nor a JPEG image"},
        header_of("TruncatedHeader", 10, 10, ""), header_of("AtThePixelLimit", 4096, 4096, ""),
        header_of("OnePixelRowOverThePixelLimit", 4096, 4097,
                  IMAGE + "declares 4096x4097 pixels, more than the limit of 16 million pixels"),
        header_of("TwentyThousandSquared", 20000, 20000, IMAGE + "declares 20000x20000 pixels"),
        header_of("NoPixels", 0, 10, IMAGE + "is a PNG image of no pixels"),
        jpeg_of("JpegAtThePixelLimit", jpeg_header(4096, 4096), ""),
        jpeg_of("JpegOnePixelRowOverThePixelLimit", jpeg_header(4096, 4097),
                IMAGE + "declares 4096x4097 pixels, more than the limit of 16 million pixels"),
        jpeg_of("JpegOfNoPixels", jpeg_header(10, 0), IMAGE + "is a JPEG image of no pixels"),
        // The size in the frame header ends at the 128 KiB bound, and one byte past it: before
        // it, the start marker (2 bytes), two EXIF segments' heads (8) and 9 bytes of the header.
        jpeg_of("JpegFrameHeaderEndingAtTheBound", jpeg_header(64, 64, 128 * 1024 - 19), ""),
        jpeg_of("JpegFrameHeaderPastTheBound", jpeg_header(64, 64, 128 * 1024 - 18),
                IMAGE + "is a JPEG image with no frame header in its first 128 KiB"),
        jpeg_of("JpegWithoutFrameHeader", std::string{"\xFF\xD8\xFF\xDA\x00\x02", 6},
                IMAGE + "is a JPEG image with no frame header"),
        // Fill bytes and markers without a segment are stepped over to the frame header, whose
        // size is then checked.
        jpeg_of("JpegWithFillBytesBeforeItsFrameHeader",
                std::string{"\xFF\xD8\xFF\xFF\x01\xFF\xD0", 7} +
                    jpeg_header(4096, 4097, 0).substr(2),
                IMAGE + "declares 4096x4097 pixels, more than the limit of 16 million pixels"),
        // A frame header whose marker does not start with 0xFF is no marker.
        jpeg_of("JpegWithoutAMarkerAfterASegment",
                std::string{"\xFF\xD8\xFF\xE1\x00\x04"
                            "ab\x00",
                            9} +
                    jpeg_header(4096, 4097, 0).substr(3),
                IMAGE + "is a JPEG image with no frame header"),
        jpeg_of("JpegWithABrokenSegment", std::string{"\xFF\xD8\xFF\xE1\x00\x01xyz", 9},
                IMAGE + "is a JPEG image with no frame header"),
        sized("AtTheSizeLimit", app::MAX_IMAGE_FILE_BYTES, ""),
        sized("OneByteOverTheSizeLimit", app::MAX_IMAGE_FILE_BYTES + 1,
              IMAGE + "is larger than 32 MiB")),
    [](const auto& info) { return info.param.name; });

TEST_F(ScratchFolder, ImagesSharedByManyCardsAreNamedOnceAndCountedOnce) {
  write_file(root() / "big.png", png_header(4096, 4096));
  fs::create_symlink("big.png", root() / "alias.png");
  std::string cards = R"({"cards": [)";
  for (int i = 0; i < 300; ++i) {
    cards += std::string(i == 0 ? "" : ",") + R"({"title": "t", "notes": [], "image": )" +
             (i % 2 == 0 ? R"("big.png")" : R"("alias.png")") + "}";
  }
  write_file(root() / "cards.json", cards + "]}");
  const ProcessResult result = run_process({CARD_PREVIEWS, "cards.json"}, bounded(root()));
  expect_outcome(result, 0, "");
  EXPECT_EQ(result.out.find("alias.png"), std::string::npos);
}

// A warning shows at most 60 characters of a card's title, however many bytes they take.
struct TitleCase {
  std::string name;
  std::size_t title_chars;
  std::string shown;
};

std::ostream& operator<<(std::ostream& out, const TitleCase& c) { return out << c.name; }

class TitleInAWarning : public ScratchFolder, public testing::WithParamInterface<TitleCase> {};

std::string harbours(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    text += "港";
  }
  return text;
}

TEST_P(TitleInAWarning, ShowsAtMostSixtyCharacters) {
  const TitleCase& c = GetParam();
  write_file(root() / "cards.json", R"({"cards": [{"title": ")" + harbours(c.title_chars) +
                                        R"(", "image": "none.png", "notes": []}]})");
  expect_outcome(run_process({CARD_PREVIEWS, "cards.json"}, bounded(root())), 0,
                 R"(card_previews: warning: cards.json: cards[0] ")" + c.shown +
                     R"(": image "none.png" cannot be opened)");
}

INSTANTIATE_TEST_SUITE_P(Titles, TitleInAWarning,
                         testing::Values(TitleCase{"OneBelowTheLimit", 59, harbours(59)},
                                         TitleCase{"AtTheLimit", 60, harbours(60)},
                                         TitleCase{"OneOverTheLimit", 61, harbours(60) + "..."}),
                         [](const auto& info) { return info.param.name; });

// The images of a cards file, all decoded at once by its window and its renderer, declare at most
// MAX_TOTAL_IMAGE_PIXELS together; those of a folder of notes, whose window decodes only the
// cards in view, are judged one by one, by the bound of each image alone.
struct TotalPixelsCase {
  std::string name;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes;  // One image a card, in order.
  // The one warning of the cards file, about its last card, or "" for none.
  std::string cards_file_warning;
  // Whether the folder's card of the last image shows it.
  bool folder_shows_last = true;
};

std::ostream& operator<<(std::ostream& out, const TotalPixelsCase& c) { return out << c.name; }

class TotalPixels : public ScratchFolder, public testing::WithParamInterface<TotalPixelsCase> {};

TEST_P(TotalPixels, BoundACardsFileButNotAFolder) {
  const TotalPixelsCase& c = GetParam();
  fs::create_directory(root() / "notes");
  std::string cards = R"({"cards": [)";
  for (std::size_t i = 0; i < c.sizes.size(); ++i) {
    const std::string name = "image" + std::to_string(i) + ".png";
    const std::string header = png_header(c.sizes[i].first, c.sizes[i].second);
    write_file(root() / name, header);
    write_file(root() / "notes" / name, header);
    write_file(root() / "notes" / ("note" + std::to_string(i) + ".md"), "Text ![x](" + name + ")");
    cards +=
        std::string(i == 0 ? "" : ",") + R"({"title": "t", "notes": [], "image": ")" + name + "\"}";
  }
  write_file(root() / "cards.json", cards + "]}");
  expect_outcome(run_process({CARD_PREVIEWS, "cards.json"}, bounded(root())), 0,
                 c.cards_file_warning);

  const std::string last = "\"image\": \"image" + std::to_string(c.sizes.size() - 1) + ".png\"";
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{CARD_PREVIEWS, "notes"},
        std::vector<std::string>{CARD_PREVIEWS, "--stream", "notes"}}) {
    const ProcessResult folder = run_process(command, bounded(root()));
    expect_outcome(folder, 0, "");
    EXPECT_EQ(folder.out.find(last) != std::string::npos, c.folder_shows_last)
        << command.size() << " arguments: " << folder.out;
    EXPECT_EQ(folder.out.find("\"image\": null") == std::string::npos, c.folder_shows_last)
        << folder.out;
  }
}

constexpr std::uint32_t SIDE = 4096;

std::string past_the_total(int card) {
  const std::string index = std::to_string(card);
  return "card_previews: warning: cards.json: cards[" + index + "] \"t\": image \"image" + index +
         ".png\" would take the cards' images past the limit of 67 million pixels together";
}

// 4095 x 4097 is one pixel less than 4096 x 4096.
INSTANTIATE_TEST_SUITE_P(
    Totals, TotalPixels,
    testing::Values(
        TotalPixelsCase{"OnePixelBelowTheTotal",
                        {{SIDE, SIDE}, {SIDE, SIDE}, {SIDE, SIDE}, {SIDE - 1, SIDE + 1}},
                        ""},
        TotalPixelsCase{"AtTheTotal", {{SIDE, SIDE}, {SIDE, SIDE}, {SIDE, SIDE}, {SIDE, SIDE}}, ""},
        TotalPixelsCase{"OnePixelAboveTheTotal",
                        {{SIDE, SIDE}, {SIDE, SIDE}, {SIDE, SIDE}, {SIDE - 1, SIDE + 1}, {1, 2}},
                        past_the_total(4)},
        // Photos from a phone: five fit within the total, the sixth does not.
        TotalPixelsCase{"SixTwelveMegapixelPhotos",
                        std::vector<std::pair<std::uint32_t, std::uint32_t>>(6, {4000, 3000}),
                        past_the_total(5)},
        TotalPixelsCase{"OneImagePastItsOwnBound",
                        {{SIDE, SIDE}, {SIDE + 1, SIDE}},
                        R"(card_previews: warning: cards.json: cards[1] "t": image "image1.png" )"
                        "declares 4097x4096 pixels, more than the limit of 16 million pixels",
                        false}),
    [](const auto& info) { return info.param.name; });

// Controls that reorder or break a line, in the cards file's name, a title and an image path,
// are escaped in the warning like any other control, so that it reads as written.
TEST_F(ScratchFolder, LineReorderingControlsInAWarningAreEscaped) {
  const std::string cards_name = "\u202Ecards\u2066.json";
  write_file(root() / cards_name,
             R"({"cards": [{"title": "Har\u202Ebour\u2029", "image": "img\u200F\u061C.png",)"
             R"( "notes": []}]})");
  const ProcessResult result = run_process({CARD_PREVIEWS, cards_name}, bounded(root()));
  expect_outcome(result, 0,
                 "card_previews: warning: \\xE2\\x80\\xAEcards\\xE2\\x81\\xA6.json: cards[0] "
                 "\"Har\\xE2\\x80\\xAEbour\\xE2\\x80\\xA9\": image "
                 "\"img\\xE2\\x80\\x8F\\xD8\\x9C.png\" cannot be opened");
}

// --- Command lines and output -------------------------------------------------------------------

struct CommandLineCase {
  std::string name;
  std::vector<std::string> args;
  int exit_code;
  std::string message;
};

std::ostream& operator<<(std::ostream& out, const CommandLineCase& c) { return out << c.name; }

class HostileCommandLine : public ScratchFolder,
                           public testing::WithParamInterface<CommandLineCase> {};

TEST_P(HostileCommandLine, EndsWithItsOutcome) {
  const CommandLineCase& c = GetParam();
  write_file(root() / "-cards.json", R"({"cards": []})");
  std::vector<std::string> argv{CARD_PREVIEWS};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  expect_outcome(run_process(argv, bounded(root())), c.exit_code, c.message);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, HostileCommandLine,
    testing::Values(CommandLineCase{"NoArgument", {}, 2, "usage: card_previews"},
                    CommandLineCase{"TwoFiles", {"a.json", "b.json"}, 2, "usage: card_previews"},
                    CommandLineCase{
                        "FileThatLooksLikeAnOption",
                        {"-cards.json"},
                        2,
                        "card_previews: unknown option -cards.json; to read a file of that name, "
                        "put -- before it"},
                    CommandLineCase{"FileAfterTheEndOfOptions", {"--", "-cards.json"}, 0, ""},
                    // A dash alone is a file name, as for the other programs of the package.
                    CommandLineCase{"ADashAlone", {"-"}, 1, "card_previews: -: cannot be opened"},
                    CommandLineCase{"VariantsAfterTheEndOfOptions",
                                    {"--", "--variants"},
                                    1,
                                    "card_previews: --variants: cannot be opened"},
                    CommandLineCase{"ControlBytesAndLatin1InTheName",
                                    {"a\nb\x1b[31m\xE9.json"},
                                    1,
                                    "card_previews: a\\x0Ab\\x1B[31m\\xE9.json: cannot be opened"},
                    CommandLineCase{"LineSeparatorAndIsolateInTheName",
                                    {"a\u2028b\u2068.json"},
                                    1,
                                    "card_previews: a\\xE2\\x80\\xA8b\\xE2\\x81\\xA8.json: "
                                    "cannot be opened"}),
    [](const auto& info) { return info.param.name; });

TEST_F(ScratchFolder, HelpIsTheUsageOnStandardOutput) {
  for (const std::string option : {"--help", "-h"}) {
    const ProcessResult help = run_process({CARD_PREVIEWS, option}, bounded(root()));
    EXPECT_EQ(help.exit_code, 0) << option << ": " << help.err;
    EXPECT_EQ(
        help.out,
        "usage: card_previews [--sort modified|title|path] [--] CARDS.json|FOLDER | --stream "
        "[--watch] [--sort modified|title|path] [--] FOLDER | --variants | --limits | --version\n")
        << option;
    EXPECT_EQ(help.err, "") << option;
  }
}

// A warning shows at most 60 characters of a title, whole characters, and says that it cut it.
TEST_F(ScratchFolder, AWarningCutsALongTitle) {
  write_file(root() / "cards.json", R"({"cards": [{"title": ")" + std::string(59, 'T') + "\u00e9" +
                                        std::string(40, 'x') +
                                        R"(", "image": "gone.png", "notes": []}]})");
  expect_outcome(run_process({CARD_PREVIEWS, "cards.json"}, bounded(root())), 0,
                 R"(card_previews: warning: cards.json: cards[0] ")" + std::string(59, 'T') +
                     "\xC3\xA9...\": image \"gone.png\" cannot be opened");
}

// --version is one line on standard output; after --, a file of that name.
TEST_F(ScratchFolder, VersionIsOneLineUnlessAfterTheEndOfOptions) {
  const ProcessResult version = run_process({CARD_PREVIEWS, "--version"}, bounded(root()));
  EXPECT_EQ(version.exit_code, 0) << version.err;
  EXPECT_EQ(version.out, "card_previews " PROJECT_VERSION "\n");
  EXPECT_EQ(version.err, "");
  expect_outcome(run_process({CARD_PREVIEWS, "--", "--version"}, bounded(root())), 1,
                 "card_previews: --version: cannot be opened");
}

// --limits gives the image limits, as the programs that decode the images read them.
TEST_F(ScratchFolder, LimitsAreTheImageLimits) {
  const ProcessResult limits = run_process({CARD_PREVIEWS, "--limits"}, bounded(root()));
  EXPECT_EQ(limits.exit_code, 0) << limits.err;
  EXPECT_EQ(limits.out,
            "{\n  \"max_image_file_bytes\": " + std::to_string(app::MAX_IMAGE_FILE_BYTES) +
                ",\n  \"max_image_pixels\": " + std::to_string(app::MAX_IMAGE_PIXELS) +
                ",\n  \"max_total_image_pixels\": " + std::to_string(app::MAX_TOTAL_IMAGE_PIXELS) +
                "\n}\n");
  EXPECT_EQ(limits.err, "");
  expect_outcome(run_process({CARD_PREVIEWS, "--", "--limits"}, bounded(root())), 1,
                 "card_previews: --limits: cannot be opened");
}

// What scripts read is the text itself, so its layout is part of it: two spaces a level, one
// variant a line, the enumerations in the order of their names.
TEST_F(ScratchFolder, VariantsIsItsExactText) {
  const ProcessResult variants = run_process({CARD_PREVIEWS, "--variants"}, bounded(root()));
  EXPECT_EQ(variants.exit_code, 0) << variants.err;
  EXPECT_EQ(variants.out,
            "{\n"
            "  \"CardState\": [\n"
            "    \"Ready\",\n"
            "    \"MissingImage\",\n"
            "    \"MissingNote\",\n"
            "    \"MissingPartialData\"\n"
            "  ],\n"
            "  \"RefreshState\": [\n"
            "    \"Idle\",\n"
            "    \"Refreshing\",\n"
            "    \"Error\"\n"
            "  ],\n"
            "  \"SelectionState\": [\n"
            "    \"Hovered\",\n"
            "    \"Selected\",\n"
            "    \"None\"\n"
            "  ]\n"
            "}\n");
  EXPECT_EQ(variants.err, "");
}

// Whatever it writes: the rows of a cards file or of a folder, the stream, or what an option says.
TEST_F(ScratchFolder, AFullOutputIsAFailure) {
  write_file(root() / "cards.json", R"({"cards": []})");
  fs::create_directory(root() / "notes");
  write_file(root() / "notes" / "a.md", "# A note\n");
  for (const std::string args :
       {"cards.json", "notes", "--stream notes", "--version", "--variants", "--limits"}) {
    const ProcessResult result = run_process(
        {"/bin/sh", "-c", "exec \"$0\" " + args + " </dev/null >/dev/full", CARD_PREVIEWS},
        bounded(root()));
    SCOPED_TRACE(args);
    expect_outcome(result, 1, "card_previews: cannot write the rows: No space left on device");
  }
}

}  // namespace
