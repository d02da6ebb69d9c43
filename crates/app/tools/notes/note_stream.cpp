/*
 * Writes a folder of notes as lines of JSON, then answers requests for a note's details and, when
 * watching, writes what changes. One thread runs it all from run(): it lists the folder, starts
 * the watches, writes the cards in order and ends with a "loaded" line, then waits in poll() for
 * requests and inotify events. Events only note what changed; once they settle, write_changes()
 * reads those notes and writes removals and cards. The set of paths already written decides which
 * requests are answered and which removals are told.
 */
#include "note_stream.hpp"

#include <malloc.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "card_rows.hpp"
#include "markdown_text.hpp"
#include "strict_json.hpp"

namespace app {
namespace {

using Clock = std::chrono::steady_clock;

// How many cards one line holds after the first screen's: long enough lines that writing them
// costs little, short enough that the window takes each without a pause.
constexpr std::size_t CARDS_PER_LINE = 2048;

// What a watch on a folder reports: every way a note in it can be saved, added, removed or
// renamed, and its own removal.
constexpr std::uint32_t WATCHED_EVENTS = IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_CREATE |
                                         IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR |
                                         IN_EXCL_UNLINK;

// The cast to unsigned keeps the shift within 0 to 15: byte 0xE9 gives "e9", while a signed char
// would give a negative index. Digits sort before lower-case letters in ASCII, so the hex of two
// keys compares as the keys do.
[[nodiscard]] std::string hex_of(std::string_view bytes) {
  constexpr std::string_view DIGITS = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * bytes.size());
  for (const char byte : bytes) {
    const auto value = static_cast<unsigned char>(byte);
    hex.push_back(DIGITS[value >> 4]);
    hex.push_back(DIGITS[value & 0x0F]);
  }
  return hex;
}

// The reverse of hex_of(): "e9" gives 14 * 16 + 9 = 233. Capital digits, other characters and an
// odd length give nothing; no digits at all give an empty string.
[[nodiscard]] std::optional<std::string> bytes_of_hex(std::string_view hex) {
  const auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') {
      return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
      return c - 'a' + 10;
    }
    return -1;
  };
  if (hex.size() % 2 != 0) {
    return std::nullopt;
  }
  std::string bytes;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = digit(hex[i]);
    const int low = digit(hex[i + 1]);
    if (high < 0 || low < 0) {
      return std::nullopt;
    }
    bytes.push_back(static_cast<char>(high * 16 + low));
  }
  return bytes;
}

// The members that name a note's path: "path", and "file" when the path is not valid UTF-8.
[[nodiscard]] std::string path_fields(const std::string& path) {
  std::string shown = valid_utf8(path);
  std::string fields = R"("path": )" + json_quoted(shown);
  if (shown != path) {
    fields += R"(, "file": ")" + hex_of(path) + "\"";
  }
  return fields;
}

// The slash is checked so that "a/bc.md" is not taken to be within "a/b". A folder is not within
// itself.
[[nodiscard]] bool is_within(const std::string& path, const std::string& folder) {
  return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
}

// An empty folder stands for the root, whose entries have no slash in front.
[[nodiscard]] std::string joined(const std::string& folder, std::string_view name) {
  return folder.empty() ? std::string{name} : folder + "/" + std::string{name};
}

// Keeps references to the root, the settings and both sinks, so these have to outlive it. Paths
// inside are relative to the root and hold the file system's own bytes; they are made valid UTF-8
// only when written.
class NoteStream {
 public:
  NoteStream(const std::string& root, const StreamSettings& settings, const LineSink& line,
             const LineSink& warn)
      : root_(root),
        settings_(settings),
        line_(line),
        warn_(warn),
        folder_(root),
        key_of_(settings.order) {}

  // A copy would close the same inotify descriptor a second time.
  NoteStream(const NoteStream&) = delete;
  NoteStream& operator=(const NoteStream&) = delete;
  ~NoteStream() {
    if (inotify_ >= 0) {
      close(inotify_);
    }
  }

