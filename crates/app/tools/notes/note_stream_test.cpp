/*
 * Runs stream_notes() on real folders and checks the JSON lines it writes. RunningStream puts the
 * stream on a second thread and joins it to the test by a pipe, which carries requests in, and a
 * locked queue, which carries parsed lines out. The test thread takes lines from the queue with a
 * time limit, so waiting for a line that never comes ends. Each test first takes the cards of the
 * whole folder, and only then changes files or sends requests: all lines share one queue, so a
 * card left unread would be mistaken for the answer.
 */
#include "note_stream.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "scratch_folder.hpp"

namespace app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

// How soon a change must show: the window's promise to its user.
constexpr auto CHANGE_SHOWN_WITHIN = 1000ms;

void write_file(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream{path, std::ios::binary} << content;
}

// Fixes the time to a whole second, so the order by time does not depend on how fast the files
// were written. A failed ASSERT_EQ leaves only this function; the calling test goes on.
void set_modified(const fs::path& path, time_t seconds) {
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

[[nodiscard]] std::string hex_of(const std::string& bytes) {
  std::string hex;
  // The bytes must be unsigned: as a signed char, 0xff would shift to a negative index. Here it
  // gives 15 and 15, so "ff", and "T" (0x54) gives "54".
  for (const unsigned char byte : bytes) {
    constexpr char DIGITS[] = "0123456789abcdef";
    hex += DIGITS[byte >> 4];
    hex += DIGITS[byte & 0x0F];
  }
  return hex;
}

// stream_notes() on a folder, on a thread of its own, with its lines read back as JSON.
class RunningStream {
 public:
  RunningStream(const fs::path& root, StreamSettings settings) : settings_(settings) {
    int ends[2];
    if (pipe(ends) != 0) {
      throw std::runtime_error("no pipe");
    }
    // The pipe's read end replaces the caller's requests_fd and is closed by the thread once
    // stream_notes() has returned; the write end stays with this object. Both are set before the
    // thread starts, as it reads settings_ without the lock.
    settings_.requests_fd = ends[0];
    requests_ = ends[1];
    thread_ = std::thread([this, root] {
      const LineSink line = [this](std::string_view text) {
        const std::lock_guard lock{mutex_};
        lines_.push_back(json::parse(text));
        arrived_.notify_all();
      };
      // A warning wakes nobody, since next() waits for lines alone. A test that counts warnings
      // needs a wait before it that gives them time to arrive.
      const LineSink warn = [this](std::string_view text) {
        const std::lock_guard lock{mutex_};
        warnings_.emplace_back(text);
      };
      stream_notes(root.string(), settings_, line, warn);
      close(settings_.requests_fd);
    });
  }
  // The thread holds this object's address, so the object must stay where it was made. Deleting
  // the copies also leaves it without moves.
  RunningStream(const RunningStream&) = delete;
  RunningStream& operator=(const RunningStream&) = delete;
  // Closing the write end is what ends the requests and lets stream_notes() return, so it must
  // come before the join, which would otherwise wait for ever.
  ~RunningStream() {
    close(requests_);
    thread_.join();
  }

  // The next line, waiting at most `limit` for it; null when none came.
  json next(std::chrono::milliseconds limit = 5000ms) {
    std::unique_lock lock{mutex_};
    // The condition is tested before the first wait, so a line already queued is returned at once,
    // and a wake-up without a line goes back to waiting for the rest of the limit.
    if (!arrived_.wait_for(lock, limit, [this] { return !lines_.empty(); })) {
      return nullptr;
    }
    json line = std::move(lines_.front());
    lines_.pop_front();
    return line;
  }

  // The cards of every line up to {"loaded"}, in the order written.
  std::vector<json> whole_folder() {
    std::vector<json> cards;
    // Takes the loaded line off the queue too, without keeping its count. A null from next() also
    // ends the loop, so a stalled stream gives a short list for the caller's size check to catch.
    // On a line without "cards", the lookup yields null, which loops zero times.
    for (json line = next(); !line.is_null() && !line.contains("loaded"); line = next()) {
      for (json& card : line["cards"]) {
        cards.push_back(std::move(card));
      }
    }
    return cards;
  }

  void ask(const std::string& request) {
    const std::string text = request + "\n";
    ASSERT_EQ(write(requests_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }

  std::vector<std::string> warnings() {
    const std::lock_guard lock{mutex_};
    return warnings_;
  }

 private:
  StreamSettings settings_;
  int requests_ = -1;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<json> lines_;
  std::vector<std::string> warnings_;
  std::thread thread_;
};

std::vector<std::string> paths_of(const std::vector<json>& cards) {
  std::vector<std::string> paths;
  paths.reserve(cards.size());
  for (const json& card : cards) {
    paths.push_back(card["path"]);
  }
  return paths;
}

StreamSettings settings(NoteOrder order, bool watch) {
  StreamSettings settings;
  settings.order = order;
  settings.watch = watch;
  return settings;
}

class NoteStreamFolder : public test_support::ScratchFolder {};

TEST_F(NoteStreamFolder, WritesTheFirstScreenFirstInEachOrderWithKeysThatOrderTheCards) {
  const std::size_t notes = FIRST_CARDS + 10;
  for (std::size_t i = 0; i < notes; ++i) {
    const std::string name = "n" + std::to_string(1000 + i);
    write_file(root() / (i % 2 == 0 ? "a" : "b") / (name + ".md"), "# T" + name + "\n\ntext\n");
    // One second apart, so no two notes tie in the modified order.
    set_modified(root() / (i % 2 == 0 ? "a" : "b") / (name + ".md"),
                 static_cast<time_t>(1'000'000 + i));
  }
  struct Case {
    NoteOrder order;
    std::size_t first_line_cards;  // The first screen's in the orders that list it first.
    std::string first_path;
  };
  // The notes run from n1000 to n1265, even ones in "a" and odd ones in "b". The last has the
  // newest time, so the modified order starts with b/n1265.md; by path "a" comes before "b", and
  // by title Tn1000 is the smallest, so both of those start with a/n1000.md. The title order needs
  // all 266 in its first line.
  const Case cases[] = {
      {NoteOrder::modified, FIRST_CARDS, "b/n1265.md"},
      {NoteOrder::path, FIRST_CARDS, "a/n1000.md"},
      {NoteOrder::title, notes, "a/n1000.md"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.order));
    RunningStream stream{root(), settings(c.order, false)};
    const json first = stream.next();
    ASSERT_TRUE(first.contains("cards"));
    EXPECT_EQ(first["cards"].size(), c.first_line_cards);
    std::vector<json> cards = first["cards"];
    for (json& card : stream.whole_folder()) {
      cards.push_back(std::move(card));
    }
    ASSERT_EQ(cards.size(), notes);
    EXPECT_EQ(cards.front()["path"], c.first_path);
    for (std::size_t i = 1; i < cards.size(); ++i) {
      // Strictly less, as equal keys would leave the order of two cards open. The loop also
      // crosses the seam between the first line and the later ones.
      EXPECT_LT(cards[i - 1]["key"].get<std::string>(), cards[i]["key"].get<std::string>()) << i;
      EXPECT_FALSE(cards[i].contains("notes")) << "the window asks for a card's notes";
    }
  }
}

TEST_F(NoteStreamFolder, AnswersDetailsRequestsWithTheNoteReadAgainAndEndsWithTheRequests) {
  write_file(root() / "Trip.md", "# Trip\n\nFirst day.\n");
  write_file(root() / std::string{"bad\xff.md"}, "text\n");
  RunningStream stream{root(), settings(NoteOrder::modified, false)};
  const std::vector<json> cards = stream.whole_folder();
  ASSERT_EQ(cards.size(), 2U);
  // This stream does not watch, so the rewrite itself writes no line and the next one is the
  // answer to the request. The new text shows that the note was read again.
  write_file(root() / "Trip.md", "# Trip\n\nSecond day.\n");
  stream.ask("details " + hex_of("Trip.md"));
  const json details = stream.next();
  EXPECT_EQ(details["details"]["path"], "Trip.md");
  EXPECT_EQ(details["details"]["notes"][0]["body"], "Second day.");
  EXPECT_EQ(details["details"]["notes"][0]["aux_text"], "Trip.md");

  // A path that is not UTF-8 is shown with U+FFFD, and named by its bytes.
  const auto odd = std::find_if(cards.begin(), cards.end(),
                                [](const json& card) { return card.contains("file"); });
  ASSERT_NE(odd, cards.end());
  EXPECT_EQ((*odd)["path"], "bad\xef\xbf\xbd.md");
  EXPECT_EQ((*odd)["file"], hex_of("bad\xff.md"));
  stream.ask("details " + (*odd)["file"].get<std::string>());
  EXPECT_EQ(stream.next()["details"]["notes"][0]["body"], "text");

  // A path it never showed, or not in hex, gets nothing read.
  stream.ask("details " + hex_of("../outside.md"));
  EXPECT_TRUE(stream.next()["details"]["notes"].is_null());
  stream.ask("details zz");
  stream.ask("remove everything");
  // Neither of the last two requests may write a line. The wait also gives the stream time to
  // handle both before the warnings are counted.
  EXPECT_TRUE(stream.next(300ms).is_null());
  EXPECT_EQ(stream.warnings().size(), 2U);
}

// Each kind of change, made after the folder was read, and what the stream must write for it.
struct Change {
  const char* name;
  std::function<void(const fs::path&)> make;
  std::vector<std::string> removed;
  std::vector<std::string> shown;  // The paths of the cards written, in order.
};

TEST_F(NoteStreamFolder, ShowsEachSavedAddedRemovedOrRenamedNoteWithinASecondReadingItAlone) {
  write_file(root() / "Kept.md", "# Kept\n\nStays.\n");
  write_file(root() / "Plans" / "Trip.md", "# Trip\n\nFirst day.\n");
  write_file(root() / ".obsidian" / "workspace.md", "hidden\n");
  RunningStream stream{root(), settings(NoteOrder::modified, true)};
  // Two, not three: the note in the hidden folder .obsidian gets no card.
  ASSERT_EQ(stream.whole_folder().size(), 2U);
  // The cases share one folder and build on each other: New.md is added, then renamed to Moved.md,
  // then rewritten, then removed. Moving or dropping one case breaks those after it.
  const Change changes[] = {
      {"saved",
       [](const fs::path& r) { write_file(r / "Plans" / "Trip.md", "# Trip\n\nSaved.\n"); },
       {},
       {"Plans/Trip.md"}},
      {"added",
       [](const fs::path& r) { write_file(r / "Plans" / "New.md", "# New\n\nAdded.\n"); },
       {},
       {"Plans/New.md"}},
      {"renamed",
       [](const fs::path& r) { fs::rename(r / "Plans" / "New.md", r / "Moved.md"); },
       {"Plans/New.md"},
       {"Moved.md"}},
      {"saved by an editor's rename",
       [](const fs::path& r) {
         // The temporary name starts with a dot, so writing it must show nothing. The rename then
         // replaces a note that already has a card, so a new card is expected but no removal.
         write_file(r / ".Moved.md.swp", "# Moved\n\nRewritten.\n");
         fs::rename(r / ".Moved.md.swp", r / "Moved.md");
       },
       {},
       {"Moved.md"}},
      {"removed", [](const fs::path& r) { fs::remove(r / "Moved.md"); }, {"Moved.md"}, {}},
      {"folder added",
       [](const fs::path& r) {
         write_file(r / "Later" / "Deep" / "One.md", "one\n");
         write_file(r / "Later" / "Deep" / "Two.md", "two\n");
       },
       {},
       {"Later/Deep/One.md", "Later/Deep/Two.md"}},
      {"folder renamed",
       [](const fs::path& r) { fs::rename(r / "Later", r / "Earlier"); },
       {"Later/Deep/One.md", "Later/Deep/Two.md"},
       {"Earlier/Deep/One.md", "Earlier/Deep/Two.md"}},
      {"note in a renamed folder saved",
       [](const fs::path& r) { write_file(r / "Earlier" / "Deep" / "One.md", "one again\n"); },
       {},
       {"Earlier/Deep/One.md"}},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    change.make(root());
    const auto made = std::chrono::steady_clock::now();
    std::vector<std::string> removed;
    std::vector<std::string> shown;
    // A change may arrive as several lines, such as the removal and the new card of a rename, so
    // paths are gathered until both counts are reached. Surplus paths fail the comparisons below
    // or break the silence expected after them.
    while (removed.size() < change.removed.size() || shown.size() < change.shown.size()) {
      const json line = stream.next(CHANGE_SHOWN_WITHIN);
      ASSERT_FALSE(line.is_null()) << "nothing within a second";
      for (const json& gone : line.value("removed", json::array())) {
        removed.push_back(gone["path"]);
      }
      for (const json& card : line.value("cards", json::array())) {
        shown.push_back(card["path"]);
      }
    }
    // Each next() may use up the whole limit by itself, so the total over all lines is checked
    // separately.
    EXPECT_LE(std::chrono::steady_clock::now() - made, CHANGE_SHOWN_WITHIN);
    EXPECT_EQ(removed, change.removed);
    EXPECT_EQ(shown, change.shown);
    // Nothing else: the other notes are not read again.
    EXPECT_TRUE(stream.next(250ms).is_null());
  }
  // Changes in hidden folders, and files that are not notes, are not cards.
  write_file(root() / ".obsidian" / "workspace.md", "changed\n");
  write_file(root() / "todo.txt", "not a note\n");
  EXPECT_TRUE(stream.next(500ms).is_null());
  EXPECT_TRUE(stream.warnings().empty());
}

TEST_F(NoteStreamFolder, ASavedNoteMovesToTheTopOfTheNewestFirstOrderByItsKey) {
  write_file(root() / "old.md", "old\n");
  write_file(root() / "new.md", "new\n");
  set_modified(root() / "old.md", 1'000'000);
  set_modified(root() / "new.md", 2'000'000);
  RunningStream stream{root(), settings(NoteOrder::modified, true)};
  const std::vector<json> cards = stream.whole_folder();
  ASSERT_EQ(paths_of(cards), (std::vector<std::string>{"new.md", "old.md"}));
  // Saving gives old.md the present time, far later than the 2,000,000 seconds after 1970 set for
  // new.md, so its key must now sort before the key that was first.
  write_file(root() / "old.md", "old, saved now\n");
  const json saved = stream.next(CHANGE_SHOWN_WITHIN);
  ASSERT_TRUE(saved.contains("cards"));
  EXPECT_LT(saved["cards"][0]["key"].get<std::string>(), cards[0]["key"].get<std::string>());
}

}  // namespace
}  // namespace app
