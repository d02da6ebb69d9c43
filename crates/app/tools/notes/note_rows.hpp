// A folder of Markdown notes as the rows the dashboard layout shows, one card per note.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "card_rows.hpp"
#include "notes_folder.hpp"

namespace app {

// The orders cards of notes can be shown in.
enum class NoteOrder {
  modified,  // The newest first.
  title,     // Alphabetical, as the root locale's collation orders titles.
  path,      // By path, byte by byte.
};

// note_order_named()
//
// Returns the order named `name` ("modified", "title" or "path"), or nothing.
[[nodiscard]] std::optional<NoteOrder> note_order_named(std::string_view name);

// The cards of a folder and the lines to warn with.
struct NoteRows {
  std::vector<CardPreview> rows;
  std::vector<std::string> warnings;  // See FolderScan::warnings; the count left out last.
};

// Sort keys of notes in one order: a note comes before another exactly when its key is less,
// byte by byte, ties between equal titles or times going by path.
class NoteSortKeys {
 public:
  explicit NoteSortKeys(NoteOrder order);
  NoteSortKeys(const NoteSortKeys&) = delete;
  NoteSortKeys& operator=(const NoteSortKeys&) = delete;
  ~NoteSortKeys();

  // Returns the key of `note` in this order, from its path and its modified time, or its title
  // for NoteOrder::title: the title's key in the root locale's collation (its bytes where ICU
  // fails), then its path.
  [[nodiscard]] std::string operator()(const NoteFile& note) const;

 private:
  NoteOrder order_;
  struct Collation;
  std::unique_ptr<Collation> collation_;
};

// The cards of the notes of one folder, each image checked once however many notes name it.
class NoteCards {
 public:
  // `root` is the folder, `images` the images a scan of it found; both must outlive this.
  NoteCards(const std::string& root, const ImagesByName& images);
  NoteCards(const NoteCards&) = delete;
  NoteCards& operator=(const NoteCards&) = delete;
  ~NoteCards();

  // card()
  //
  // Returns the card of `note` (its content moved out), as note_rows() describes it.
  [[nodiscard]] CardPreview card(NoteFile& note);

 private:
  class FolderImages;
  std::unique_ptr<FolderImages> images_;
};

// note_rows()
//
// Returns a card for each note of the folder `root` (see scan_notes_folder()), in `order`, ties
// broken by path. Each card's title, text and image come from note_content(); its preview and
// state from the view model: a note that names no image is Ready, for most notes name none; one
// whose image is an address, is missing or cannot be shown (see CardImages) is MissingImage; one
// with problems has partial data. Its one note's aux_text is the note's path, followed by a line
// for each problem; its body is the note's text, " …" after it when there is more. `path` holds
// the note's path relative to `root`, made valid UTF-8. Throws NotesFolderError when `root`
// cannot be opened as a folder.
[[nodiscard]] NoteRows note_rows(const std::string& root, NoteOrder order,
                                 const ScanLimits& limits = {});

}  // namespace app
