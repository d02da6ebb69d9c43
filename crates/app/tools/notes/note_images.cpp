/*
 * Finds the file behind an image that a note or its front matter names, or says in words why there
 * is none. Empty targets and addresses are turned away first; then a link is tried as a path,
 * while an embed is tried as a path and after that looked up by its file name alone. Whether a
 * file exists is asked only through the caller's `exists`, and the names come from the caller's
 * `images`. Paths that are returned have passed through found(), which rejects those that cannot
 * be used.
 */
#include "note_images.hpp"

#include <algorithm>
#include <cctype>

#include "text_file/utf8_validation.hpp"

namespace app {
namespace {

// The scheme of an address ("https" of "https://..."), or empty when `target` is a path. A
// scheme is a letter, then letters, digits, "+", "-" or "."; one letter is a drive, not a scheme.
[[nodiscard]] std::string_view scheme_of(std::string_view target) {
  const std::size_t colon = target.find(':');
  // The test on the colon comes first so that target[0] is read only when there are characters
  // before it. It also turns away ":x" and "C:/x".
  if (colon == std::string_view::npos || colon < 2 ||
      std::isalpha(static_cast<unsigned char>(target[0])) == 0) {
    return {};
  }
  const std::string_view scheme = target.substr(0, colon);
  // A slash or space before the colon makes it a path: "notes/a:b.png" has no scheme.
  const bool valid = std::all_of(scheme.begin(), scheme.end(), [](char c) {
    // The cast matters for bytes above 0x7F: a negative char is undefined behaviour in the
    // <cctype> functions.
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '-' || c == '.';
  });
  return valid ? scheme : std::string_view{};
}

// Gives 0 to 15, or -1 for a character that is no hex digit: "F" is lowered to "f", 5 places after
// "a", so 15.
[[nodiscard]] int hex_value(char digit) {
  if (std::isxdigit(static_cast<unsigned char>(digit)) == 0) {
    return -1;
  }
  return std::isdigit(static_cast<unsigned char>(digit)) != 0
             ? digit - '0'
             : std::tolower(static_cast<unsigned char>(digit)) - 'a' + 10;
}

// `target` with each "%XX" replaced by its byte; a "%" not followed by two hex digits stays.
[[nodiscard]] std::string percent_decoded(std::string_view target) {
  std::string decoded;
  decoded.reserve(target.size());
  for (std::size_t i = 0; i < target.size(); ++i) {
    // The bound is tested before the two digits are read. In "my%20pic.png" the digits give 2 * 16
    // + 0 = 32, a space. Decoded bytes are not looked at again, so "%2541" becomes "%41".
    if (target[i] == '%' && i + 2 < target.size() && hex_value(target[i + 1]) >= 0 &&
        hex_value(target[i + 2]) >= 0) {
      decoded += static_cast<char>(hex_value(target[i + 1]) * 16 + hex_value(target[i + 2]));
      // Skips the two digits; the loop's own step then passes the "%".
      i += 2;
    } else {
      decoded += target[i];
    }
  }
  return decoded;
}

// "trips/day/k.md" gives "trips/day". A note at the top has no slash and gives an empty folder,
// which joined() takes to mean that nothing goes in front.
[[nodiscard]] std::string folder_of(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string{} : std::string{path.substr(0, slash)};
}

[[nodiscard]] std::string joined(const std::string& folder, const std::string& path) {
  return folder.empty() ? path : folder + "/" + path;
}

[[nodiscard]] ImageLocation found(std::string path) {
  // Percent-decoding can produce any byte, "%00" included, so the check belongs here, after it.
  // NUL is valid UTF-8 and needs its own test.
  if (path.find('\0') != std::string::npos) {
    return {std::nullopt, "names a NUL byte"};
  }
  if (text_file::first_invalid_utf8(path)) {
    return {std::nullopt, "has a path that is not UTF-8"};
  }
  return {std::move(path), {}};
}

// The first of `candidates` that exists, else the first.
[[nodiscard]] ImageLocation first_existing(const std::vector<std::string>& candidates,
                                           const std::function<bool(const std::string&)>& exists) {
  const auto existing = std::find_if(candidates.begin(), candidates.end(), exists);
  // `candidates` must not be empty. When none exists the first is still returned, so a result with
  // a path does not prove that the file is there.
  return found(existing == candidates.end() ? candidates.front() : *existing);
}

}  // namespace

ImageLocation locate_image(const NamedImage& image, std::string_view note_path,
                           const ImagesByName& images,
                           const std::function<bool(const std::string&)>& exists) {
  const ImageReference& reference = image.reference;
  if (reference.target.empty()) {
    return {std::nullopt, "names no file"};
  }
  // An address that starts with "//" has no scheme of its own and takes that of the page around
  // it, so it counts as web.
  if (reference.target.starts_with("//") || !scheme_of(reference.target).empty()) {
    const std::string scheme{scheme_of(reference.target)};
    const bool web = scheme.empty() || scheme == "http" || scheme == "https";
    return {std::nullopt, web ? "is an address on the web, which the dashboard never fetches"
                              : "is a \"" + scheme + ":\" address, not a file"};
  }
  const std::string note_folder = folder_of(note_path);
  if (reference.form == ImageReference::Form::link) {
    // Only a link in the note's text is Markdown, where a space may be written "%20"; a front
    // matter value is used as it stands.
    const std::string path = image.source == NamedImage::Source::note
                                 ? percent_decoded(reference.target)
                                 : reference.target;
    if (path.starts_with('/') || note_folder.empty()) {
      return found(path);
    }
    // The note's own folder goes first: for "trips/k.md", "a.png" means "trips/a.png" and then
    // "a.png".
    return first_existing({joined(note_folder, path), path}, exists);
  }
  // The order is the reverse of a link's: the target as written comes before the one next to the
  // note.
  std::vector<std::string> candidates{reference.target};
  if (!note_folder.empty()) {
    candidates.push_back(joined(note_folder, reference.target));
  }
  // Asked first because first_existing() falls back to its first candidate, and the search by name
  // below would then never run.
  if (std::any_of(candidates.begin(), candidates.end(), exists)) {
    return first_existing(candidates, exists);
  }
  const std::size_t slash = reference.target.rfind('/');
  // The search uses the last part alone, so an embed of "old/b.png" can still find a "b.png" in
  // another folder.
  const std::string name =
      slash == std::string::npos ? reference.target : reference.target.substr(slash + 1);
  const auto named = images.find(name);
  if (named == images.end() || named->second.empty()) {
    return {std::nullopt, "is not a file of the folder"};
  }
  // Among files of the same name the shortest path wins, then the first in byte order, so the
  // choice does not depend on the order of the list: "x/b.png" beats "img/b.png", and "a/b.png"
  // beats "x/b.png".
  return found(*std::min_element(named->second.begin(), named->second.end(),
                                 [](const std::string& a, const std::string& b) {
                                   return a.size() != b.size() ? a.size() < b.size() : a < b;
                                 }));
}

}  // namespace app
