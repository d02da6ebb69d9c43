// The executable against hostile flag files: huge, not UTF-8, devices, links, and lines it
// cannot use. Each case runs bounded in time and memory (see hostile_inputs.hpp).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "hostile_inputs.hpp"
#include "process_runner.hpp"
#include "scratch_package.hpp"
#include "texts.hpp"

namespace {

using namespace hostile_inputs;

// --- Flag files ---------------------------------------------------------------------------------

struct FlagFileCase {
  // Becomes the last part of the test's name through the lambda at the end of the instantiation,
  // so it must be unique in the suite and hold only letters, digits and underscores.
  std::string name;
  std::function<void(const fs::path& flags)> make;  // Makes "flags" in the scratch root.
  // Runs in the scratch root, so "cat flags" pipes the very file that `make` has just written.
  std::string piped_from;  // A shell command whose output is the flag file; empty: "flags".
  int exit_code;
  std::string message;  // The first words of standard error, which is one line; empty if none.
  // Consulted only when exit_code is not 0: a failing case that leaves it false must show no "[
  // RUN      ]" line in its output.
  bool checks_run = false;
};

// GoogleTest prints a case through this operator when it fails; otherwise it would dump the bytes
// of the struct.
std::ostream& operator<<(std::ostream& out, const FlagFileCase& c) { return out << c.name; }

// WithParamInterface adds GetParam() to a class that is a fixture already; TestWithParam would
// bring in a second testing::Test base.
class HostileFlagFileTest : public ScratchPackage,
                            public testing::WithParamInterface<FlagFileCase> {};

TEST_P(HostileFlagFileTest, EndsAtOnceWithItsOutcome) {
  const FlagFileCase& c = GetParam();
  // The layout check needs these pieces to pass, so a case whose flags are accepted can end with
  // 0.
  write_layout(PIECES);
  c.make(root() / "flags");
  std::vector<std::string> argv{CHECK_EXECUTABLE, "--gtest_flagfile=flags"};
  if (!c.piped_from.empty()) {
    // The word after the script becomes $0, which hands over the executable's path without quoting
    // it into the script. The program stands last in the pipeline, so its exit status is the
    // shell's, even if the command feeding it is cut off by a closed pipe.
    argv = {"/bin/sh", "-c", c.piped_from + R"( | exec "$0" --gtest_flagfile=/dev/stdin)",
            CHECK_EXECUTABLE};
  }
  const ProcessResult result = run_process(argv, bounded(root()));
  expect_ended_with(result, c.exit_code, c.message, c.checks_run);
}

// 1,048,576 bytes, the "1 MiB" of the messages. The cap itself is accepted and one byte more is
// refused, for files and pipes alike.
constexpr std::size_t FLAG_FILE_CAP = std::size_t{1} << 20;

// A flag file of exactly `size` bytes holding one valid flag, which selects every check.
std::function<void(const fs::path&)> flag_file_of(std::size_t size) {
  return [size](const fs::path& flags) {
    const std::string flag = "--gtest_filter=*-";
    // The flag takes 17 bytes and the newline one, so the cap needs 1,048,558 'x'. They follow the
    // '-', making one long excluded pattern that no check's name matches. `size` must be at least
    // 18, or the unsigned subtraction wraps around.
    write_file(flags, flag + std::string(size - flag.size() - 1, 'x') + "\n");
  };
}

std::function<void(const fs::path&)> flag_lines(std::string lines) {
  // The lambda owns the text, because it runs long after the argument is gone.
  return [lines = std::move(lines)](const fs::path& flags) { write_file(flags, lines); };
}

// Quotes the path as the command line gives it, which is why the piped cases spell out
// "/dev/stdin" instead.
const std::string CANNOT_USE = "cannot use the flag file: \"flags\" ";
const std::string IN_THE_FLAG_FILE = " in the flag file \"flags\"";

// FifoWithoutWriter expects success: a plain blocking open would wait for a writer until the time
// limit, so the program has to take such a pipe as an empty flag file.
INSTANTIATE_TEST_SUITE_P(
    FlagFiles, HostileFlagFileTest,
    testing::Values(
        FlagFileCase{"FileOneByteBelowTheCap", flag_file_of(FLAG_FILE_CAP - 1), "", 0, "", true},
        FlagFileCase{"FileOfExactlyTheCap", flag_file_of(FLAG_FILE_CAP), "", 0, "", true},
        FlagFileCase{"FileOneByteAboveTheCap", flag_file_of(FLAG_FILE_CAP + 1), "", 2,
                     CANNOT_USE + "is larger than 1 MiB"},
        FlagFileCase{"PipeOfExactlyTheCap", flag_file_of(FLAG_FILE_CAP), "cat flags", 0, "", true},
        FlagFileCase{"PipeOneByteAboveTheCap", flag_file_of(FLAG_FILE_CAP + 1), "cat flags", 2,
                     "cannot use the flag file: \"/dev/stdin\" is larger than 1 MiB"},
        FlagFileCase{"TwoHundredMegabytePipe", nothing, "head -c 200000000 /dev/zero", 2,
                     "cannot use the flag file: \"/dev/stdin\" is larger than 1 MiB"},
        FlagFileCase{"TwoHundredMegabyteFile",
                     [](const fs::path& flags) {
                       write_file(flags, "--gtest_shuffle\n");
                       // Grows the file to 209,715,200 bytes, filled with NULs, without writing
                       // them out. It must follow the write, which creates the file.
                       fs::resize_file(flags, std::uintmax_t{200} << 20);
                     },
                     "", 2, CANNOT_USE + "is larger than 1 MiB"},
        FlagFileCase{"FifoWithoutWriter",
                     [](const fs::path& flags) { ASSERT_EQ(mkfifo(flags.c_str(), 0600), 0); }, "",
                     0, "", true},
        FlagFileCase{"Directory", [](const fs::path& flags) { fs::create_directory(flags); }, "", 2,
                     CANNOT_USE + "is a directory, not a regular file or a pipe"},
        FlagFileCase{"LinkToDevZero",
                     [](const fs::path& flags) { fs::create_symlink("/dev/zero", flags); }, "", 2,
                     CANNOT_USE + "is a character device, not a regular file or a pipe"},
        // A regular file that cannot be read: the program's own memory, of which nothing is
        // mapped where the reading starts.
        FlagFileCase{"ReadFails",
                     [](const fs::path& flags) { fs::create_symlink("/proc/self/mem", flags); }, "",
                     2, "cannot use the flag file: cannot read \"flags\": Input/output error"},
        FlagFileCase{"Missing", nothing, "", 2,
                     "cannot use the flag file: cannot open \"flags\" in the working directory "},
        FlagFileCase{"LineThatIsNotAFlag", flag_lines("--gtest_shuffle\ndefaults\n"), "", 2,
                     "'defaults'" + IN_THE_FLAG_FILE + " is not a GoogleTest flag"},
        FlagFileCase{"InvalidValue", flag_lines("--gtest_repeat=0\n"), "", 2,
                     "invalid value '--gtest_repeat=0'" + IN_THE_FLAG_FILE +
                         ": it takes a count of 1 or more"},
        FlagFileCase{"AnotherFlagFileNamed", flag_lines("--gtest_flagfile=flags\n"), "", 2,
                     "'--gtest_flagfile=flags'" + IN_THE_FLAG_FILE + " names another flag file"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
