// A folder of notes as a stream of cards for the live window: the first screen's cards first,
// the rest after them, then, when watched, each change to the notes as it happens.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "note_rows.hpp"
#include "notes_folder.hpp"

namespace app {

struct StreamSettings {
  NoteOrder order = NoteOrder::modified;
  // Whether to go on watching the folder once it is read, rather than only answering requests.
  bool watch = false;
  ScanLimits limits;
  // How long the folder must stay unchanged before the changed notes are read again (an editor's
  // save is often several writes), and the longest a change waits while changes keep coming.
  std::chrono::milliseconds settle{100};
  std::chrono::milliseconds longest_wait{400};
  // Where requests come from, one a line; the stream ends when it reaches its end.
  int requests_fd = 0;
};

// Receives each line of the stream (without its line break), and each warning.
using LineSink = std::function<void(std::string_view)>;

// FIRST_CARDS
//
// How many cards the stream reads and writes before any other: more than the largest screen
// shows, few enough to take milliseconds.
inline constexpr std::size_t FIRST_CARDS = 256;

// stream_notes()
//
// Writes the cards of the notes of the folder `root` (see note_rows()) to `line` as lines of
// JSON, then answers requests until `settings.requests_fd` ends; returns then. Lines:
//   {"cards": [CARD, ...]}         cards to show, new or changed: each as card_json() writes it
//                                  without its notes, with "key", the hex digits of its sort key
//                                  (see NoteSortKeys; cards show in the order of their keys),
//                                  and "file", the hex digits of its path's bytes, when the path
//                                  is not valid UTF-8 ("path" then shows it with U+FFFD);
//   {"loaded": N}                  once, after the cards of the whole folder, N of them;
//   {"removed": [{"path", "file"?}, ...]}   notes that are gone;
//   {"details": {"path", "file"?, "notes": [...] or null}}   the answer to a request.
// In the modified and path orders, the first FIRST_CARDS cards in that order come first, so a
// window shows its first screen before the rest is read; in the title order, which needs every
// title, the cards come once all are read. With `settings.watch`, each note that is saved,
// added, removed or renamed, in any folder under `root` (folders added later too), is read again
// once the folder has been still for `settings.settle`, alone, and written as a change. While
// nothing changes, nothing runs. Requests, one a line: "details HEX", HEX the hex digits of a
// note's path, answered with its notes read again. Each warning (a file that cannot be read, a
// folder that cannot be watched) goes to `warn`, one line each. Throws NotesFolderError when
// `root` cannot be opened as a folder.
void stream_notes(const std::string& root, const StreamSettings& settings, const LineSink& line,
                  const LineSink& warn);

}  // namespace app
