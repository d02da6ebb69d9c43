// Reading text files at and around their limits, and of every kind a path can name.

#include "text_file/utf8_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>

#include "scratch_folder.hpp"

namespace {

namespace fs = std::filesystem;
using text_file::MAX_TEXT_FILE_BYTES;
using text_file::read_text_file;
using text_file::read_utf8_file;
using text_file::TextFileRules;
using text_file::Utf8File;

// --- Limits ------------------------------------------------------------------------------------

// A file of its own for each test, in a folder removed when the test ends.
class ScratchFile : public test_support::ScratchFolder {
 protected:
  [[nodiscard]] fs::path path() const { return root() / "file"; }
};

constexpr std::size_t SMALL_LIMIT = 1000;
const std::string TOO_LARGE = " is larger than 1000 bytes, the limit for a text file";

// A regular file is measured before it is read, a pipe while it is read: both at the limit, one
// byte below it and one byte above it.
TEST_F(ScratchFile, ARegularFileAtTheLimitIsReadAndOneByteMoreIsRefused) {
  for (const std::size_t size : {SMALL_LIMIT - 1, SMALL_LIMIT, SMALL_LIMIT + 1}) {
    std::ofstream{path(), std::ios::binary | std::ios::trunc} << std::string(size, 'x');
    const Utf8File file = read_text_file(path().c_str(), {.max_bytes = SMALL_LIMIT});
    if (size <= SMALL_LIMIT) {
      EXPECT_EQ(file.error, "") << size;
      EXPECT_EQ(file.text.size(), size);
    } else {
      EXPECT_EQ(file.error.find(TOO_LARGE), path().string().size() + 2) << file.error;
      EXPECT_EQ(file.text, "");
    }
  }
}

TEST(ReadTextFile, APipeAtTheLimitIsReadAndOneByteMoreIsRefused) {
  for (const std::size_t size : {SMALL_LIMIT - 1, SMALL_LIMIT, SMALL_LIMIT + 1}) {
    std::array<int, 2> ends{};
    ASSERT_EQ(pipe(ends.data()), 0);
    const std::string bytes(size, 'y');
    ASSERT_EQ(write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(size));
    close(ends[1]);
    const std::string path = "/proc/self/fd/" + std::to_string(ends[0]);
    const Utf8File file =
        read_text_file(path.c_str(), {.max_bytes = SMALL_LIMIT, .accept_pipes = true});
    close(ends[0]);
    EXPECT_EQ(file.error.empty(), size <= SMALL_LIMIT) << size << ": " << file.error;
    EXPECT_EQ(file.text, size <= SMALL_LIMIT ? bytes : "");
  }
}

// The layout file's own limit, on sparse files of NUL bytes (valid UTF-8).
TEST_F(ScratchFile, ALayoutFileAtTheCapIsReadAndOneByteMoreIsRefused) {
  for (const std::size_t size :
       {MAX_TEXT_FILE_BYTES - 1, MAX_TEXT_FILE_BYTES, MAX_TEXT_FILE_BYTES + 1}) {
    std::ofstream{path(), std::ios::binary | std::ios::trunc} << "for card-data";
    fs::resize_file(path(), size);
    const Utf8File file = read_utf8_file(path().c_str());
    if (size <= MAX_TEXT_FILE_BYTES) {
      EXPECT_EQ(file.error, "") << size;
      EXPECT_EQ(file.text.size(), size);
      EXPECT_TRUE(file.text.starts_with("for card-data"));
    } else {
      EXPECT_NE(file.error.find(" is larger than 64 MiB, the limit for a text file"),
                std::string::npos)
          << file.error;
    }
  }
}

// --- Kinds of file -----------------------------------------------------------------------------

TEST_F(ScratchFile, AFifoWithoutWriterReadsEmptyAtOnceOnlyWherePipesAreTaken) {
  ASSERT_EQ(mkfifo(path().c_str(), 0600), 0);
  const Utf8File refused = read_text_file(path().c_str(), {});
  EXPECT_EQ(refused.error, "\"" + path().string() + "\" is a FIFO, not a regular file");
  const Utf8File read = read_text_file(path().c_str(), {.accept_pipes = true});
  EXPECT_EQ(read.error, "");
  EXPECT_EQ(read.text, "");
}

TEST(ReadTextFile, RefusesDirectoriesAndDevicesByKind) {
  const TextFileRules pipes_too{.accept_pipes = true};
  EXPECT_EQ(read_text_file("/", pipes_too).error,
            "\"/\" is a directory, not a regular file or a pipe");
  EXPECT_EQ(read_text_file("/dev/null", {}).error,
            "\"/dev/null\" is a character device, not a regular file");
  const Utf8File missing = read_text_file("no/such/file", {});
  EXPECT_TRUE(missing.not_found);
  EXPECT_TRUE(missing.error.starts_with("cannot open \"no/such/file\" in the working directory "))
      << missing.error;
}

}  // namespace
