// card_previews on hostile folders of notes: links that loop or lead nowhere, FIFOs and devices
// named .md, a 2 GB note, binary and non-UTF-8 notes and names, nesting a thousand folders deep
// and past the longest path, more notes than a folder shows, hostile YAML, files and folders it
// may not read, files that vanish while it reads. Every case runs the program as a process with
// a time limit and a memory limit, and states its exit status, its warnings and the cards that
// matter: each is one card's problem or one line, never a crash, a hang or memory without bound.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "bounded_runs.hpp"
#include "hostile_yaml.hpp"
#include "process_runner.hpp"
#include "scratch_folder.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::ProcessOptions;
using test_support::ProcessResult;
using test_support::run_process;
using test_support::ScratchFolder;
using namespace std::chrono_literals;
using namespace std::string_view_literals;

// Far above what a folder of two hundred thousand notes needs, far below what reading a 2 GB
// note whole would take.
constexpr std::size_t ADDRESS_SPACE_LIMIT = std::size_t{768} << 20;
constexpr std::string_view SANITIZER_LIMITS = "max_allocation_size_mb=256:hard_rss_limit_mb=1536";
constexpr std::uintmax_t GIB = std::uintmax_t{1} << 30;
// The most notes card_previews shows of one folder (MAX_NOTES).
constexpr std::size_t NOTE_LIMIT = 200'000;

// A run that outlives this has hung. Two hundred thousand notes take a few seconds alone, and
// sanitizer builds read them several times slower; but the suite tests its builds at the same
// time, and on two cores a run may wait for one many times longer: the bound catches a hang,
// never a slow run.
ProcessOptions bounded(const fs::path& working_directory) {
  return card_previews_tests::bounded_run(working_directory, CARD_PREVIEWS_SANITIZED ? 300s : 120s,
                                          ADDRESS_SPACE_LIMIT, SANITIZER_LIMITS);
}

void write_file(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream{path, std::ios::binary} << content;
}

