// The layout check against hostile layout files: links to devices or to themselves, unreadable,
// huge, or not UTF-8. Each case runs the executable bounded in time and memory (see
// hostile_inputs.hpp): a hang, or a read that does not stop where it should, fails it.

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

// --- Layout files -------------------------------------------------------------------------------

struct LayoutCase {
  std::string name;
  std::function<void(const fs::path& layout)> make;
  int exit_code;
  std::string message;  // The first words of the failure; empty when the check passes.
};

std::ostream& operator<<(std::ostream& out, const LayoutCase& c) { return out << c.name; }

class HostileLayoutTest : public ScratchPackage, public testing::WithParamInterface<LayoutCase> {};

TEST_P(HostileLayoutTest, EndsAtOnceWithItsOutcome) {
  const LayoutCase& c = GetParam();
  c.make(layout_path());
  const ProcessResult result = run_process({CHECK_EXECUTABLE, LAYOUT_CHECK}, bounded(root()));
  expect_outcome(result, c.exit_code, c.message);
}

const std::string BYTE_ORDER_MARK = "\xEF\xBB\xBF";
const std::string NOT_UTF8 = "dashboard.slint: \"ui/dashboard.slint\" is not valid UTF-8 ";

constexpr std::size_t LAYOUT_CAP = std::size_t{64} << 20;

// The pieces the check looks for, then NUL bytes (valid UTF-8) up to `size` bytes.
std::function<void(const fs::path&)> sparse_layout_of(std::size_t size) {
  return [size](const fs::path& layout) {
    write_file(layout, PIECES);
    fs::resize_file(layout, size);
  };
}

LayoutCase content(std::string name, std::string bytes, int exit_code, std::string message) {
  return {std::move(name),
          [bytes = std::move(bytes)](const fs::path& layout) { write_file(layout, bytes); },
          exit_code, std::move(message)};
}

INSTANTIATE_TEST_SUITE_P(
    Files, HostileLayoutTest,
    testing::Values(
        LayoutCase{"LinkToDevZero",
                   [](const fs::path& layout) { fs::create_symlink("/dev/zero", layout); }, 1,
                   "dashboard.slint: \"ui/dashboard.slint\" is a character device, not a regular "
                   "file"},
        LayoutCase{"LinkToItself",
                   [](const fs::path& layout) { fs::create_symlink("dashboard.slint", layout); }, 1,
                   "dashboard.slint: cannot open \"ui/dashboard.slint\": Too many levels of "
                   "symbolic links"},
        LayoutCase{"TwoLinksToEachOther",
                   [](const fs::path& layout) {
                     fs::create_symlink("other.slint", layout);
                     fs::create_symlink("dashboard.slint", layout.parent_path() / "other.slint");
                   },
                   1,
                   "dashboard.slint: cannot open \"ui/dashboard.slint\": Too many levels of "
                   "symbolic links"},
        // Sparse: the pieces the check looks for, then 200 MB of NUL bytes that are valid UTF-8.
        LayoutCase{"TwoHundredMegabytes",
                   [](const fs::path& layout) {
                     write_file(layout, PIECES);
                     fs::resize_file(layout, std::uintmax_t{200} << 20);
                   },
                   1, "dashboard.slint: \"ui/dashboard.slint\" is larger than 64 MiB"},
        // The cap as the reader applies it: a file of exactly 64 MiB is read whole.
        LayoutCase{"OneByteBelowTheCap", sparse_layout_of(LAYOUT_CAP - 1), 0, ""},
        LayoutCase{"ExactlyTheCap", sparse_layout_of(LAYOUT_CAP), 0, ""},
        LayoutCase{"OneByteAboveTheCap", sparse_layout_of(LAYOUT_CAP + 1), 1,
                   "dashboard.slint: \"ui/dashboard.slint\" is larger than 64 MiB"},
        // A byte-order mark is a character like any other: valid UTF-8, and the searches find
        // the pieces after it.
        content("ByteOrderMarkBeforeThePieces", BYTE_ORDER_MARK + PIECES, 0, ""),
        content("ByteOrderMarkAlone", BYTE_ORDER_MARK, 1,
                R"(assertion failed: slint.contains("for card-data"))"),
        content("Utf16WithByteOrderMark", std::string{"\xFF\xFE\x66\x00\x6F\x00\x72\x00", 8}, 1,
                NOT_UTF8 + "(byte offset 0)"),
        content("Latin1", PIECES + "// caf\xE9\n", 1, NOT_UTF8 + "(byte offset 66)"),
        content("EncodedSurrogate", PIECES + "\xED\xA0\x80", 1, NOT_UTF8 + "(byte offset 60)"),
        content("TruncatedAtTheEnd", PIECES + "\xF0\x9F\x98", 1, NOT_UTF8 + "(byte offset 60)")),
    [](const auto& info) { return info.param.name; });

// Root reads any file, so as root the case runs the executable as the unprivileged 'nobody'.
TEST_F(ScratchPackage, AnUnreadableLayoutFileIsRefused) {
  write_file(layout_path(), PIECES);
  fs::permissions(layout_path(), fs::perms::none);
  std::vector<std::string> argv{CHECK_EXECUTABLE, LAYOUT_CHECK};
  if (geteuid() == 0) {
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr) {
      GTEST_SKIP() << "running as root, and there is no user 'nobody' to run this case as";
    }
    // A copy in the scratch root, which 'nobody' may enter wherever the build tree is.
    const fs::path program = root() / PROGRAM;
    fs::copy_file(CHECK_EXECUTABLE, program);
    argv = {SETPRIV_PROGRAM,
            "--reuid=" + std::to_string(nobody->pw_uid),
            "--regid=" + std::to_string(nobody->pw_gid),
            "--clear-groups",
            "--",
            program.string(),
            LAYOUT_CHECK};
  }
  const ProcessResult result = run_process(argv, bounded(root()));
  expect_outcome(result, 1,
                 "dashboard.slint: cannot open \"ui/dashboard.slint\": Permission denied");
}

}  // namespace
