/*
 * Checks markdown_text() and is_image_file_name() by comparing their results with hand-written
 * expectations. Tables of named cases feed parameterised tests: a case's Markdown goes through one
 * call, and the text, title, bound or image that comes back is compared with the case's own
 * fields. Two shared rule sets decide whether a heading becomes the title or stays in the text.
 * Text is mostly compared after flatten_whitespace(), so the separators themselves are pinned down
 * by a single test with an exact string. The remaining tests cover what a table cannot show well:
 * an image found after the text is full, and memory beyond the end of the note.
 */
#include "markdown_text.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "app/dashboard_view_model.hpp"
#include "guarded_buffer.hpp"

namespace app {
namespace {

// The text bound is far above the length of the inputs used with it, so a cut never hides a
// difference. The title bound has no effect here, as no heading is taken for a title.
constexpr MarkdownRules TEXT_ONLY{
    .title_from_heading = false, .max_text_bytes = 4096, .max_title_bytes = 512};
// Differs from TEXT_ONLY in the heading rule alone, so a change in the result between the two
// comes from that rule.
constexpr MarkdownRules WITH_TITLE{
    .title_from_heading = true, .max_text_bytes = 4096, .max_title_bytes = 512};

// --- Markdown to text ---------------------------------------------------------------------------

// The text a reader sees, flattened as the preview flattens it. Many cases are the CommonMark
// and GitHub-flavoured specifications' own examples.
struct TextCase {
  std::string name;
  std::string markdown;
  // Expected text after flattening: runs of whitespace are single spaces here, even where the
  // result holds line breaks.
  std::string text;
};

// GoogleTest prints a parameter with this operator when a test fails; without it the output would
// be a dump of the struct's bytes.
std::ostream& operator<<(std::ostream& out, const TextCase& c) { return out << c.name; }

class MarkdownToText : public testing::TestWithParam<TextCase> {};

TEST_P(MarkdownToText, LeavesWhatAReaderSees) {
  const MarkdownText result = markdown_text(GetParam().markdown, TEXT_ONLY);
  // Flattening keeps the case independent of which whitespace separates two blocks. The
  // unflattened text is added to the failure message, since the comparison hides it.
  EXPECT_EQ(flatten_whitespace(result.text), GetParam().text) << result.text;
  EXPECT_FALSE(result.text_cut);
}

// The last argument turns a case's name into part of the test's name, so names must be unique in
// the table and hold only letters, digits and underscores. Some expectations mark limits: &AElig;
// stays as written while &amp; and &copy; are decoded, and &#1114112; becomes U+FFFD because it is
// one above the last code point, 1114111. The NUL case passes its length, 3, because a plain
// literal would end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Markup, MarkdownToText,
    testing::Values(
        TextCase{"Emphasis", "*foo bar*", "foo bar"},
        TextCase{"StrongInsideAWord", "**foo**bar and __baz__", "foobar and baz"},
        TextCase{"NestedEmphasis", "*foo **bar** baz*", "foo bar baz"},
        TextCase{"Strikethrough", "~~Hi~~ Hello, world!", "Hi Hello, world!"},
        TextCase{"BackslashEscapes", "\\*not emphasized* \\[not a link](/foo)",
                 "*not emphasized* [not a link](/foo)"},
        TextCase{"LinkKeepsItsTextOnly", "[link](/uri \"title\")", "link"},
        TextCase{"ReferenceLink", "[foo][bar]\n\n[bar]: /url \"title\"", "foo"},
        TextCase{"AutolinkShowsTheAddress", "<http://foo.bar.baz>", "http://foo.bar.baz"},
        TextCase{"ImageIsNotText", "![foo *bar*](/url \"title\") after", "after"},
        TextCase{"CodeSpan", "`foo` and `` a`b ``", "foo and a`b"},
        TextCase{"FencedCodeWithoutItsFences", "```\n<\n >\n```", "< >"},
        TextCase{"FenceWithInfoString", "~~~ruby startline=3\ndef foo(x)\n~~~", "def foo(x)"},
        TextCase{"IndentedCode", "    a simple\n      indented code block",
                 "a simple indented code block"},
        TextCase{"InlineTagsGoTheirTextStays", "<a><bab><c2c> and <b>bold</b>", "and bold"},
        TextCase{"HtmlComment", "foo <!-- this is a\ncomment - with hyphen --> bar", "foo bar"},
        TextCase{"HtmlBlockKeepsItsText",
                 "<table><tr><td>\n<pre>\n**Hello**,\n</pre>\n</td></tr></table>", "**Hello**,"},
        TextCase{"HtmlBlockTagSpanningLines", "<div\nclass=\"x\">inside</div>", "inside"},
        TextCase{"Entities", "&amp; &copy; &AElig; &#35; &#x22; &#0;", "& © &AElig; # \" \uFFFD"},
        // A character of each UTF-8 length, hex digits in either case, and what is no character.
        TextCase{"NumericEntitiesOfEveryLength", "&#233; &#x4E2D; &#X1f600; &#xD800; &#1114112;",
                 "\u00E9 \u4E2D \U0001F600 \uFFFD \uFFFD"},
        TextCase{"BulletLists", "- foo\n- bar\n+ baz", "foo bar baz"},
        TextCase{"OrderedList", "1. foo\n2. bar\n3) baz", "foo bar baz"},
        TextCase{"TaskList", "- [x] done\n- [ ] todo", "done todo"},
        TextCase{"Table", "| foo | bar |\n| --- | --- |\n| baz | bim |", "foo bar baz bim"},
        TextCase{"Blockquote", "> # Foo\n> bar\n> baz", "Foo bar baz"},
        TextCase{"ThematicBreak", "***\n---\n___", ""},
        TextCase{"HardAndSoftBreaks", "foo  \nbar\\\nbaz\nqux", "foo bar baz qux"},
        TextCase{"WikiLinks", "[[Page]] and [[Page|shown]]", "Page and shown"},
        TextCase{"EmbedsAreNotText", "a ![[pic.png]] b ![[Other note]] c ![[x.png|300]]", "a b c"},
        TextCase{"EmbedInCodeStaysText", "`![[pic.png]]`", "![[pic.png]]"},
        TextCase{"NulCharacter", std::string("a\0b", 3), "a\uFFFDb"},
        TextCase{"Headings", "# One\n\nSetext\n---\n\ntext", "One Setext text"}),
    [](const auto& info) { return info.param.name; });

// Compares without flattening, unlike the table above: blocks and table rows end in one line
// break, cells are split by one space, and neither blank source lines nor the table's delimiter
// row leave a trace.
TEST(MarkdownText, SeparatesBlocksAndCellsByWhitespace) {
  const MarkdownText result =
      markdown_text("para one\n\n- item\n\n| a | b |\n|---|---|\n| c | d |", TEXT_ONLY);
  EXPECT_EQ(result.text, "para one\nitem\na b\nc d");
}

// --- Title --------------------------------------------------------------------------------------

struct TitleCase {
  std::string name;
  std::string markdown;
  // Empty when no heading has text; markdown_text() itself has no other source for a title.
  std::string title;
  std::string text;  // Flattened.
};

std::ostream& operator<<(std::ostream& out, const TitleCase& c) { return out << c.name; }

class TitleFromHeading : public testing::TestWithParam<TitleCase> {};

// Checks title and text from one parse, so a heading that became the title but was also left in
// the text fails here.
TEST_P(TitleFromHeading, IsTheFirstHeadingWithTextAndNotRepeated) {
  const MarkdownText result = markdown_text(GetParam().markdown, WITH_TITLE);
  EXPECT_EQ(result.title, GetParam().title);
  EXPECT_EQ(flatten_whitespace(result.text), GetParam().text);
}

// The first heading wins whatever its level: in AnyLevel the level-three "Third" is the title and
// the later level-one "First" stays in the text. A heading without text is passed over, and
// "#project" is a paragraph because CommonMark wants a space after the "#".
INSTANTIATE_TEST_SUITE_P(
    Headings, TitleFromHeading,
    testing::Values(TitleCase{"Atx", "# Harbour survey\n\nTide gauges.", "Harbour survey",
                              "Tide gauges."},
                    TitleCase{"Setext", "Harbour\n=======\nTide.", "Harbour", "Tide."},
                    TitleCase{"AnyLevel", "### Third\n\n# First", "Third", "First"},
                    TitleCase{"AfterText", "intro\n\n## Later", "Later", "intro"},
                    TitleCase{"EmptyHeadingSkipped", "#\n\n# Real\n\nbody", "Real", "body"},
                    TitleCase{"MarkupInTheHeading", "# *Big* [day](x) `1`", "Big day 1", ""},
                    TitleCase{"ClosingHashes", "## Foo ##\nbar", "Foo", "bar"},
                    TitleCase{"TagIsNoHeading", "#project #idea\nbody", "", "#project #idea body"},
                    TitleCase{"None", "just text", "", "just text"}),
    [](const auto& info) { return info.param.name; });

// With the rule off the title stays empty even though a heading exists, and the heading's words
// are kept in their place in the text. note_content() relies on this when the front matter has
// already given a title.
TEST(MarkdownText, LeavesHeadingsInTheTextWhenTheTitleComesFromElsewhere) {
  const MarkdownText result = markdown_text("# Heading\n\nbody", TEXT_ONLY);
  EXPECT_EQ(result.title, "");
  EXPECT_EQ(flatten_whitespace(result.text), "Heading body");
}

// --- Bounds -------------------------------------------------------------------------------------

struct BoundCase {
  std::string name;
  // Used as the text bound in one parse and as the title bound in another.
  std::size_t max_bytes;
  std::string kept;
  // Compared for the text only; a title that was cut has no flag of its own.
  bool cut;
};

std::ostream& operator<<(std::ostream& out, const BoundCase& c) { return out << c.name; }

class TextBound : public testing::TestWithParam<BoundCase> {};

// "ab港" is five bytes: a bound inside the three bytes of 港 keeps "ab".
TEST_P(TextBound, CutsOnACharacterBoundary) {
  const BoundCase& c = GetParam();
  // The input has no heading, so all of it is text although the title rule is on, and the title
  // bound of 0 plays no part.
  const MarkdownText text = markdown_text(
      "ab港", {.title_from_heading = true, .max_text_bytes = c.max_bytes, .max_title_bytes = 0});
  EXPECT_EQ(text.text, c.kept);
  EXPECT_EQ(text.text_cut, c.cut);
  // The same characters as a heading go to the title, so the text bound can be 0. Both paths must
  // cut at the same place.
  const MarkdownText title = markdown_text(
      "# ab港", {.title_from_heading = true, .max_text_bytes = 0, .max_title_bytes = c.max_bytes});
  EXPECT_EQ(title.title, c.kept);
}

// The two letters take bytes 1 and 2 and the third character bytes 3 to 5. Bounds of 3 and 4 both
// fall inside it and keep "ab"; a bound of 5 fits exactly and must not report a cut.
INSTANTIATE_TEST_SUITE_P(Bounds, TextBound,
                         testing::Values(BoundCase{"OneBelowTheText", 4, "ab", true},
                                         BoundCase{"AtTheText", 5, "ab港", false},
                                         BoundCase{"OneAboveTheText", 6, "ab港", false},
                                         BoundCase{"InsideTheFirstByte", 3, "ab", true}),
                         [](const auto& info) { return info.param.name; });

// --- First image --------------------------------------------------------------------------------

struct ImageCase {
  std::string name;
  std::string markdown;
  // No value means that the Markdown names no image that counts.
  std::optional<ImageReference> image;
};

std::ostream& operator<<(std::ostream& out, const ImageCase& c) { return out << c.name; }

class FirstImage : public testing::TestWithParam<ImageCase> {};

TEST_P(FirstImage, IsTheFirstImageLinkOrImageEmbed) {
  const std::optional<ImageReference> found = markdown_text(GetParam().markdown, WITH_TITLE).image;
  // Must be an ASSERT: once both sides agree on having a value, the case's image can be
  // dereferenced below whenever one was found.
  ASSERT_EQ(found.has_value(), GetParam().image.has_value());
  if (found) {
    EXPECT_EQ(found->form, GetParam().image->form);
    EXPECT_EQ(found->target, GetParam().image->target);
  }
}

using Form = ImageReference::Form;

// Source order decides between the two forms, and an embed that is not an image file is skipped in
// favour of a later image. "my%20pic.png" comes back undecoded, because locate_image() does the
// decoding and a second pass could change the name. An image in a heading is found even when that
// heading is taken as the title.
INSTANTIATE_TEST_SUITE_P(
    Images, FirstImage,
    testing::Values(
        ImageCase{"None", "text [link](x.png)", std::nullopt},
        ImageCase{"Link", "![alt](images/harbour.png)",
                  ImageReference{Form::link, "images/harbour.png"}},
        ImageCase{"AngleBrackets", "![a](<my pic.png>)", ImageReference{Form::link, "my pic.png"}},
        ImageCase{"PercentEncodingKeptForTheResolver", "![a](my%20pic.png)",
                  ImageReference{Form::link, "my%20pic.png"}},
        ImageCase{"Embed", "x ![[pic.png]]", ImageReference{Form::embed, "pic.png"}},
        ImageCase{"EmbedWithSizeAndPart", "![[a/b.JPG|300]] ![[c.png#x]]",
                  ImageReference{Form::embed, "a/b.JPG"}},
        ImageCase{"LinkBeforeEmbed", "![a](first.png) ![[second.png]]",
                  ImageReference{Form::link, "first.png"}},
        ImageCase{"EmbedBeforeLink", "![[first.png]]\n\n![a](second.png)",
                  ImageReference{Form::embed, "first.png"}},
        ImageCase{"NoteEmbedIsNoImage", "![[Other note]] ![a](x.gif)",
                  ImageReference{Form::link, "x.gif"}},
        ImageCase{"ImageInsideALink", "[![a](badge.svg)](https://x)",
                  ImageReference{Form::link, "badge.svg"}},
        ImageCase{"InCodeIsNoImage", "`![a](x.png)`\n\n```\n![[y.png]]\n```", std::nullopt},
        ImageCase{"RemoteAsWritten", "![a](https://example.com/a.png)",
                  ImageReference{Form::link, "https://example.com/a.png"}},
        ImageCase{"InAHeading", "# Title ![a](t.png)", ImageReference{Form::link, "t.png"}}),
    [](const auto& info) { return info.param.name; });

// The text is full after 10 of the 100 letters, yet the image comes later. The parse may stop only
// when nothing is left to find, so a full text alone must not end it.
TEST(MarkdownText, FindsTheImageAfterTheTextIsFull) {
  const std::string markdown = std::string(100, 'x') + "\n\n![a](late.png)";
  const MarkdownText result = markdown_text(
      markdown, {.title_from_heading = false, .max_text_bytes = 10, .max_title_bytes = 0});
  EXPECT_TRUE(result.text_cut);
  ASSERT_TRUE(result.image.has_value());
  EXPECT_EQ(result.image->target, "late.png");
}

// A link whose destination runs to the end of the note, with ")" after the note's bytes (the
// next note's, in the reader's buffer) or no readable byte after them at all: the parser reads
// none of them.
TEST(MarkdownText, ReadsNothingPastTheNote) {
  // There is no space after "#", so this is no heading, and the link is never closed, so the
  // note's text is the note itself, character for character.
  const std::string note = "#.Head![b](httpaux_/example.com/b";
  const std::string followed = note + std::string(64, ')');
  // Reading one byte too far would find a ")" that closes the link, and its destination would
  // vanish from the text.
  EXPECT_EQ(markdown_text(std::string_view{followed}.substr(0, note.size()), TEXT_ONLY).text, note);
  // The buffer is exactly as long as the note, so this run covers an overread that would leave the
  // result unchanged.
  test_support::GuardedBuffer guarded{note.size()};
  EXPECT_EQ(markdown_text(guarded.place(note), TEXT_ONLY).text, note);
}

// Only the end of the name counts: "dir.png/b.Jpeg" passes for its last part and "a.png.txt"
// fails. An extension with nothing before it, as in ".png", is not an image's name.
TEST(IsImageFileName, KnowsTheFormatsAnyCase) {
  for (const char* name : {"a.png", "a.PNG", "a.jpg", "a.jpeg", "a.gif", "a.webp", "a.svg", "a.bmp",
                           "a.avif", "dir.png/b.Jpeg"}) {
    EXPECT_TRUE(is_image_file_name(name)) << name;
  }
  for (const char* name : {"", ".png", "a.md", "a.pdf", "png", "a.png.txt", "a.tiff"}) {
    EXPECT_FALSE(is_image_file_name(name)) << name;
  }
}

}  // namespace
}  // namespace app
