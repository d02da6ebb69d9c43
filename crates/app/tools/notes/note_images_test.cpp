/*
 * Runs locate_image() on a table of notes and image references and compares the path or the
 * problem it returns. The files are a fixed set and an index of images by name, both held in
 * memory, so no case depends on a real folder: the callback that tells whether a path exists looks
 * in the set. The set answers for paths tried directly and the index for an embed's bare name, so
 * an image has to stand in both to be found either way.
 */
#include "note_images.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <set>
#include <string>

namespace app {
namespace {

using Form = ImageReference::Form;
using Source = NamedImage::Source;

// The files of the folder the cases look in.
const std::set<std::string> FILES{"trip/pic.png", "pic.png",    "att/deep/x.png", "att/x.png",
                                  "b/x.png",      "my pic.png", "a/x.png",        "trip/img/y.png"};

// The places of x.png start with its longest path, so a search that simply took the first entry
// would fail its case.
const ImagesByName IMAGES{{"pic.png", {"trip/pic.png", "pic.png"}},
                          {"x.png", {"att/deep/x.png", "b/x.png", "att/x.png", "a/x.png"}},
                          {"y.png", {"trip/img/y.png"}}};

struct LocateCase {
  std::string name;
  NamedImage image;
  std::string note;  // The note's path in the folder.
  std::optional<std::string> path;
  std::string problem;  // The first words; empty when found.
};

// GoogleTest prints a failing case through this; without it the parameter would show as raw bytes.
std::ostream& operator<<(std::ostream& out, const LocateCase& c) { return out << c.name; }

class LocateImage : public testing::TestWithParam<LocateCase> {};

TEST_P(LocateImage, FindsTheFileTheNoteMeans) {
  const LocateCase& c = GetParam();
  const ImageLocation location = locate_image(
      c.image, c.note, IMAGES, [](const std::string& path) { return FILES.contains(path); });
  EXPECT_EQ(location.path, c.path);
  // The expected problem is a prefix, and an empty prefix fits any text, so the check after this
  // one is what catches a problem where none is expected.
  EXPECT_EQ(location.problem.rfind(c.problem, 0), 0U) << location.problem;
  EXPECT_EQ(location.problem.empty(), c.problem.empty()) << location.problem;
}

// The source decides about percent signs: from a note's text "my%20pic.png" becomes "my pic.png",
// from front matter it stays as written.
NamedImage link(std::string target, Source source = Source::note) {
  return {source, {Form::link, std::move(target)}};
}
NamedImage embed(std::string target) { return {Source::note, {Form::embed, std::move(target)}}; }

// Paths come back without being normalized: "../pic.png" from trip/kyoto.md gives
// "trip/../pic.png". For the embed x.png, b/x.png and a/x.png are the shortest at 7 bytes each,
// and a/x.png wins by byte order. The case names become test names, so they have to be unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Images, LocateImage,
    testing::Values(
        LocateCase{"LinkBesideTheNote", link("pic.png"), "trip/kyoto.md", "trip/pic.png", ""},
        LocateCase{"LinkFromTheFolderWhenNotBesideTheNote", link("att/x.png"), "trip/kyoto.md",
                   "att/x.png", ""},
        LocateCase{"LinkFoundNowhereStaysBesideTheNote", link("gone.png"), "trip/kyoto.md",
                   "trip/gone.png", ""},
        LocateCase{"LinkOfANoteAtTheTop", link("gone.png"), "kyoto.md", "gone.png", ""},
        LocateCase{"LinkUpwards", link("../pic.png"), "trip/kyoto.md", "trip/../pic.png", ""},
        LocateCase{"AbsoluteLink", link("/srv/pic.png"), "trip/kyoto.md", "/srv/pic.png", ""},
        LocateCase{"PercentDecoded", link("my%20pic.png"), "k.md", "my pic.png", ""},
        LocateCase{"BadPercentEscapesStay", link("a%2.png%zz%"), "k.md", "a%2.png%zz%", ""},
        LocateCase{"FrontMatterPathAsWritten", link("my%20pic.png", Source::front_matter), "k.md",
                   "my%20pic.png", ""},
        LocateCase{"PercentEncodedNul", link("a%00.png"), "k.md", std::nullopt, "names a NUL byte"},
        LocateCase{"PercentEncodedNotUtf8", link("caf%E9.png"), "k.md", std::nullopt,
                   "has a path that is not UTF-8"},
        LocateCase{"Https", link("https://example.com/a.png"), "k.md", std::nullopt,
                   "is an address on the web, which the dashboard never fetches"},
        LocateCase{"SchemeRelative", link("//example.com/a.png"), "k.md", std::nullopt,
                   "is an address on the web"},
        LocateCase{"DataAddress", link("data:image/png;base64,AAAA"), "k.md", std::nullopt,
                   "is a \"data:\" address, not a file"},
        LocateCase{"RemoteEmbed", embed("https://example.com/a.png"), "k.md", std::nullopt,
                   "is an address on the web"},
        LocateCase{"DriveLetterIsAPath", link("C:pic.png"), "k.md", "C:pic.png", ""},
        LocateCase{"Empty", link(""), "k.md", std::nullopt, "names no file"},
        LocateCase{"EmbedByPathInTheFolder", embed("att/x.png"), "trip/k.md", "att/x.png", ""},
        LocateCase{"EmbedByPathBesideTheNote", embed("img/y.png"), "trip/k.md", "trip/img/y.png",
                   ""},
        LocateCase{"EmbedByPathBeforeByName", embed("pic.png"), "k.md", "pic.png", ""},
        LocateCase{"EmbedByNameShortestPathFirstThenByteOrder", embed("x.png"), "k.md", "a/x.png",
                   ""},
        LocateCase{"EmbedByNameOfAPathNotThere", embed("old/y.png"), "k.md", "trip/img/y.png", ""},
        LocateCase{"EmbedNowhere", embed("none.png"), "k.md", std::nullopt,
                   "is not a file of the folder"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace app
