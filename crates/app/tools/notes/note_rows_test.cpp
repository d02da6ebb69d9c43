/*
 * Builds small folders on disk and checks the cards, warnings and order that note_rows() returns
 * for them. The first group covers which files become notes, what is warned of and the limits; the
 * second covers a card's state, image and details; the last covers the three orders. Tests write
 * their files below root(), call note_rows() and look at the rows by path. The fixture for orders
 * adds a shared set of notes with fixed times.
 */
#include "note_rows.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "scratch_folder.hpp"

namespace app {
namespace {

namespace fs = std::filesystem;
using test_support::ScratchFolder;

// Makes the parent folders as needed. The stream is a temporary, so the file is closed and its
// content handed to the system when the statement ends, before a test reads or dates it.
void write_file(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream{path, std::ios::binary} << content;
}

// The first bytes of a PNG file of 10 x 10 pixels: all that the image check reads.
std::string png_header() {
  // The length is given because the literal holds zero bytes, at the first of which a string made
  // from the pointer alone would end.
  return std::string{"\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x0a\0\0\0\x0a\x08\x06\0\0\0", 29};
}

// Sets the modification time of `path` to `seconds` after the epoch.
void set_modified(const fs::path& path, time_t seconds) {
  // The first entry is the access time and the second the modification time. With the nanoseconds
  // at 0, two files given the same second tie exactly.
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

std::vector<std::string> paths_of(const NoteRows& notes) {
  std::vector<std::string> paths;
  for (const CardPreview& row : notes.rows) {
    paths.push_back(row.path.value_or("(none)"));
  }
  return paths;
}

// Returns a reference into `notes`, which has to outlive it. A missing card throws, which
// GoogleTest reports as a failure, because its ASSERT macros cannot be used in a function that
// returns a value.
const CardPreview& row_of(const NoteRows& notes, const std::string& path) {
  const auto found = std::find_if(notes.rows.begin(), notes.rows.end(),
                                  [&](const CardPreview& row) { return row.path == path; });
  if (found == notes.rows.end()) {
    throw std::runtime_error("no card for " + path);
  }
  return *found;
}

// --- Which files --------------------------------------------------------------------------------

class NotesFolder : public ScratchFolder {};

TEST_F(NotesFolder, ReadsEveryNoteBelowItButHiddenOnesAndFollowsLinksOnce) {
  write_file(root() / "top.md", "top");
  write_file(root() / "a/b/c/deep.md", "deep");
  write_file(root() / "a/UPPER.MD", "upper");
  write_file(root() / "a/notes.txt", "not a note");
  write_file(root() / ".obsidian/workspace.md", "hidden folder");
  write_file(root() / "a/.trash/old.md", "hidden folder");
  write_file(root() / "a/.draft.md", "hidden file");
  // A folder with a note's name must not become a card or a warning.
  fs::create_directories(root() / "folder.md");
  // This link leads from `a` back to the root, so a walk that followed links without remembering
  // the folders it had met would go round in it.
  fs::create_directory_symlink("..", root() / "a/loop");
  fs::create_directory_symlink("a/b", root() / "linked");
  // A link to a file is a note of its own: both alias.md and top.md are expected.
  fs::create_symlink("top.md", root() / "alias.md");

  const NoteRows notes = note_rows(root(), NoteOrder::path);
  const std::vector<std::string> paths = paths_of(notes);
  // a/b is read once, through the link or its own path, whichever is met first.
  const bool through_link =
      std::find(paths.begin(), paths.end(), "linked/c/deep.md") != paths.end();
  const std::vector<std::string> expected{"a/UPPER.MD", through_link ? "alias.md" : "a/b/c/deep.md",
                                          through_link ? "linked/c/deep.md" : "alias.md", "top.md"};
  // Sorting the expected paths by bytes matches NoteOrder::path, where "a/UPPER.MD" comes before
  // "a/b/c/deep.md" because 'U' is less than 'b'.
  std::vector<std::string> sorted_expected = expected;
  std::sort(sorted_expected.begin(), sorted_expected.end());
  EXPECT_EQ(paths, sorted_expected);
  // The message is evaluated only on failure, that is when there is a warning, so front() is not
  // called on an empty vector.
  EXPECT_TRUE(notes.warnings.empty()) << notes.warnings.front();
}

TEST_F(NotesFolder, WarnsOfWhatItCannotReadAndGoesOn) {
  write_file(root() / "good.md", "good");
  // Opening a FIFO for reading normally waits for a writer, so a scan that simply opened this one
  // would hang the test.
  ASSERT_EQ(mkfifo((root() / "pipe.md").c_str(), 0600), 0);
  fs::create_symlink("nowhere.md", root() / "dangling.md");
  fs::create_symlink("self.md", root() / "self.md");
  fs::create_symlink("/dev/null", root() / "device.md");

  NoteRows notes = note_rows(root(), NoteOrder::path);
  EXPECT_EQ(paths_of(notes), std::vector<std::string>{"good.md"});
  // The order in which a directory lists its entries is not fixed, so the warnings are sorted
  // before they are compared.
  std::sort(notes.warnings.begin(), notes.warnings.end());
  EXPECT_EQ(notes.warnings,
            (std::vector<std::string>{
                "dangling.md: is a link to nothing; it is left out",
                "device.md: is a character device, not a regular file; it is left out",
                "pipe.md: is a FIFO, not a regular file; it is left out",
                "self.md: cannot be opened: Too many levels of symbolic links"}));
}

// One path is a regular file and the other does not exist; both have to throw rather than give an
// empty list of rows.
TEST_F(NotesFolder, RefusesAFolderItCannotOpen) {
  write_file(root() / "file", "x");
  EXPECT_THROW(static_cast<void>(note_rows(root() / "file", NoteOrder::path)), NotesFolderError);
  EXPECT_THROW(static_cast<void>(note_rows(root() / "missing", NoteOrder::path)), NotesFolderError);
}

// The limit on notes, with a limit of three: at, just below and just above it.
TEST_F(NotesFolder, StopsAtTheNoteLimitWithOneWarning) {
  for (const int count : {2, 3, 4}) {
    const fs::path folder = root() / std::to_string(count);
    for (int i = 0; i < count; ++i) {
      write_file(folder / ("n" + std::to_string(i) + ".md"), "x");
    }
    const NoteRows notes = note_rows(folder, NoteOrder::path, {.max_notes = 3});
    EXPECT_EQ(notes.rows.size(), std::min(count, 3)) << count;
    // This has to stop the test on failure, since front() is called on the warnings next.
    ASSERT_EQ(notes.warnings.size(), count > 3 ? 1U : 0U) << count;
    if (count > 3) {
      EXPECT_NE(notes.warnings.front().find("is past the 3 notes a folder shows"),
                std::string::npos);
    }
  }
}

// Images are indexed up to the same limit: an embed of one past it is not found by name.
TEST_F(NotesFolder, IndexesImagesUpToTheNoteLimit) {
  // These folders hold images and no notes, so a warning can come from the image index alone. Each
  // image has a folder and a name of its own; with a limit of 3, only the round with 4 images
  // warns.
  for (const int count : {2, 3, 4}) {
    const fs::path folder = root() / std::to_string(count);
    for (int i = 0; i < count; ++i) {
      write_file(folder / ("img" + std::to_string(i)) / ("p" + std::to_string(i) + ".png"),
                 png_header());
    }
    const NoteRows notes = note_rows(folder, NoteOrder::path, {.max_notes = 3});
    ASSERT_EQ(notes.warnings.size(), count > 3 ? 1U : 0U) << count;
    if (count > 3) {
      EXPECT_NE(notes.warnings.front().find("is past the 3 images a folder indexes"),
                std::string::npos)
          << notes.warnings.front();
    }
  }
}

TEST_F(NotesFolder, CountsTheWarningsPastItsLimit) {
  // Each link to nothing gives one warning, so 7 go past the limit. The result holds the warnings
  // kept and one last line that counts those 7.
  for (std::size_t i = 0; i < MAX_FOLDER_WARNINGS + 7; ++i) {
    fs::create_symlink("nowhere", root() / ("d" + std::to_string(i) + ".md"));
  }
  const NoteRows notes = note_rows(root(), NoteOrder::path);
  ASSERT_EQ(notes.warnings.size(), MAX_FOLDER_WARNINGS + 1);
  EXPECT_EQ(notes.warnings.back(), "and 7 more problems of the same kinds");
}

// Reading a folder changes nothing in it: no file is written, made or touched.
TEST_F(NotesFolder, WritesNothingInTheFolder) {
  // The two notes take the reader through front matter, an embed found by name in a subfolder and
  // a link to a missing image.
  write_file(root() / "a.md", "---\ntitle: A\n---\n![[p.png]]");
  write_file(root() / "sub/p.png", png_header());
  write_file(root() / "sub/b.md", "![x](missing.png)");
  // Takes size, modification time and change time, and leaves out the access time, which reading
  // alone may update. lstat() looks at a link itself, not at its target. A file made or deleted
  // shows as a different set of paths.
  const auto snapshot = [&] {
    std::map<std::string, std::tuple<std::uintmax_t, long, long>> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root())) {
      struct stat status {};
      lstat(entry.path().c_str(), &status);
      entries[entry.path()] = {status.st_size, status.st_mtim.tv_nsec + status.st_mtim.tv_sec,
                               status.st_ctim.tv_nsec + status.st_ctim.tv_sec};
    }
    return entries;
  };
  const auto before = snapshot();
  static_cast<void>(note_rows(root(), NoteOrder::title));
  EXPECT_EQ(snapshot(), before);
}

// --- Cards --------------------------------------------------------------------------------------

TEST_F(NotesFolder, GivesEachNoteItsStateImageAndDetails) {
  write_file(root() / "plain.md", "# Plain\nNo picture here.");
  write_file(root() / "pictured.md", "Harbour ![[p.png]]");
  write_file(root() / "img/p.png", png_header());
  write_file(root() / "missing.md", "Text ![x](gone.png)");
  write_file(root() / "remote.md", "Text ![x](https://example.com/x.png)");
  write_file(root() / "notpng.md", "Text ![x](img/fake.png)");
  write_file(root() / "img/fake.png", "GIF89a");
  write_file(root() / "empty.md", "");
  // The bracket opens a YAML list that is never closed, so the front matter cannot be parsed.
  write_file(root() / "partial.md", "---\ntitle: [\n---\nText");
  write_file(root() / "long.md", std::string(NOTE_READ_BYTES * 2, 'w'));

  const NoteRows notes = note_rows(root(), NoteOrder::path);
  // The heading becomes the title and does not appear again in the preview.
  const CardPreview& plain = row_of(notes, "plain.md");
  EXPECT_EQ(plain.title, "Plain");
  EXPECT_EQ(plain.preview, "No picture here.");
  EXPECT_EQ(plain.state, CardState::Ready);
  EXPECT_EQ(plain.state_without_image, CardState::Ready);
  EXPECT_EQ(plain.image, std::nullopt);
  ASSERT_EQ(plain.notes.size(), 1U);
  EXPECT_EQ(plain.notes[0].aux_text, "plain.md");

  // The note says just "p.png" while the file is in img/, so this image is found through the index
  // of names. The state without the image is MissingImage because the note does name one.
  const CardPreview& pictured = row_of(notes, "pictured.md");
  EXPECT_EQ(pictured.image, "img/p.png");
  EXPECT_EQ(pictured.state, CardState::Ready);
  EXPECT_EQ(pictured.state_without_image, CardState::MissingImage);

  // The web address is turned down by locate_image() before any file is looked at, so its line
  // lacks the ending "the card shows none" that problems found by the image check carry.
  for (const auto& [path, problem] : std::vector<std::pair<std::string, std::string>>{
           {"missing.md",
            "\nThe image \"gone.png\" cannot be opened: No such file or directory; the card shows "
            "none."},
           {"remote.md",
            "\nThe image \"https://example.com/x.png\" is an address on the web, which the "
            "dashboard never fetches."},
           {"notpng.md",
            "\nThe image \"img/fake.png\" is neither a PNG nor a JPEG image (no PNG or JPEG "
            "header); the card shows none."}}) {
    const CardPreview& row = row_of(notes, path);
    EXPECT_EQ(row.state, CardState::MissingImage) << path;
    EXPECT_EQ(row.image, std::nullopt) << path;
    EXPECT_EQ(row.notes[0].aux_text, path + problem);
  }

  // With neither front matter nor a heading, the title is the file name without its extension.
  const CardPreview& empty = row_of(notes, "empty.md");
  EXPECT_EQ(empty.title, "empty");
  EXPECT_EQ(empty.state, CardState::MissingNote);
  EXPECT_EQ(empty.preview, MISSING_LABEL);

  const CardPreview& partial = row_of(notes, "partial.md");
  EXPECT_EQ(partial.state, CardState::MissingPartialData);
  // Compares the beginning only, since details of the YAML error may follow.
  EXPECT_EQ(partial.notes[0].aux_text.rfind(
                "partial.md\nThe note has front matter that is not valid YAML", 0),
            0U)
      << partial.notes[0].aux_text;

  // A long note read in part has all a card shows: it is Ready, and its details say there is
  // more.
  const CardPreview& long_note = row_of(notes, "long.md");
  EXPECT_EQ(long_note.state, CardState::Ready);
  EXPECT_EQ(long_note.notes[0].body, std::string(NOTE_TEXT_BYTES, 'w') + " …");
}

// --- Order --------------------------------------------------------------------------------------

class NoteOrders : public NotesFolder {
 protected:
  void SetUp() override {
    // Titles from front matter, headings and file names; two notes modified at once.
    write_file(root() / "b/zeta.md", "---\ntitle: banana\n---\n");
    // The UTF-8 bytes of "É" are above those of all ASCII letters, so comparing bytes would put
    // this title last; the title order has to place it before "Eve".
    write_file(root() / "a.md", "# Émile");
    write_file(root() / "c.md", "# apple");
    write_file(root() / "Cherry.md", "");
    write_file(root() / "d.md", "# Eve");
    // The times are set after all files are written, since writing would replace them. c.md and
    // Cherry.md share a time on purpose.
    set_modified(root() / "b/zeta.md", 1'000);
    set_modified(root() / "a.md", 4'000);
    set_modified(root() / "c.md", 3'000);
    set_modified(root() / "Cherry.md", 3'000);
    set_modified(root() / "d.md", 2'000);
  }
};

// Cherry.md and c.md tie at 3000 seconds, and 'C' is less than 'c' in bytes, so Cherry.md comes
// first.
TEST_F(NoteOrders, NewestFirstTiesByPath) {
  EXPECT_EQ(paths_of(note_rows(root(), NoteOrder::modified)),
            (std::vector<std::string>{"a.md", "Cherry.md", "c.md", "d.md", "b/zeta.md"}));
}

// Comparing the titles' bytes would give Cherry, Eve, apple, banana, Émile instead, so this order
// shows that the collator is at work.
TEST_F(NoteOrders, ByTitleAsALanguageOrdersWords) {
  // Case and accents come after the letters themselves: apple, banana, Cherry, Émile, Eve.
  EXPECT_EQ(paths_of(note_rows(root(), NoteOrder::title)),
            (std::vector<std::string>{"c.md", "b/zeta.md", "Cherry.md", "a.md", "d.md"}));
}

// The whole path is compared, folder included, so b/zeta.md falls between a.md and c.md.
TEST_F(NoteOrders, ByPathByteByByte) {
  EXPECT_EQ(paths_of(note_rows(root(), NoteOrder::path)),
            (std::vector<std::string>{"Cherry.md", "a.md", "b/zeta.md", "c.md", "d.md"}));
}

// Names are matched exactly: a capital letter or an empty name gives nothing.
TEST(NoteOrderNamed, KnowsTheThreeOrders) {
  EXPECT_EQ(note_order_named("modified"), NoteOrder::modified);
  EXPECT_EQ(note_order_named("title"), NoteOrder::title);
  EXPECT_EQ(note_order_named("path"), NoteOrder::path);
  EXPECT_EQ(note_order_named("Title"), std::nullopt);
  EXPECT_EQ(note_order_named(""), std::nullopt);
}

}  // namespace
}  // namespace app
