/*
 * Turns scanned notes into cards and puts them in order. note_rows() scans the folder, sorts the
 * notes by a byte string made for each, then has one NoteCards build the cards, so that notes
 * naming the same image share its check. Building a card moves the title and text out of the note,
 * so sort keys have to be made first. The images a NoteCards looks up stay in the scan's index,
 * which has to outlive it.
 */
#include "note_rows.hpp"

#include <fcntl.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <numeric>
#include <utility>

#include "card_images.hpp"
#include "note_images.hpp"

namespace app {
namespace {

// Appends `value` to `key` as `bytes` bytes, the most significant first, so that keys compare
// as the numbers do.
void append_big_endian(std::string& key, std::uint64_t value, int bytes) {
  // With `bytes` 4 the shifts are 24, 16, 8 and 0, so 0x01020304 is appended as 01 02 03 04.
  // std::string compares its chars as unsigned, so bytes above 0x7F sort last, as the numbers
  // need.
  for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) {
    key.push_back(static_cast<char>((value >> shift) & 0xFF));
  }
}

}  // namespace

// `status` has to stay declared before `collator`, whose initializer writes to it. A failure is
// kept there, and the sort key then falls back to the title's bytes.
struct NoteSortKeys::Collation {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Collator> collator{
      icu::Collator::createInstance(icu::Locale::getRoot(), status)};
};

// The collator is made for the title order alone; in the other orders the pointer is null and must
// not be followed.
NoteSortKeys::NoteSortKeys(NoteOrder order)
    : order_(order),
      collation_(order == NoteOrder::title ? std::make_unique<Collation>() : nullptr) {}

// Defined here, where Collation is complete, because unique_ptr needs the whole type to delete it.
NoteSortKeys::~NoteSortKeys() = default;

