// The heads of files, their identity, and problems in words that follow the path.

#include "text_file/file_read.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "scratch_folder.hpp"

namespace {

namespace fs = std::filesystem;
using text_file::FileRead;
using text_file::problem_after_path;
using text_file::read_file;
using text_file::ReadProblem;
using text_file::ReadRules;

using test_support::ScratchFolder;

constexpr std::size_t SMALL_LIMIT = 1000;

// The head is what a header check reads: at most the prefix, however long the file, while the
// size limit still holds for the whole file.
TEST_F(ScratchFolder, APrefixReadTakesTheHeadOfAFileWithinItsLimit) {
  struct PrefixCase {
    std::size_t size;
    std::size_t prefix;
    std::size_t read;  // Bytes read; SIZE_MAX for a refusal as too large.
  };
  // Cannot be mistaken for a real count, as no case here is longer than 1001 bytes.
  constexpr std::size_t REFUSED = SIZE_MAX;
  constexpr std::size_t HEAD = 24;
  // One read takes at most min(prefix, limit + 1) bytes, so files of 25 and 1000 bytes both give
  // 24. The file of 1001 bytes is refused by its measured size before the prefix matters, and a
  // prefix of 0 succeeds with no bytes because the read loop never starts.
  for (const PrefixCase& c : {PrefixCase{HEAD - 1, HEAD, HEAD - 1}, PrefixCase{HEAD, HEAD, HEAD},
                              PrefixCase{HEAD + 1, HEAD, HEAD}, PrefixCase{SMALL_LIMIT, HEAD, HEAD},
                              PrefixCase{SMALL_LIMIT + 1, HEAD, REFUSED}, PrefixCase{10, 0, 0}}) {
    std::string bytes(c.size, 'x');
    // Marks the start, so bytes taken from elsewhere in the file would not match; front() needs a
    // non-empty string, and the smallest size is 10.
    bytes.front() = 'H';
    const fs::path file = root() / "file";
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before it is read.
    std::ofstream{file, std::ios::binary | std::ios::trunc} << bytes;
    const FileRead read =
        read_file(file.c_str(), {.max_bytes = SMALL_LIMIT, .prefix_bytes = c.prefix});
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
TEST_F(ScratchFolder, TwoPathsToOneFileHaveOneIdentityAndTwoFilesTwo) {
  const fs::path file = root() / "file";
  std::ofstream{file} << "one";
  const fs::path link = root() / "link";
  const fs::path other = root() / "other";
  fs::create_symlink(file, link);
  // Same content as the first file, so only the device and inode numbers can tell the two apart.
  std::ofstream{other} << "one";
  const ReadRules rules{.max_bytes = SMALL_LIMIT};
  const FileRead direct = read_file(file.c_str(), rules);
  // Opening follows the link, so fstat reports the target's device and inode.
  const FileRead linked = read_file(link.c_str(), rules);
  const FileRead copy = read_file(other.c_str(), rules);
  EXPECT_EQ(direct.identity, linked.identity);
  EXPECT_NE(direct.identity, copy.identity);
}

TEST(ProblemAfterPath, SaysWhatIsWrongInWordsThatFollowThePath) {
  struct ProblemCase {
    const char* path;
    ReadRules rules;
    std::string problem;
  };
  // The running test program serves as a regular file larger than both limits; 1024 divides evenly
  // into KiB, while 10 stays in bytes.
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
    // Both calls get the same rules, because the limit and the pipe wording come from them, not
    // from the read.
    const FileRead read = read_file(c.path, c.rules);
    EXPECT_NE(read.problem, ReadProblem::none) << c.path;
    EXPECT_EQ(read.bytes, "") << c.path;
    EXPECT_EQ(problem_after_path(read, c.rules), c.problem) << c.path;
  }
}

}  // namespace