  void run() {
    // Times are asked for only in the modified order, the one whose keys need them before the
    // notes are read.
    FolderScan scan = folder_.list("", settings_.limits, settings_.order == NoteOrder::modified);
    images_ = std::move(scan.images);
    for (const std::string& warning : scan.warnings) {
      warn_(warning);
    }
    if (scan.warnings_left_out > 0) {
      warn_("and " + std::to_string(scan.warnings_left_out) + " more problems of the same kinds");
    }
    // Watching starts before the notes are read, so a note saved during a long load leaves an
    // event that serve() picks up afterwards.
    if (settings_.watch) {
      start_watching(scan.folders);
    }
    write_whole_folder(std::move(scan.notes));
    // The readers' threads leave their freed buffers in arenas of their own, which a watch that
    // runs for days would hold for nothing.
    malloc_trim(0);
    serve();
  }

 private:
  // The cards of the notes `listed` (paths and, for the modified order, times), in order.
  void write_whole_folder(std::vector<NoteFile> listed) {
    // One NoteCards serves the whole load, so an image named in several lines is checked once.
    NoteCards cards{root_, images_};
    std::size_t written = 0;
    // Titles are known only after reading, so this order has to read all notes before its first
    // line. The other orders sort on the listing alone and can write the first screen early.
    if (settings_.order == NoteOrder::title) {
      std::vector<NoteFile> notes = folder_.read(paths_of(listed), settings_.limits.threads);
      std::vector<std::pair<std::string, std::size_t>> order;
      order.reserve(notes.size());
      for (std::size_t i = 0; i < notes.size(); ++i) {
        order.emplace_back(key_of_(notes[i]), i);
      }
      std::sort(order.begin(), order.end());
      // 5000 notes make lines of 2048, 2048 and 904 cards.
      for (std::size_t first = 0; first < order.size(); first += CARDS_PER_LINE) {
        const std::size_t end = std::min(order.size(), first + CARDS_PER_LINE);
        std::vector<NoteFile> part;
        part.reserve(end - first);
        for (std::size_t i = first; i < end; ++i) {
          // Each index occurs once in `order`, so no note is moved from twice.
          part.push_back(std::move(notes[order[i].second]));
        }
        written += write_cards(part, cards);
      }
    } else {
      std::vector<std::pair<std::string, std::size_t>> order;
      order.reserve(listed.size());
      for (std::size_t i = 0; i < listed.size(); ++i) {
        order.emplace_back(key_of_(listed[i]), i);
      }
      std::sort(order.begin(), order.end());
      std::size_t first = 0;
      // The first line holds at most FIRST_CARDS cards, so the window has something to show while
      // the rest is read.
      while (first < order.size()) {
        const std::size_t end =
            std::min(order.size(), first + (first == 0 ? FIRST_CARDS : CARDS_PER_LINE));
        std::vector<std::string> paths;
        paths.reserve(end - first);
        for (std::size_t i = first; i < end; ++i) {
          // The path may be moved out because the sort keys are already made.
          paths.push_back(std::move(listed[order[i].second].path));
        }
        std::vector<NoteFile> notes = folder_.read(std::move(paths), settings_.limits.threads);
        written += write_cards(notes, cards);
        first = end;
      }
    }
    // Written even when there are no notes, so the reader of the lines can tell an empty folder
    // from one still loading.
    line_(R"({"loaded": )" + std::to_string(written) + "}");
  }

  // Moves the paths out, so the listed notes must not be used by path afterwards.
  [[nodiscard]] static std::vector<std::string> paths_of(std::vector<NoteFile>& notes) {
    std::vector<std::string> paths;
    paths.reserve(notes.size());
    for (NoteFile& note : notes) {
      paths.push_back(std::move(note.path));
    }
    return paths;
  }