std::string NoteSortKeys::operator()(const NoteFile& note) const {
  std::string key;
  if (order_ == NoteOrder::modified) {
    // The newest first: the time's bits inverted, its sign bit flipped so that times before 1970
    // stay in order.
    constexpr std::uint64_t SIGN = std::uint64_t{1} << 63;
    // Second 1 gives 0x7FFFFFFFFFFFFFFE and second 2 gives 0x7FFFFFFFFFFFFFFD, so the later time
    // has the smaller key. Second -1 gives 0x8000000000000000 and comes after both.
    append_big_endian(key, ~(static_cast<std::uint64_t>(note.modified.tv_sec) ^ SIGN), 8);
    // Nanoseconds stay below 2^32, so four bytes hold them. The time takes 12 bytes in every key,
    // which keeps the path at the same offset.
    append_big_endian(key, ~static_cast<std::uint32_t>(note.modified.tv_nsec), 4);
  } else if (order_ == NoteOrder::title && U_FAILURE(collation_->status)) {
    key = note.content.title;
    // The zero byte makes a title sort before a longer one that begins with it, whatever path
    // follows.
    key.push_back('\0');
  } else if (order_ == NoteOrder::title) {
    // ICU's sort key ends in its one zero byte, so the path after it breaks ties only.
    const icu::UnicodeString title = icu::UnicodeString::fromUTF8(note.content.title);
    key.resize(64);
    for (;;) {
      // getSortKey() returns the size the whole key needs even when the buffer is too small. A key
      // of 90 bytes does not fit the first 64, so the buffer grows to 90 and the second call fills
      // it; a key of 30 fits at once and the buffer shrinks to 30.
      const int32_t size = collation_->collator->getSortKey(
          title, reinterpret_cast<uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
      const bool fits = static_cast<std::size_t>(size) <= key.size();
      key.resize(static_cast<std::size_t>(size));
      if (fits) {
        break;
      }
    }
  }
  return key.append(note.path);
}

namespace {

// The indices of `notes` in `order`.
[[nodiscard]] std::vector<std::size_t> ordered(const std::vector<NoteFile>& notes,
                                               NoteOrder order) {
  // Keys are made once per note rather than in each comparison, as a collation key is costly.
  // Sorting indices leaves the notes where they are.
  const NoteSortKeys key_of{order};
  std::vector<std::string> keys;
  keys.reserve(notes.size());
  for (const NoteFile& note : notes) {
    keys.push_back(key_of(note));
  }
  std::vector<std::size_t> indices(notes.size());
  std::iota(indices.begin(), indices.end(), 0);
  std::sort(indices.begin(), indices.end(),
            [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
  return indices;
}

}  // namespace

// Checks the images the notes of one folder name, each file once.
class NoteCards::FolderImages {
 public:
  FolderImages(const std::string& root, const ImagesByName& images)
      : root_(root), images_(images) {}

  // The image of `note` to show, or the problem in words of the details.
  [[nodiscard]] ImageVerdict check(const NoteFile& note) {
    // The caller has to make sure that the note names an image.
    const NamedImage& named = *note.content.image;
    const ImageLocation location = locate_image(
        named, note.path, images_, [this](const std::string& path) { return exists(path); });
    const std::string shown = "The image \"" + valid_utf8(named.reference.target) + "\" ";
    if (!location.path) {
      return {std::nullopt, shown + location.problem + "."};
    }
    ImageVerdict verdict = checked_.check(on_disk(*location.path), *location.path);
    if (!verdict.problem.empty()) {
      verdict.problem = shown + verdict.problem + "; the card shows none.";
    }
    return verdict;
  }

 private:
  [[nodiscard]] std::string on_disk(const std::string& path) const {
    return path.starts_with('/') ? path : root_ + "/" + path;
  }
  // access() follows symbolic links, so a link to nothing counts as not there.
  [[nodiscard]] bool exists(const std::string& path) const {
    return access(on_disk(path).c_str(), F_OK) == 0;
  }

  const std::string& root_;
  const ImagesByName& images_;
  // The window decodes only the pictures of the cards in view, so a vault of photos is bounded
  // image by image, not by all its images together.
  CardImages checked_{TotalPixels::per_image_only};
};

NoteCards::NoteCards(const std::string& root, const ImagesByName& images)
    : images_(std::make_unique<FolderImages>(root, images)) {}

// Defined here because FolderImages is incomplete in the header.
NoteCards::~NoteCards() = default;

// Leaves `note.path` intact, which callers may still use afterwards; the title and the text are
// gone.
CardPreview NoteCards::card(NoteFile& note) {
  FolderImages& images = *images_;
  NoteContent& content = note.content;
  std::string details = valid_utf8(note.path);
  for (const std::string& problem : content.problems) {
    details += "\nThe note " + problem + ".";
  }
  std::optional<std::string> image;
  bool image_unusable = false;
  if (content.image) {
    ImageVerdict verdict = images.check(note);
    image = std::move(verdict.image);
    image_unusable = !image.has_value();
    if (image_unusable) {
      details += "\n" + verdict.problem;
    }
  }
  std::vector<NoteEntry> notes{
      {.aux_text = std::move(details),
       .body = content.text_cut ? std::move(content.text) + " …" : std::move(content.text)}};
  NotePreview preview = note_preview(notes);
  const bool partial = !content.problems.empty();
  // The second argument is true for a note that names no image as well as for one whose image can
  // be shown, so plain notes are not marked as missing one.
  const CardState state = card_state(preview, !image_unusable, partial);
  return CardPreview{
      .title = std::move(content.title),
      .image = std::move(image),
      .selection = DEFAULT_SELECTION_STATE,
      .preview = std::move(preview.preview),
      .state = state,
      .state_without_image = card_state(preview, !content.image, partial),
      .notes = std::move(notes),
      .path = valid_utf8(note.path),
  };
}

std::optional<NoteOrder> note_order_named(std::string_view name) {
  if (name == "modified") {
    return NoteOrder::modified;
  }
  if (name == "title") {
    return NoteOrder::title;
  }
  if (name == "path") {
    return NoteOrder::path;
  }
  return std::nullopt;
}

NoteRows note_rows(const std::string& root, NoteOrder order, const ScanLimits& limits) {
  FolderScan scan = scan_notes_folder(root, limits);
  NoteCards cards{root, scan.images};
  NoteRows result;
  result.rows.reserve(scan.notes.size());
  // ordered() finishes before the first card is built, so it still sees the titles that card()
  // moves out.
  for (const std::size_t index : ordered(scan.notes, order)) {
    result.rows.push_back(cards.card(scan.notes[index]));
  }
  result.warnings = std::move(scan.warnings);
  if (scan.warnings_left_out > 0) {
    result.warnings.push_back("and " + std::to_string(scan.warnings_left_out) +
                              " more problems of the same kinds");
  }
  return result;
}

}  // namespace app
