/*
 * Runs note_content() on small in-memory notes and checks the order in which it falls back from
 * one source to the next, the problems it reports and its size bounds. Tables of named cases cover
 * titles and problems; single tests cover limits that are computed from NOTE_TITLE_BYTES,
 * NOTE_TEXT_BYTES and PREVIEW_MAX_CHARS, so they follow when those constants change. Front matter,
 * Markdown and UTF-8 repair all run for real here, so a failure can come from any of these steps.
 * valid_utf8() is also tested directly at the end.
 */
#include "note_content.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/dashboard_view_model.hpp"

namespace app {
namespace {

struct TitleCase {
  std::string name;
  std::string note;
  // The file name without its extension, as raw bytes; one case gives it a byte that is not UTF-8.
  std::string stem;
  std::string title;
  std::string text;  // Flattened.
};

std::ostream& operator<<(std::ostream& out, const TitleCase& c) { return out << c.name; }

class NoteTitle : public testing::TestWithParam<TitleCase> {};

TEST_P(NoteTitle, IsFrontMatterThenHeadingThenFileName) {
  // The note counts as whole, so the check for too little text in a cut note cannot add a problem.
  const NoteContent content = note_content(GetParam().note, false, GetParam().stem);
  EXPECT_EQ(content.title, GetParam().title);
  EXPECT_EQ(flatten_whitespace(content.text), GetParam().text);
  // Falling back to another title is not a problem, and neither is a file name that had to be
  // repaired.
  EXPECT_TRUE(content.problems.empty());
}

// With a title in the front matter, "Day one" stays in the text; with a blank one, the heading
// becomes the title and leaves the text. A file name of two spaces is kept untrimmed, since
// trimming would leave the card without a title.
INSTANTIATE_TEST_SUITE_P(
    Titles, NoteTitle,
    testing::Values(
        TitleCase{"FrontMatter", "---\ntitle: Kyoto\n---\n# Day one\nrain", "k", "Kyoto",
                  "Day one rain"},
        TitleCase{"BlankFrontMatterTitle", "---\ntitle: '  '\n---\n# Day one\nrain", "k", "Day one",
                  "rain"},
        TitleCase{"Heading", "# Day one\nrain", "k", "Day one", "rain"},
        TitleCase{"FileName", "rain", "2024-05-01 journal", "2024-05-01 journal", "rain"},
        TitleCase{"FileNameOfAnEmptyNote", "", "empty", "empty", ""},
        TitleCase{"TrimmedFrontMatterTitle", "---\ntitle: \"  Kyoto \"\n---\n", "k", "Kyoto", ""},
        TitleCase{"FileNameNotUtf8", "x", "caf\xE9", "caf\uFFFD", "x"},
        TitleCase{"FileNameOfSpaces", "", "  ", "  ", ""}),
    [](const auto& info) { return info.param.name; });

// Wherever the title comes from: its heading, its front matter or its file's name.
TEST(NoteContent, CutsALongTitleOnACharacterBoundary) {
  std::string title;
  // Three bytes are added at a time, so the loop ends at 522 bytes for a bound of 512, and the
  // bound falls inside a character.
  while (title.size() < NOTE_TITLE_BYTES + 10) {
    title += "港";
  }
  const std::vector<std::pair<std::string, NoteContent>> sources{
      {"heading", note_content("# " + title, false, "x")},
      {"front matter", note_content("---\ntitle: " + title + "\n---\nrain", false, "x")},
      {"file name", note_content("rain", false, title)},
  };
  for (const auto& [source, content] : sources) {
    EXPECT_LE(content.title.size(), NOTE_TITLE_BYTES) << source;
    // Stepping back to a boundary costs at most two bytes of a three-byte character, so 510 is the
    // least that may be left of 512. This catches a cut that drops too much.
    EXPECT_GT(content.title.size(), NOTE_TITLE_BYTES - 3) << source;
    EXPECT_TRUE(title.starts_with(content.title)) << source;
  }
}

// --- Problems -----------------------------------------------------------------------------------

struct ProblemCase {
  std::string name;
  std::string bytes;
  // Passed on as the claim that the note goes on past `bytes`.
  bool cut;
  std::string problem;  // The first words of the only problem; empty for none.
  std::string text;     // Flattened.
};

std::ostream& operator<<(std::ostream& out, const ProblemCase& c) { return out << c.name; }

class NoteProblems : public testing::TestWithParam<ProblemCase> {};

TEST_P(NoteProblems, AreNamedAndTheRestIsShown) {
  const ProblemCase& c = GetParam();
  const NoteContent content = note_content(c.bytes, c.cut, "note");
  if (c.problem.empty()) {
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(content.problems.empty()) << content.problems.front();
  } else {
    // An ASSERT, because the lines below need a first element. The exact count also catches one
    // cause reported twice.
    ASSERT_EQ(content.problems.size(), 1U);
    // rfind() with position 0 can match only at the start, so this tests a prefix and leaves the
    // parser's own wording after it free.
    EXPECT_EQ(content.problems.front().rfind(c.problem, 0), 0U) << content.problems.front();
    // Repairing valid UTF-8 changes nothing, so equality shows that the message is valid even when
    // it quotes part of a character.
    EXPECT_EQ(valid_utf8(content.problems.front()), content.problems.front());
  }
  EXPECT_EQ(flatten_whitespace(content.text), c.text);
}

// Longer than a preview, so a cut note with this text is not reported as short, yet below
// NOTE_TEXT_BYTES, so the text itself is not cut.
const std::string LONG_TEXT(200, 'w');

// The NUL case gives its length, 4 + 1 + 4 = 9, as a plain literal would end at the NUL. In the
// last case the note is cut and shows no text, but only the unfinished front matter is reported.
INSTANTIATE_TEST_SUITE_P(
    Notes, NoteProblems,
    testing::Values(ProblemCase{"NotUtf8", "caf\xE9 au lait", false,
                                "holds bytes that are not UTF-8", "caf\uFFFD au lait"},
                    ProblemCase{"Nul", std::string("text\0more", 9), false, "holds NUL bytes", ""},
                    ProblemCase{"BadFrontMatter", "---\n: : [\n---\nbody", false,
                                "has front matter that is not valid YAML", "body"},
                    // The parser's message quotes one byte of the character it stopped at.
                    ProblemCase{"BadEscapeOfACharacter", "---\ntitle: \"\\é\"\n---\nbody", false,
                                "has front matter that is not valid YAML: unknown escape "
                                "character: \uFFFD",
                                "body"},
                    ProblemCase{"CutInsideACharacterIsNotAProblem", LONG_TEXT + "\xE6\xB8", true,
                                "", LONG_TEXT},
                    ProblemCase{"CutWithLittleText", "short", true, "is read only in part",
                                "short"},
                    ProblemCase{"CutWithEnoughText", LONG_TEXT, true, "", LONG_TEXT},
                    ProblemCase{"WholeShortNote", "short", false, "", "short"},
                    ProblemCase{"CutFrontMatterIsOneProblem", "---\ntitle: x\n", true,
                                "has front matter that does not end", ""}),
    [](const auto& info) { return info.param.name; });

// A cut note with just enough text for a whole preview is not short of text; one character less
// is.
TEST(NoteContent, CutNoteIsShortOfTextBelowAFullPreview) {
  // One character above the limit passes; dropping it leaves exactly PREVIEW_MAX_CHARS, which
  // counts as short, because the preview could then show all that was read.
  const std::string full(PREVIEW_MAX_CHARS + 1, 'a');
  EXPECT_TRUE(note_content(full, true, "n").problems.empty());
  EXPECT_EQ(note_content(full.substr(1), true, "n").problems.size(), 1U);
}

// --- Image --------------------------------------------------------------------------------------

TEST(NoteContent, FrontMatterImageComesBeforeTheNotesOwn) {
  const NoteContent path = note_content("---\ncover: a/b.png\n---\n![x](c.png)", false, "n");
  ASSERT_TRUE(path.image.has_value());
  EXPECT_EQ(path.image->source, NamedImage::Source::front_matter);
  EXPECT_EQ(path.image->reference.form, ImageReference::Form::link);
  EXPECT_EQ(path.image->reference.target, "a/b.png");

  // The value is quoted because a bare "!" would start a tag in YAML. The "!", the brackets and
  // the size are removed, and only the file name is left.
  const NoteContent embed = note_content("---\nbanner: \"![[b.png|200]]\"\n---\n", false, "n");
  ASSERT_TRUE(embed.image.has_value());
  EXPECT_EQ(embed.image->reference.form, ImageReference::Form::embed);
  EXPECT_EQ(embed.image->reference.target, "b.png");

  // An empty value in the front matter does not hide the image in the body.
  const NoteContent own = note_content("---\nimage: ''\n---\n![x](c.png)", false, "n");
  ASSERT_TRUE(own.image.has_value());
  EXPECT_EQ(own.image->source, NamedImage::Source::note);
  EXPECT_EQ(own.image->reference.target, "c.png");

  EXPECT_FALSE(note_content("no image", false, "n").image.has_value());
}

TEST(NoteContent, KeepsAtMostItsTextBound) {
  // A single word of three times the bound has no space or line break to cut at, so the text must
  // fill the bound to the byte.
  const NoteContent content = note_content(std::string(NOTE_TEXT_BYTES * 3, 'x'), false, "n");
  EXPECT_EQ(content.text.size(), NOTE_TEXT_BYTES);
  EXPECT_TRUE(content.text_cut);
}

TEST(ValidUtf8, ReplacesEachIllFormedSequenceOnce) {
  // The literals are split because "b" is a hex digit and would be read as part of the escape
  // before it. E6 B8 is one unfinished character and gives one mark; FF and FE can never start a
  // character and give one each.
  EXPECT_EQ(valid_utf8("a\xE6\xB8"
                       "b\xFF\xFE"
                       "港"),
            "a\uFFFD"
            "b\uFFFD\uFFFD"
            "港");
  EXPECT_EQ(valid_utf8(""), "");
}

}  // namespace
}  // namespace app