  // Writes the cards of `notes` on one line, and remembers their paths; returns how many.
  std::size_t write_cards(std::vector<NoteFile>& notes, NoteCards& cards) {
    // An empty batch writes no line, as when changes only remove notes.
    if (notes.empty()) {
      return 0;
    }
    std::string text = R"({"cards": [)";
    for (NoteFile& note : notes) {
      // The key has to be made before card() is called, which moves out the title it may be built
      // from.
      std::string extra = R"(, "key": ")" + hex_of(key_of_(note)) + "\"";
      const std::string shown = valid_utf8(note.path);
      if (shown != note.path) {
        extra += R"(, "file": ")" + hex_of(note.path) + "\"";
      }
      text.append(&note == notes.data() ? "" : ", ")
          .append(card_json(cards.card(note), RowNotes::without, extra));
      // The path's own bytes are kept, not the UTF-8 shown, so that later requests and removals
      // match what the file system has.
      known_.insert(note.path);
    }
    line_(text.append("]}"));
    return notes.size();
  }

  void start_watching(const std::vector<std::string>& folders) {
    // Non-blocking, because take_events() reads until nothing is left and would otherwise hang
    // there. When this fails the descriptor stays negative and serve() polls the requests alone.
    inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify_ < 0) {
      warn_(std::string{"cannot watch the folder: "} + std::strerror(errno) +
            "; changes show only on a refresh");
      return;
    }
    for (const std::string& folder : folders) {
      watch(folder);
    }
  }

  void watch(const std::string& folder) {
    const std::string path = folder.empty() ? root_ : root_ + "/" + folder;
    // inotify gives the same number when a folder is watched again, so a repeated call replaces
    // the entry in `watched_` rather than adding one.
    const int wd = inotify_add_watch(inotify_, path.c_str(), WATCHED_EVENTS);
    if (wd >= 0) {
      watched_[wd] = folder;
      return;
    }
    // The limit is warned of once, since it would likely fail for each folder that follows. ENOENT
    // gives no warning: the folder went away after it was listed.
    if (errno == ENOSPC && !warned_of_watch_limit_) {
      warned_of_watch_limit_ = true;
      warn_(folder +
            "/: cannot be watched: the system's limit of watched folders is reached "
            "(fs.inotify.max_user_watches); changes in it and in the folders after it "
            "show only on a refresh");
    } else if (errno != ENOENT && errno != ENOSPC) {
      warn_(folder + "/: cannot be watched: " + std::strerror(errno));
    }
  }

  // Answers requests and, when watching, writes each change, until the requests end.
  void serve() {
    std::string requests;
    for (;;) {
      pollfd fds[2] = {{settings_.requests_fd, POLLIN, 0}, {inotify_, POLLIN, 0}};
      // The second entry is passed only while watching. A signal makes poll() return -1 with
      // EINTR, and the loop simply goes on.
      const int ready = poll(fds, inotify_ >= 0 ? 2 : 1, timeout_ms());
      if (ready < 0 && errno != EINTR) {
        return;
      }
      // A hang-up has to lead to a read as well: the read returns 0 at the end of the requests,
      // which ends the loop.
      if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0 &&
          !take_requests(requests)) {
        return;
      }
      if (inotify_ >= 0 && ready > 0 && (fds[1].revents & POLLIN) != 0) {
        take_events();
      }
      if (first_change_ && settled()) {
        write_changes();
      }
    }
  }

  // How long poll() may wait: for ever while nothing changed, else until the changes settle.
  [[nodiscard]] int timeout_ms() const {
    if (!first_change_) {
      return -1;
    }
    // Each new change puts the writing off by `settle`, but no later than `longest_wait` after the
    // first. With 100 ms and 1000 ms, a first change at 0 and a last one at 950 make it due at
    // 1000, not 1050.
    const Clock::time_point due =
        std::min(*last_change_ + settings_.settle, *first_change_ + settings_.longest_wait);
    // Rounded up, so that 0.4 ms left waits 1 ms; rounded down it would be 0, and the loop would
    // spin until the time came.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now());
    // A negative wait means for ever to poll(), so a time already past becomes 0.
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
  }

  // Both times have to be set; the caller checks the first, and the two are set and cleared
  // together.
  [[nodiscard]] bool settled() const {
    const Clock::time_point now = Clock::now();
    return now >= *last_change_ + settings_.settle ||
           now >= *first_change_ + settings_.longest_wait;
  }

  // Reads what the requests sent; returns false once they end.
  bool take_requests(std::string& pending) {
    char buffer[4096];
    const ssize_t count = ::read(settings_.requests_fd, buffer, sizeof buffer);
    // An interrupted or empty read is no end of the requests; other errors are treated as one.
    if (count < 0) {
      return errno == EINTR || errno == EAGAIN;
    }
    if (count == 0) {
      return false;
    }
    // A read may end in the middle of a line, so the rest stays in `pending` for the next call.
    pending.append(buffer, static_cast<std::size_t>(count));
    for (std::size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
      // The view points into `pending`, so the request has to be answered before the line is
      // erased.
      answer(std::string_view{pending}.substr(0, end));
      pending.erase(0, end + 1);
    }
    // A request is a path's hex digits; a line longer than any path is not one.
    constexpr std::size_t LONGEST_REQUEST = 2 * 4096 + 16;
    if (pending.size() > LONGEST_REQUEST) {
      pending.clear();
    }
    return true;
  }

  void answer(std::string_view request) {
    constexpr std::string_view DETAILS = "details ";
    if (!request.starts_with(DETAILS)) {
      warn_("unknown request; ask for \"details HEX\"");
      return;
    }
    const std::optional<std::string> path = bytes_of_hex(request.substr(DETAILS.size()));
    if (!path) {
      warn_("a details request names no path in hex digits");
      return;
    }
    std::string text = R"({"details": {)" + path_fields(*path) + R"(, "notes": )";
    std::optional<NoteFile> note;
    // Only a path already written as a card is read, so a request cannot name other files.
    if (known_.contains(*path)) {
      note = folder_.read_one(*path);
    }
    if (note) {
      // A new NoteCards checks the image again instead of reusing a verdict from the load.
      NoteCards cards{root_, images_};
      // An unknown path, or a note that can no longer be read, gets null; the path is repeated in
      // the answer so that it can be matched to its request.
      text += notes_json(cards.card(*note));
    } else {
      text += "null";
    }
    line_(text + "}}");
  }

  void take_events() {
    // Aligned because the bytes are read in place as inotify_event structures.
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
      const ssize_t count = ::read(inotify_, buffer, sizeof buffer);
      // Ends here once the queue is empty, when the non-blocking read fails with EAGAIN.
      if (count <= 0) {
        return;
      }
      for (std::size_t at = 0; at < static_cast<std::size_t>(count);) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        take_event(*event);
        // Events differ in size: `len` counts the name with its padding of zero bytes and is 0
        // when there is no name.
        at += sizeof(inotify_event) + event->len;
      }
    }
  }

  void take_event(const inotify_event& event) {
    const Clock::time_point now = Clock::now();
    // Has to come before the lookup below: an overflow event belongs to no watch and would be
    // dropped there.
    if ((event.mask & IN_Q_OVERFLOW) != 0) {
      // Changes were lost: every note is read again, as on a refresh.
      everything_ = true;
      // The first time is kept and the last replaced, the two ends that timeout_ms() measures
      // from.
      first_change_ = first_change_.value_or(now);
      last_change_ = now;
      return;
    }
    if ((event.mask & IN_IGNORED) != 0) {
      watched_.erase(event.wd);
      return;
    }
    const auto folder = watched_.find(event.wd);
    // An event without a name is about the watched folder itself, and one with an unknown number
    // comes from a watch already given up.
    if (folder == watched_.end() || event.len == 0) {
      return;
    }
    const std::string_view name{event.name};
    if (name.starts_with('.')) {
      return;
    }
    const std::string path = joined(folder->second, name);
    // A rename comes as two events, one for the old name and one for the new, so the old path
    // counts as left and the new one as arrived.
    const bool arrived = (event.mask & (IN_CREATE | IN_MOVED_TO)) != 0;
    const bool left = (event.mask & (IN_DELETE | IN_MOVED_FROM)) != 0;
    if ((event.mask & IN_ISDIR) != 0) {
      if (left) {
        folders_gone_.push_back(path);
      }
      if (arrived) {
        folders_new_.push_back(path);
      }
    } else if (is_note_file_name(name)) {
      // Saved, made and deleted notes are noted alike; write_changes() finds out by reading
      // whether the note is still there.
      changed_.insert(path);
    } else if (is_image_file_name(name)) {
      std::vector<std::string>& places = images_[std::string{name}];
      // Erased before it is added, so an image saved many times has one place in the index.
      std::erase(places, path);
      if (!left) {
        places.push_back(path);
      }
    } else {
      // Leaves before the times are set, so other files neither cause a write nor put one off.
      return;
    }
    first_change_ = first_change_.value_or(now);
    last_change_ = now;
  }

  void write_changes() {
    // Cleared first, so that poll() waits without a limit again until the next change.
    first_change_.reset();
    last_change_.reset();
    if (everything_) {
      everything_ = false;
      // Notes that disappeared while events were lost are found among the known paths, and new
      // ones by listing the root, which the empty path added next stands for.
      changed_.insert(known_.begin(), known_.end());
      folders_new_.emplace_back();
    }
    // Gone folders come before new ones: if a folder was deleted and made again under the same
    // name, the other order would drop the watch just added.
    for (const std::string& gone : folders_gone_) {
      forget_folder(gone);
    }
    for (const std::string& added : folders_new_) {
      take_folder(added);
    }
    folders_gone_.clear();
    folders_new_.clear();
    // Copied after the folders are handled, since they add to `changed_`. The set holds a path
    // once however many events named it.
    std::vector<std::string> paths(changed_.begin(), changed_.end());
    changed_.clear();
    std::vector<NoteFile> notes = folder_.read(paths, settings_.limits.threads);
    std::set<std::string> present;
    for (const NoteFile& note : notes) {
      present.insert(note.path);
    }
    std::string removed;
    for (const std::string& path : paths) {
      // A path that was never written is not told as removed, so a note made and deleted within
      // one wait leaves no trace.
      if (!present.contains(path) && known_.erase(path) > 0) {
        removed.append(removed.empty() ? "{" : ", {").append(path_fields(path)).append("}");
      }
    }
    if (!removed.empty()) {
      line_(R"({"removed": [)" + removed + "]}");
    }
    NoteCards cards{root_, images_};
    write_cards(notes, cards);
  }

  // A folder that is gone, or was moved away: its notes are looked at again, and it is no longer
  // watched where it was.
  void forget_folder(const std::string& gone) {
    for (auto known = known_.lower_bound(gone); known != known_.end(); ++known) {
      if (!is_within(*known, gone)) {
        break;
      }
      changed_.insert(*known);
    }
    for (auto watched = watched_.begin(); watched != watched_.end();) {
      if (watched->second == gone || is_within(watched->second, gone)) {
        // A watch follows the folder when it is moved, so without this it would go on reporting
        // under the old path. The IN_IGNORED event that follows finds its entry already erased.
        inotify_rm_watch(inotify_, watched->first);
        watched = watched_.erase(watched);
      } else {
        ++watched;
      }
    }
  }

  // A folder that was made, or moved here (the root for ""): its notes are read and its folders
  // watched.
  void take_folder(const std::string& added) {
    // No times are asked for, because write_changes() reads the notes again and takes their keys
    // from that.
    FolderScan scan = folder_.list(added, settings_.limits, false);
    for (const std::string& warning : scan.warnings) {
      warn_(warning);
    }
    for (const std::string& folder : scan.folders) {
      watch(folder);
    }
    for (auto& [name, places] : scan.images) {
      std::vector<std::string>& known = images_[name];
      for (std::string& place : places) {
        // A listing of the root after lost events meets images already in the index, which must
        // not be added twice.
        if (std::find(known.begin(), known.end(), place) == known.end()) {
          known.push_back(std::move(place));
        }
      }
    }
    for (NoteFile& note : scan.notes) {
      changed_.insert(std::move(note.path));
    }
  }

  const std::string& root_;
  const StreamSettings& settings_;
  const LineSink& line_;
  const LineSink& warn_;
  NotesFolder folder_;
  // Keys are made in the one order of the settings, so those sent with later changes compare with
  // those sent during the load.
  NoteSortKeys key_of_;
  ImagesByName images_;
  std::set<std::string> known_;  // The paths of the notes written, as the file system has them.
  // Negative while nothing is watched; serve() and the destructor test for it.
  int inotify_ = -1;
  std::unordered_map<int, std::string> watched_;  // Each watch's folder.
  bool warned_of_watch_limit_ = false;
  // What changed since the last changes were written.
  std::set<std::string> changed_;
  std::vector<std::string> folders_gone_;
  std::vector<std::string> folders_new_;
  bool everything_ = false;
  // Set together by an event and cleared together by write_changes(); empty means that nothing
  // waits to be written.
  std::optional<Clock::time_point> first_change_;
  std::optional<Clock::time_point> last_change_;
};

}  // namespace

// Does not return until the requests end or poll() fails, so the references the temporary holds
// stay valid throughout.
void stream_notes(const std::string& root, const StreamSettings& settings, const LineSink& line,
                  const LineSink& warn) {
  NoteStream{root, settings, line, warn}.run();
}

}  // namespace app
