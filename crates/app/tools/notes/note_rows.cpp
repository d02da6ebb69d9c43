#include "note_rows.hpp"

#include <fcntl.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <utility>

#include "card_images.hpp"
#include "note_images.hpp"

namespace app {
namespace {

// A sort key of each title, in the root locale's collation; byte order where ICU fails.
[[nodiscard]] std::vector<std::string> title_keys(const std::vector<NoteFile>& notes) {
  UErrorCode status = U_ZERO_ERROR;
  const std::unique_ptr<icu::Collator> collator{
      icu::Collator::createInstance(icu::Locale::getRoot(), status)};
  std::vector<std::string> keys;
  keys.reserve(notes.size());
  for (const NoteFile& note : notes) {
    if (U_FAILURE(status)) {
      keys.push_back(note.content.title);
      continue;
    }
    const icu::UnicodeString title = icu::UnicodeString::fromUTF8(note.content.title);
    std::string key(64, '\0');
    for (;;) {
      const int32_t size = collator->getSortKey(title, reinterpret_cast<uint8_t*>(key.data()),
                                                static_cast<int32_t>(key.size()));
      if (static_cast<std::size_t>(size) <= key.size()) {
        key.resize(static_cast<std::size_t>(size));
        break;
      }
      key.resize(static_cast<std::size_t>(size));
    }
    keys.push_back(std::move(key));
  }
  return keys;
}

[[nodiscard]] bool newer(const timespec& a, const timespec& b) {
  return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

// The indices of `notes` in `order`.
[[nodiscard]] std::vector<std::size_t> ordered(const std::vector<NoteFile>& notes,
                                               NoteOrder order) {
  std::vector<std::size_t> indices(notes.size());
  std::iota(indices.begin(), indices.end(), 0);
  const auto by_path = [&](std::size_t a, std::size_t b) { return notes[a].path < notes[b].path; };
  if (order == NoteOrder::path) {
    std::sort(indices.begin(), indices.end(), by_path);
  } else if (order == NoteOrder::modified) {
    std::sort(indices.begin(), indices.end(), [&](std::size_t a, std::size_t b) {
      const timespec& first = notes[a].modified;
      const timespec& second = notes[b].modified;
      if (first.tv_sec != second.tv_sec || first.tv_nsec != second.tv_nsec) {
        return newer(first, second);
      }
      return by_path(a, b);
    });
  } else {
    const std::vector<std::string> keys = title_keys(notes);
    std::sort(indices.begin(), indices.end(), [&](std::size_t a, std::size_t b) {
      return keys[a] != keys[b] ? keys[a] < keys[b] : by_path(a, b);
    });
  }
  return indices;
}

// Checks the images the notes of one folder name, each file once.
class FolderImages {
 public:
  FolderImages(const std::string& root, const ImagesByName& images)
      : root_(root), images_(images) {}

  // The image of `note` to show, or the problem in words of the details.
  [[nodiscard]] ImageVerdict check(const NoteFile& note) {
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
  [[nodiscard]] bool exists(const std::string& path) const {
    return access(on_disk(path).c_str(), F_OK) == 0;
  }

  const std::string& root_;
  const ImagesByName& images_;
  CardImages checked_;
};

[[nodiscard]] CardPreview card_of(NoteFile& note, FolderImages& images) {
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

}  // namespace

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
  FolderImages images{root, scan.images};
  NoteRows result;
  result.rows.reserve(scan.notes.size());
  for (const std::size_t index : ordered(scan.notes, order)) {
    result.rows.push_back(card_of(scan.notes[index], images));
  }
  result.warnings = std::move(scan.warnings);
  if (scan.warnings_left_out > 0) {
    result.warnings.push_back("and " + std::to_string(scan.warnings_left_out) +
                              " more problems of the same kinds");
  }
  return result;
}

}  // namespace app