// The warnings of `err`, each without the program's name and the folder's.
std::vector<std::string> warnings_of(const std::string& err) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < err.size()) {
    const std::size_t end = err.find('\n', start);
    std::string line = err.substr(start, end - start);
    const std::string prefix = "card_previews: warning: notes: ";
    lines.push_back(line.starts_with(prefix) ? line.substr(prefix.size()) : "(unexpected) " + line);
    start = end == std::string::npos ? err.size() : end + 1;
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

struct FolderCase {
  std::string name;
  // Makes the notes in the folder it is given.
  std::function<void(const fs::path& notes)> make;
  std::vector<std::string> warnings;          // The first words of each warning, in byte order.
  std::map<std::string, std::string> states;  // The state of the card of each of these paths.
  std::size_t cards;
};

std::ostream& operator<<(std::ostream& out, const FolderCase& c) { return out << c.name; }

class HostileNotesFolder : public ScratchFolder, public testing::WithParamInterface<FolderCase> {};

TEST_P(HostileNotesFolder, IsOneCardsProblemOrOneLine) {
  const FolderCase& c = GetParam();
  fs::create_directory(root() / "notes");
  c.make(root() / "notes");
  const ProcessResult result = run_process({CARD_PREVIEWS, "notes"}, bounded(root()));
  ASSERT_FALSE(result.timed_out);
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const std::vector<std::string> warnings = warnings_of(result.err);
  ASSERT_EQ(warnings.size(), c.warnings.size()) << result.err;
  for (std::size_t i = 0; i < warnings.size(); ++i) {
    EXPECT_EQ(warnings[i].rfind(c.warnings[i], 0), 0U) << warnings[i];
  }
  const nlohmann::json rows = nlohmann::json::parse(result.out);
  EXPECT_EQ(rows.at("cards").size(), c.cards);
  for (const auto& expected : c.states) {
    const std::string& path = expected.first;
    const std::string& state = expected.second;
    const auto& cards = rows.at("cards");
    const auto card = std::find_if(cards.begin(), cards.end(), [&](const nlohmann::json& row) {
      return row.at("path") == path;
    });
    ASSERT_NE(card, cards.end()) << path;
    EXPECT_EQ(card->at("state"), state) << path << ": " << card->dump();
  }
}

// `depth` nested folders of `name`, made one inside the other through descriptors, so that the
// whole path may be longer than a path can be; a note in the innermost.
void nest(const fs::path& notes, std::size_t depth, const std::string& name) {
  int folder = open(notes.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(folder, 0);
  for (std::size_t i = 0; i < depth; ++i) {
    ASSERT_EQ(mkdirat(folder, name.c_str(), 0755), 0);
    const int inner = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY);
    close(folder);
    ASSERT_GE(inner, 0);
    folder = inner;
  }
  const int note = openat(folder, "deep.md", O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(note, 0);
  ASSERT_EQ(write(note, "# Deep\nAt the bottom.", 21), 21);
  close(note);
  close(folder);
}

FolderCase one_note(std::string name, std::string bytes, std::string state) {
  return {std::move(name),
          [bytes = std::move(bytes)](const fs::path& notes) { write_file(notes / "x.md", bytes); },
          {},
          {{"x.md", std::move(state)}},
          1};
}

INSTANTIATE_TEST_SUITE_P(
    Folders, HostileNotesFolder,
    testing::Values(
        FolderCase{"LinkLoop",
                   [](const fs::path& notes) {
                     write_file(notes / "a/x.md", "x");
                     fs::create_directory_symlink("..", notes / "a/up");
                     fs::create_directory_symlink("b", notes / "b");
                   },
                   {},
                   {{"a/x.md", "Ready"}},
                   1},
        FolderCase{"LinkToItself",
                   [](const fs::path& notes) { fs::create_symlink("x.md", notes / "x.md"); },
                   {"x.md: cannot be opened: Too many levels of symbolic links"},
                   {},
                   0},
        FolderCase{"LinkToNothing",
                   [](const fs::path& notes) { fs::create_symlink("gone.md", notes / "x.md"); },
                   {"x.md: is a link to nothing"},
                   {},
                   0},
        FolderCase{
            "FifoWithoutWriter",
            [](const fs::path& notes) { ASSERT_EQ(mkfifo((notes / "x.md").c_str(), 0600), 0); },
            {"x.md: is a FIFO, not a regular file; it is left out"},
            {},
            0},
        FolderCase{"LinkToDevZero",
                   [](const fs::path& notes) { fs::create_symlink("/dev/zero", notes / "x.md"); },
                   {"x.md: is a character device, not a regular file"},
                   {},
                   0},
        FolderCase{"TwoGigabyteNote",
                   [](const fs::path& notes) {
                     std::string text;
                     while (text.size() < 70'000) {
                       text += "A long day's notes, written on and on. ";
                     }
                     write_file(notes / "x.md", text);
                     fs::resize_file(notes / "x.md", 2 * GIB);
                   },
                   {},
                   {{"x.md", "Ready"}},
                   1},
        FolderCase{"TwoGigabytesOfNulBytes",
                   [](const fs::path& notes) {
                     write_file(notes / "x.md", "");
                     fs::resize_file(notes / "x.md", 2 * GIB);
                   },
                   {},
                   {{"x.md", "MissingNote"}},
                   1},
        one_note("BinaryFile",
                 std::string{"\x7f"
                             "ELF\x02\x01\x01\0\0\0\xff\xfe"sv} +
                     "text",
                 "MissingNote"),
        one_note("BodyNotUtf8", "caf\xE9 au lait, na\xEFve", "MissingPartialData"),
        FolderCase{"NameNotUtf8",
                   [](const fs::path& notes) { write_file(notes / "caf\xE9.md", "text"); },
                   {},
                   {{"caf\uFFFD.md", "Ready"}},
                   1},
        FolderCase{"AThousandFoldersDeep",
                   [](const fs::path& notes) { nest(notes, 1000, "d"); },
                   {},
                   {},
                   1},
        FolderCase{"DeeperThanTheLongestPath",
                   [](const fs::path& notes) { nest(notes, 40, std::string(200, 'd')); },
                   {std::string(200 * 20 + 19, 'd').substr(0, 10)},
                   {},
                   0},
        FolderCase{"OneNoteMoreThanAFolderShows",
                   [](const fs::path& notes) {
                     for (std::size_t i = 0; i <= NOTE_LIMIT; ++i) {
                       const int fd = open((notes / (std::to_string(i) + ".md")).c_str(),
                                           O_WRONLY | O_CREAT, 0644);
                       ASSERT_GE(fd, 0);
                       close(fd);
                     }
                   },
                   {""},
                   {},
                   NOTE_LIMIT},
        one_note("BillionLaughs",
                 test_support::billion_laughs("title: Laughs\ncover: *a9\n") + "\nBody text.",
                 "Ready"),
        // Front matter past the part of the note that is read leaves no text: the card says
        // so, and its details why.
        one_note("HugeFrontMatter", "---\n" + std::string(4 << 20, '#') + "\n---\nbody",
                 "MissingNote"),
        one_note("DeeplyNestedFrontMatter", "---\nx: " + std::string(60'000, '[') + "\n---\nbody",
                 "MissingPartialData"),
        one_note("FrontMatterThatIsNotYaml", "---\ntitle: [unclosed\n---\nbody",
                 "MissingPartialData")),
    [](const auto& info) { return info.param.name; });

// What root may always read: run as the unprivileged user, a file or folder without read rights
// is one card's problem or one line.
TEST_F(ScratchFolder, WhatItMayNotReadIsACardsProblemOrOneLine) {
  write_file(root() / "notes/ok.md", "fine");
  write_file(root() / "notes/secret.md", "hidden");
  write_file(root() / "notes/locked/inside.md", "hidden");
  fs::permissions(root(), fs::perms::all);
  fs::permissions(root() / "notes/secret.md", fs::perms::none);
  fs::permissions(root() / "notes/locked", fs::perms::none);
  std::vector<std::string> argv{CARD_PREVIEWS, "notes"};
  if (geteuid() == 0) {
    argv.insert(argv.begin(),
                {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"});
  }
  const ProcessResult result = run_process(argv, bounded(root()));
  fs::permissions(root() / "notes/locked", fs::perms::owner_all);
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(warnings_of(result.err),
            std::vector<std::string>{
                "locked/: cannot be opened: Permission denied; the notes in it are left out"});
  const nlohmann::json rows = nlohmann::json::parse(result.out);
  ASSERT_EQ(rows.at("cards").size(), 2U) << result.out;
  for (const nlohmann::json& card : rows.at("cards")) {
    if (card.at("path") == "secret.md") {
      EXPECT_EQ(card.at("state"), "MissingNote");
      EXPECT_EQ(card.at("notes").at(0).at("aux_text"),
                "secret.md\nThe note cannot be opened: Permission denied.");
    }
  }
}

// The window's requests come on standard input, a line each. A line longer than any request is
// dropped as it comes, so that a writer that never ends one cannot fill the memory: here 1 GiB,
// above the memory limit.
TEST_F(ScratchFolder, AnEndlessLineOfRequestsIsDroppedAsItComes) {
  write_file(root() / "notes/a.md", "# A note\n");
  const ProcessResult result = run_process(
      {"/bin/sh", "-c", "head -c 1073741824 /dev/zero | tr '\\0' x | exec \"$0\" --stream notes",
       CARD_PREVIEWS},
      bounded(root()));
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_NE(result.out.find(R"({"loaded")"), std::string::npos) << result.out;
}

// Notes made, renamed and removed while card_previews reads the folder again and again: every
// run ends well with rows that are JSON.
TEST_F(ScratchFolder, NotesThatVanishWhileItReadsAreLeftOut) {
  fs::create_directory(root() / "notes");
  std::atomic<bool> stop{false};
  std::thread churn{[&] {
    for (std::size_t i = 0; !stop; ++i) {
      const fs::path note = root() / "notes" / ("n" + std::to_string(i % 200) + ".md");
      std::error_code ignored;
      write_file(note, "# Note\nbody " + std::to_string(i));
      fs::rename(note, root() / "notes" / ("r" + std::to_string(i % 200) + ".md"), ignored);
      fs::remove(root() / "notes" / ("r" + std::to_string((i + 100) % 200) + ".md"), ignored);
    }
  }};
  for (int run = 0; run < 20; ++run) {
    const ProcessResult result = run_process({CARD_PREVIEWS, "notes"}, bounded(root()));
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_TRUE(nlohmann::json::accept(result.out)) << result.out;
  }
  stop = true;
  churn.join();
}

// --- Command lines ------------------------------------------------------------------------------

struct SortCase {
  std::string name;
  std::vector<std::string> args;
  int exit_code;
  std::string message;
};

std::ostream& operator<<(std::ostream& out, const SortCase& c) { return out << c.name; }

class SortOption : public ScratchFolder, public testing::WithParamInterface<SortCase> {};

TEST_P(SortOption, IsCheckedBeforeAnythingIsRead) {
  const SortCase& c = GetParam();
  write_file(root() / "notes/b.md", "# A\nx");
  write_file(root() / "notes/a.md", "# B\nx");
  write_file(root() / "cards.json", R"({"cards": []})");
  std::vector<std::string> argv{CARD_PREVIEWS};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  const ProcessResult result = run_process(argv, bounded(root()));
  EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
  if (c.exit_code == 0) {
    const nlohmann::json rows = nlohmann::json::parse(result.out);
    EXPECT_EQ(rows.at("cards").at(0).at("path"), c.message);
    EXPECT_EQ(result.err, "");
  } else {
    EXPECT_EQ(result.err.rfind(c.message, 0), 0U) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  }
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, SortOption,
    testing::Values(
        SortCase{"ByTitle", {"--sort", "title", "notes"}, 0, "b.md"},
        SortCase{"ByPathWithEquals", {"--sort=path", "notes"}, 0, "a.md"},
        SortCase{"AfterTheFolder", {"notes", "--sort", "title"}, 0, "b.md"},
        SortCase{"UnknownOrder",
                 {"--sort", "size", "notes"},
                 2,
                 "card_previews: --sort size: give modified, title or path"},
        SortCase{"WithoutItsValue",
                 {"notes", "--sort"},
                 2,
                 "card_previews: --sort : give modified, title or path"},
        SortCase{"OfACardsFile",
                 {"--sort", "title", "cards.json"},
                 2,
                 "card_previews: --sort orders the notes of a folder; cards.json is not one"},
        SortCase{"FolderThatDoesNotExist",
                 {"missing"},
                 1,
                 "card_previews: missing: cannot be opened: No such file or directory"},
        SortCase{"StreamOfACardsFile",
                 {"--stream", "cards.json"},
                 2,
                 "card_previews: --stream reads a folder of notes; cards.json is not one"},
        SortCase{"WatchOfACardsFile",
                 {"--watch", "cards.json"},
                 2,
                 "card_previews: --watch reads a folder of notes; cards.json is not one"},
        SortCase{"WatchWithoutStream",
                 {"--watch", "notes"},
                 2,
                 "card_previews: --watch goes with --stream, which writes the changes"},
        SortCase{"StreamOfAFolderThatDoesNotExist",
                 {"--stream", "missing"},
                 2,
                 "card_previews: --stream reads a folder of notes; missing is not one"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
