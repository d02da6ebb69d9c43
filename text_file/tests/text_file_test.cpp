// Reading files at and around their limits, of every kind a path can name, their heads and their
// identity, and validating UTF-8 that ends exactly where its memory ends.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "guarded_buffer.hpp"
#include "text_file/file_read.hpp"
#include "text_file/utf8_file.hpp"
#include "text_file/utf8_validation.hpp"

namespace {

namespace fs = std::filesystem;
using text_file::FileRead;
using text_file::first_invalid_utf8;
using text_file::MAX_TEXT_FILE_BYTES;
using text_file::problem_after_path;
using text_file::read_file;
using text_file::read_text_file;
using text_file::read_utf8_file;
using text_file::ReadProblem;
using text_file::ReadRules;
using text_file::TextFileRules;
using text_file::Utf8File;

// --- Views that end at an inaccessible page (a read past the end faults) ----------------------

struct EndCase {
  std::string name;
  std::string bytes;
  std::optional<std::size_t> first_invalid;
};

// Every length of sequence, whole or cut short, as the last bytes of the view.
TEST(FirstInvalidUtf8, StopsAtTheEndOfTheView) {
  const std::vector<EndCase> cases{
      {"Empty", "", std::nullopt},
      {"Ascii", "for card-data / 3", std::nullopt},
      {"TwoByteLast", "w \u00E9", std::nullopt},
      {"ThreeByteLast", "w \u4E2D", std::nullopt},
      {"FourByteLast", "w \U0001F600", std::nullopt},
      {"TwoByteCut", "w \xC3", 2},
      {"ThreeByteCutAfterOne", "w \xE4", 2},
      {"ThreeByteCutAfterTwo", "w \xE4\xB8", 2},
      {"FourByteCutAfterThree", "w \xF0\x9F\x98", 2},
      {"LoneContinuationLast", "w \x80", 2},
      {"OnlyALeadByte", "\xF0", 0},
  };
  test_support::GuardedBuffer guarded{64};
  for (const EndCase& c : cases) {
    EXPECT_EQ(first_invalid_utf8(guarded.place(c.bytes)), c.first_invalid) << c.name;
  }
}

// --- Limits ------------------------------------------------------------------------------------

class ScratchFile : public testing::Test {
 protected:
  ScratchFile()
      : path_(fs::temp_directory_path() /
              ("text_file_" + std::to_string(getpid()) + "_" +
               testing::UnitTest::GetInstance()->current_test_info()->name())) {}
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  ~ScratchFile() override {
    std::error_code ignored;
    fs::remove(path_, ignored);
  }
  [[nodiscard]] const fs::path& path() const { return path_; }

 private:
  fs::path path_;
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

// --- Heads of files, their identity, and problems in words that follow the path ------------------

// The head is what a header check reads: at most the prefix, however long the file, while the
// size limit still holds for the whole file.
TEST_F(ScratchFile, APrefixReadTakesTheHeadOfAFileWithinItsLimit) {
  struct PrefixCase {
    std::size_t size;
    std::size_t prefix;
    std::size_t read;  // Bytes read; SIZE_MAX for a refusal as too large.
  };
  constexpr std::size_t REFUSED = SIZE_MAX;
  constexpr std::size_t HEAD = 24;
  for (const PrefixCase& c : {PrefixCase{HEAD - 1, HEAD, HEAD - 1}, PrefixCase{HEAD, HEAD, HEAD},
                              PrefixCase{HEAD + 1, HEAD, HEAD}, PrefixCase{SMALL_LIMIT, HEAD, HEAD},
                              PrefixCase{SMALL_LIMIT + 1, HEAD, REFUSED}, PrefixCase{10, 0, 0}}) {
    std::string bytes(c.size, 'x');
    bytes.front() = 'H';
    std::ofstream{path(), std::ios::binary | std::ios::trunc} << bytes;
    const FileRead read =
        read_file(path().c_str(), {.max_bytes = SMALL_LIMIT, .prefix_bytes = c.prefix});
    if (c.read == REFUSED) {
      EXPECT_EQ(read.problem, ReadProblem::too_large) << c.size;
      EXPECT_EQ(read.bytes, "");
    } else {
      EXPECT_EQ(read.problem, ReadProblem::none) << c.size << " " << c.prefix;
      EXPECT_EQ(read.bytes, bytes.substr(0, c.read)) << c.size << " " << c.prefix;
    }
  }
}

// The image cache names one file by one path, however many paths lead to it.
TEST_F(ScratchFile, TwoPathsToOneFileHaveOneIdentityAndTwoFilesTwo) {
  std::ofstream{path()} << "one";
  const fs::path link = path().string() + "_link";
  const fs::path other = path().string() + "_other";
  fs::create_symlink(path(), link);
  std::ofstream{other} << "one";
  const ReadRules rules{.max_bytes = SMALL_LIMIT};
  const FileRead direct = read_file(path().c_str(), rules);
  const FileRead linked = read_file(link.c_str(), rules);
  const FileRead copy = read_file(other.c_str(), rules);
  fs::remove(link);
  fs::remove(other);
  EXPECT_EQ(direct.identity, linked.identity);
  EXPECT_NE(direct.identity, copy.identity);
}

TEST(ProblemAfterPath, SaysWhatIsWrongInWordsThatFollowThePath) {
  struct ProblemCase {
    const char* path;
    ReadRules rules;
    std::string problem;
  };
  const std::vector<ProblemCase> cases{
      {"no/such/file", {.max_bytes = SMALL_LIMIT}, "cannot be opened: No such file or directory"},
      {"/dev/null", {.max_bytes = SMALL_LIMIT}, "is a character device, not a regular file"},
      {"/",
       {.max_bytes = SMALL_LIMIT, .accept_pipes = true},
       "is a directory, not a regular file or a pipe"},
      {"/proc/self/exe",
       {.max_bytes = 10},
       "is larger than 10 bytes, the limit; check that the path names the right file"},
      {"/proc/self/exe",
       {.max_bytes = 1024, .limit_name = "the limit for an image"},
       "is larger than 1 KiB, the limit for an image; check that the path names the right file"},
  };
  EXPECT_EQ(problem_after_path(FileRead{}, {.max_bytes = SMALL_LIMIT}), "");
  for (const ProblemCase& c : cases) {
    const FileRead read = read_file(c.path, c.rules);
    EXPECT_NE(read.problem, ReadProblem::none) << c.path;
    EXPECT_EQ(read.bytes, "") << c.path;
    EXPECT_EQ(problem_after_path(read, c.rules), c.problem) << c.path;
  }
}

}  // namespace
