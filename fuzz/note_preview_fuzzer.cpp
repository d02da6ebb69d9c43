// Fuzzes the note preview: against the reference reading of the rules, and against the
// properties every preview has whatever the note.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/dashboard_view_model.hpp"
#include "detail/kernel.hpp"
#include "note_preview_reference.hpp"
#include "utf8_model.hpp"

namespace {

// Judges one preview in three ways: by properties checked against the flattened text of the UTF-8
// model, by equality with the reference implementation, and by equality across the kernels this
// processor supports. The first result, taken from a note standing alone, is the yardstick for the
// later comparisons, including those with other fields and entries filled in. The first mismatch
// aborts.
void require(bool holds, const char* property) {
  if (!holds) {
    std::fprintf(stderr, "note preview property broken: %s\n", property);
    std::abort();
  }
}

bool same(const app::NotePreview& a, const app::NotePreview& b) {
  return a.preview == b.preview && a.state == b.state;
}

// The preview's own properties, judged by the independent UTF-8 model.
void check_properties(const app::NotePreview& result, std::u32string_view flat) {
  // Must precede the decoding below, which turns ill-formed bytes into U+FFFD and would hide them
  // from the later checks.
  require(!fuzz_model::first_invalid(result.preview), "the preview is valid UTF-8");
  const std::u32string chars = fuzz_model::code_points(result.preview);
  require(chars.size() <= app::PREVIEW_MAX_CHARS, "at most 80 characters");

  // Compared as two booleans, so it fails both for a missing state on a note with words and for
  // another state on an empty one.
  require((result.state == app::CardState::MissingNote) == flat.empty(),
          "MissingNote exactly when the flattened body is empty");
  if (flat.empty()) {
    require(result.preview == app::MISSING_LABEL, "an empty note shows the missing label");
    return;
  }
  require(result.state == app::CardState::Ready, "a note with words is Ready");
  require(!fuzz_model::is_white_space(chars.front()) && !fuzz_model::is_white_space(chars.back()),
          "no White_Space at either end");
  for (std::size_t i = 1; i < chars.size(); ++i) {
    require(!(fuzz_model::is_white_space(chars[i - 1]) && fuzz_model::is_white_space(chars[i])),
            "never two White_Space characters in a row");
  }
  // Lengths count code points, not bytes. With 80 the text is shown whole; with 81 the preview is
  // 77 characters plus three dots, 80 again. If the 77th is a space, it stays in front of the
  // dots.
  if (flat.size() > app::PREVIEW_MAX_CHARS) {
    require(chars == std::u32string{flat.substr(0, app::PREVIEW_KEEP_CHARS)} + U"...",
            "a flattened body over 80 characters shows its first 77 and \"...\"");
  } else {
    require(chars == flat, "a flattened body of at most 80 characters is shown whole");
  }
}

}  // namespace

// The whole input is the first note's body. The other fields are derived from it, so that what
// the preview must not read differs from what it reads.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string body{reinterpret_cast<const char*>(data), size};
  // The second half of the bytes: "hello" gives "llo". The cut may fall inside a character, so
  // this text can be ill-formed even when the body is not.
  const std::string_view tail = std::string_view{body}.substr(size / 2);

  const std::vector<app::NoteEntry> alone{{"", body}};
  const app::NotePreview result = app::note_preview(alone);
  const std::u32string flat = fuzz_model::flatten(body);
  check_properties(result, flat);

  require(same(result, app::reference::note_preview(alone)), "matches the reference preview");
  const std::string flattened = app::flatten_whitespace(body);
  require(flattened == app::reference::flatten_whitespace(body),
          "flatten_whitespace matches the reference");
  // Both sides are decoded, so an ill-formed sequence compares as U+FFFD here; the reference
  // comparison above is the one that holds its exact bytes.
  require(fuzz_model::code_points(flattened) == flat, "flatten_whitespace matches the model");
  for (const app::detail::Kernel* kernel : app::detail::supported_kernels()) {
    require(same(app::detail::note_preview_with(*kernel, alone), result),
            "every kernel gives the same preview");
    require(app::detail::flatten_whitespace_with(*kernel, body) == flattened,
            "every kernel gives the same flattened text");
  }

  // The first entry keeps the same body. When that body is blank, the result must still be the
  // missing label although the last entry has text, so falling back to a later entry would fail.
  const std::vector<app::NoteEntry> crowded{
      {"aux " + std::string{tail}, body}, {"", std::string{tail}}, {body, "later note"}};
  require(same(app::note_preview(crowded), result), "aux_text and later entries change nothing");
  require(same(app::note_preview({}),
               app::NotePreview{std::string{app::MISSING_LABEL}, app::CardState::MissingNote}),
          "no entries shows the missing label");
  return 0;
}
