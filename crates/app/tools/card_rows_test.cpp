/*
 * Checks reading cards files, making a row from a card, and writing rows as JSON. Reading is
 * tested with files that must be accepted, then with a table of bad files whose exact error
 * messages are compared. Rows are tested one function at a time: card_preview() gets cards built
 * by hand and rows_json() gets rows built by hand, so a failure points to one of them. The tests
 * share no state; the two tables are run as one test per entry, named after the entry.
 */
#include "card_rows.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace app {
namespace {

// --- Reading a cards file -----------------------------------------------------------------------

TEST(ParseCardsFile, ReadsEveryFieldAndDefaultsTheOptionalOnes) {
  // The first card gives each optional field a value other than its default, and the second gives
  // none of them, so a default cannot pass for a value that was read.
  const CardsFile file = parse_cards_file(R"({
    "refresh_state": "Error",
    "cards": [
      {"title": "Harbour", "image": "harbour.png", "partial_data": true, "selection": "Selected",
       "notes": [{"aux_text": "pinned", "body": "first"}, {"body": "second"}]},
      {"title": "港の調査", "image": null, "notes": []}
    ]})");

  EXPECT_EQ(file.refresh_state, RefreshState::Error);
  ASSERT_EQ(file.cards.size(), 2u);
  const CardInput& full = file.cards[0];
  EXPECT_EQ(full.title, "Harbour");
  // An optional compared with a string is equal only when it holds one, so this also shows that
  // the image is present.
  EXPECT_EQ(full.image, "harbour.png");
  EXPECT_TRUE(full.partial_data);
  EXPECT_EQ(full.selection, SelectionState::Selected);
  ASSERT_EQ(full.notes.size(), 2u);
  EXPECT_EQ(full.notes[0].aux_text, "pinned");
  EXPECT_EQ(full.notes[0].body, "first");
  EXPECT_EQ(full.notes[1].aux_text, "");

  const CardInput& bare = file.cards[1];
  EXPECT_EQ(bare.title, "港の調査");
  EXPECT_EQ(bare.image, std::nullopt);
  EXPECT_FALSE(bare.partial_data);
  EXPECT_EQ(bare.selection, SelectionState::None);
  EXPECT_TRUE(bare.notes.empty());
}

// "title" comes in two cards and "body" in two notes, so a duplicate check that remembered names
// beyond the end of their object would refuse this file.
TEST(ParseCardsFile, TheSameKeyInDifferentObjectsIsNoDuplicate) {
  const CardsFile file = parse_cards_file(R"({"cards": [
      {"title": "a", "image": null, "notes": [{"body": "x"}, {"body": "y"}]},
      {"title": "b", "image": null, "notes": []}]})");
  EXPECT_EQ(file.cards.size(), 2u);
}

// An empty list of cards is enough here: "cards" itself is required, but may hold nothing.
TEST(ParseCardsFile, RefreshStateDefaultsToIdle) {
  EXPECT_EQ(parse_cards_file(R"({"cards": []})").refresh_state, RefreshState::Idle);
}

// One file that must be refused, with the whole message expected. The views point at string
// literals, which outlive the tests. `name` ends up in the test's name, so it must be unique in
// the table and made of letters and digits.
struct BadFile {
  std::string_view name;
  std::string_view json;
  std::string_view message;
};

class ParseCardsFileRejects : public testing::TestWithParam<BadFile> {};

// Only CardsFileError is caught, so any other exception escapes and GoogleTest reports it as a
// failure. Because the whole message is compared, a change of wording in the reader, or in the
// JSON library's syntax errors, needs a change in the table.
TEST_P(ParseCardsFileRejects, WithOneLineNamingTheProblem) {
  try {
    // The cast drops the result, which is [[nodiscard]]; the next line is reached only when
    // nothing was thrown.
    static_cast<void>(parse_cards_file(GetParam().json));
    FAIL() << "accepted " << GetParam().json;
  } catch (const CardsFileError& error) {
    const std::string message = error.what();
    EXPECT_EQ(message, GetParam().message);
    EXPECT_EQ(message.find('\n'), std::string::npos);
  }
}

// Columns count from 1: the unfinished file of NotJson is 11 characters long, so its end is at
// column 12, and the second object of BytesAfterTheDocument starts at column 15. Some entries also
// fix which problem wins. NumberBeyondDouble has an unknown field "count" as well, and
// DuplicateNoteKey has a first note without a body, yet the number and the duplicate are reported,
// because parse_strict_json() runs before the fields are looked at. The two LineBreak entries have
// breaks in a key and in a value, which the message must show escaped.
INSTANTIATE_TEST_SUITE_P(
    CardsFiles, ParseCardsFileRejects,
    testing::Values(
        BadFile{"NotJson", R"({"cards": [)",
                "not valid JSON: parse error at line 1, column 12: syntax error while parsing "
                "value - unexpected end of input; expected '[', '{', or a literal"},
        BadFile{"TopLevelArray", "[]",
                R"(the top level must be an object with a "cards" list, not an array)"},
        BadFile{"NoCards", R"({"refresh_state": "Idle"})",
                R"(the top level: no "cards" field; add it, a list of cards)"},
        BadFile{"CardsNotArray", R"({"cards": {}})",
                "cards: must be an array of cards, not an object"},
        BadFile{"CardNotObject", R"({"cards": [3]})", "cards[0]: must be an object, not a number"},
        BadFile{"NoTitle", R"({"cards": [{"image": null, "notes": []}]})",
                R"(cards[0]: no "title" field; add it, the card's title)"},
        BadFile{"TitleNotString", R"({"cards": [{"title": 1, "image": null, "notes": []}]})",
                "cards[0].title: must be a string, not a number"},
        BadFile{"TitleNull", R"({"cards": [{"title": null, "image": null, "notes": []}]})",
                "cards[0].title: must be a string, not null"},
        BadFile{
            "NoImage", R"({"cards": [{"title": "t", "notes": []}]})",
            R"(cards[0]: no "image" field; add it, a path to the card's image, or null for none)"},
        BadFile{"ImageNotPath", R"({"cards": [{"title": "t", "image": false, "notes": []}]})",
                "cards[0].image: must be a path or null, not a boolean"},
        BadFile{
            "NoNotes",
            R"({"cards": [{"title": "t", "image": null, "notes": []}, {"title": "u", "image": null}]})",
            R"(cards[1]: no "notes" field; add it, a list of notes (it may be empty))"},
        BadFile{"NotesNotArray", R"({"cards": [{"title": "t", "image": null, "notes": "x"}]})",
                "cards[0].notes: must be an array of notes, not a string"},
        BadFile{"NoteNotObject", R"({"cards": [{"title": "t", "image": null, "notes": ["x"]}]})",
                R"(cards[0].notes[0]: must be an object like {"body": "..."}, not a string)"},
        BadFile{"NoteWithoutBody",
                R"({"cards": [{"title": "t", "image": null, "notes": [{"aux_text": ""}]}]})",
                R"(cards[0].notes[0]: no "body" field; add it, the note's text)"},
        BadFile{
            "AuxTextNotString",
            R"({"cards": [{"title": "t", "image": null, "notes": [{"body": "", "aux_text": 2}]}]})",
            "cards[0].notes[0].aux_text: must be a string, not a number"},
        BadFile{"PartialDataNotBoolean",
                R"({"cards": [{"title": "t", "image": null, "notes": [], "partial_data": "yes"}]})",
                "cards[0].partial_data: must be true or false, not a string"},
        BadFile{
            "UnknownSelection",
            R"({"cards": [{"title": "t", "image": null, "notes": [], "selection": "hovered"}]})",
            R"(cards[0].selection: "hovered" is not a selection state; use one of Hovered, Selected, None)"},
        BadFile{
            "UnknownRefreshState", R"({"refresh_state": "Busy", "cards": []})",
            R"(refresh_state: "Busy" is not a refresh state; use one of Idle, Refreshing, Error)"},
        BadFile{"NumberBeyondDouble", R"({"cards": [], "count": 1e400})",
                "a number is too large to read: number overflow parsing '1e400'"},
        BadFile{"BytesAfterTheDocument", R"({"cards": []} {})",
                "not valid JSON: parse error at line 1, column 15: syntax error while parsing "
                "value - unexpected '{'; expected end of input"},
        BadFile{"UnknownTopLevelField", R"({"cards": [], "refresh": "Idle"})",
                R"(the top level: unknown field "refresh"; the fields of a cards file are )"
                "refresh_state, cards"},
        BadFile{"MisspeltCardField",
                R"({"cards": [{"title": "t", "image": null, "notes": [], "Selection": "None"}]})",
                R"(cards[0]: unknown field "Selection"; the fields of a card are title, image, )"
                "notes, partial_data, selection"},
        BadFile{
            "UnknownNoteField",
            R"({"cards": [{"title": "t", "image": null, "notes": [{"body": "", "text": ""}]}]})",
            R"(cards[0].notes[0]: unknown field "text"; the fields of a note are aux_text, body)"},
        BadFile{"DuplicateTopLevelKey", R"({"cards": [], "cards": []})",
                R"(the top level: the field "cards" appears twice; keep one)"},
        BadFile{"DuplicateCardKeyInTheSecondCard",
                R"({"cards": [{"title": "t", "image": null, "notes": []},)"
                R"( {"title": "t", "image": null, "notes": [], "title": "u"}]})",
                R"(cards[1]: the field "title" appears twice; keep one)"},
        BadFile{
            "DuplicateNoteKey",
            R"({"cards": [{"title": "t", "image": null, "notes": [{}, {"body": "", "body": ""}]}]})",
            R"(cards[0].notes[1]: the field "body" appears twice; keep one)"},
        BadFile{"LineBreakInTheKeyOfAnEnclosingObject", R"({"a\r\nb": {"x": 1, "x": 2}})",
                R"(a\r\nb: the field "x" appears twice; keep one)"},
        BadFile{"LineBreakInAName", R"({"refresh_state": "Idle\nError", "cards": []})",
                R"(refresh_state: "Idle\nError" is not a refresh state; use one of Idle, )"
                "Refreshing, Error"}),
    [](const testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

// --- Rows ---------------------------------------------------------------------------------------

TEST(CardPreview, TakesPreviewFromTheFirstNoteAndKeepsTheRest) {
  const CardInput card{
      .title = "Survey",
      .image = "survey.png",
      .notes = {{.aux_text = "", .body = "  two\n\twords "}, {.aux_text = "", .body = "ignored"}},
      .partial_data = false,
      .selection = SelectionState::Hovered,
  };
  // `card` is const and so is copied into the parameter; card_preview() moves from its own copy.
  const CardPreview row = card_preview(card);
  EXPECT_EQ(row.title, "Survey");
  EXPECT_EQ(row.image, "survey.png");
  EXPECT_EQ(row.selection, SelectionState::Hovered);
  // The blanks at both ends are dropped, and the line break and tab between the words become one
  // space.
  EXPECT_EQ(row.preview, "two words");
  EXPECT_EQ(row.state, CardState::Ready);
  // The details view shows every note as entered, not the flattened preview.
  ASSERT_EQ(row.notes.size(), 2U);
  EXPECT_EQ(row.notes[0].body, "  two\n\twords ");
  EXPECT_EQ(row.notes[1].body, "ignored");
}

TEST(CardPreview, BlankNoteShowsMissing) {
  // The note has only spaces and a line break, and the card has no image either: the state is
  // MissingNote, so a blank note comes before a missing image.
  const CardInput card{.title = "Blank", .image = std::nullopt, .notes = {{"", " \n "}}};
  const CardPreview row = card_preview(card);
  EXPECT_EQ(row.preview, "Missing");
  EXPECT_EQ(row.state, CardState::MissingNote);
}

// A card with an image shows state_without_image once its image fails to decode: the state of
// the same card without an image, which a blank note still outranks.
struct StatesCase {
  std::string_view name;
  std::string_view body;
  bool partial_data;
  CardState state;
  CardState state_without_image;
};

class CardPreviewOfACardWithAnImage : public testing::TestWithParam<StatesCase> {};

TEST_P(CardPreviewOfACardWithAnImage, GivesTheStateItWouldHaveWithoutIt) {
  const StatesCase& c = GetParam();
  const CardPreview row =
      card_preview(CardInput{.title = "t",
                             .image = "t.png",
                             .notes = {{.aux_text = "", .body = std::string(c.body)}},
                             .partial_data = c.partial_data});
  EXPECT_EQ(row.state, c.state);
  EXPECT_EQ(row.state_without_image, c.state_without_image);
}

// Together the entries show which state wins. With partial data and an image the card is
// MissingPartialData, but without the image it is MissingImage, so a missing image comes before
// partial data; a blank note comes before a missing image, giving MissingNote either way.
INSTANTIATE_TEST_SUITE_P(
    States, CardPreviewOfACardWithAnImage,
    testing::Values(
        StatesCase{"Complete", "note", false, CardState::Ready, CardState::MissingImage},
        StatesCase{"Partial", "note", true, CardState::MissingPartialData, CardState::MissingImage},
        StatesCase{"BlankNote", " ", false, CardState::MissingNote, CardState::MissingNote}),
    [](const testing::TestParamInfo<StatesCase>& info) { return std::string(info.param.name); });

// A card from a folder of notes carries its path; one from a cards file has none.
TEST(RowsJson, SpellsStatesByNameAndKeepsUtf8) {
  // These rows do not come from card_preview(): the first has a preview but no notes, which shows
  // that rows_json() writes the members as they stand and derives nothing. The first has no path
  // and the second has one, so both forms of a row are covered.
  const std::vector<CardPreview> rows{
      {.title = "港",
       .image = std::nullopt,
       .selection = SelectionState::Selected,
       .preview = "メモ",
       .state = CardState::MissingImage,
       .state_without_image = CardState::MissingImage,
       .notes = {},
       .path = std::nullopt},
      {.title = "b",
       .image = "b.png",
       .selection = SelectionState::None,
       .preview = "p",
       .state = CardState::MissingPartialData,
       .state_without_image = CardState::MissingImage,
       .notes = {{.aux_text = "pinned", .body = "first\n  line"}, {.aux_text = "", .body = ""}},
       .path = "notes/b.md"},
  };
  const std::string text = rows_json(RefreshState::Refreshing, rows);
  // Looked for in the raw text, because parsing would turn an escaped form back into the same
  // characters and hide the difference.
  EXPECT_NE(text.find("メモ"), std::string::npos) << text;

  // Parsed values are compared, so spacing and the order of members do not matter here, but an
  // extra member does: a null "path" in the first card would fail.
  const nlohmann::json parsed = nlohmann::json::parse(text);
  const nlohmann::json expected = R"({
    "refresh_state": "Refreshing",
    "cards": [
      {"title": "港", "image": null, "selection": "Selected", "preview": "メモ",
       "state": "MissingImage", "state_without_image": "MissingImage", "notes": []},
      {"title": "b", "image": "b.png", "selection": "None", "preview": "p",
       "state": "MissingPartialData", "state_without_image": "MissingImage",
       "notes": [{"aux_text": "pinned", "body": "first\n  line"}, {"aux_text": "", "body": ""}],
       "path": "notes/b.md"}
    ]})"_json;
  EXPECT_EQ(parsed, expected);
  // No rows must still give a "cards" array, empty rather than left out or null.
  EXPECT_EQ(nlohmann::json::parse(rows_json(RefreshState::Idle, {})),
            R"({"refresh_state": "Idle", "cards": []})"_json);
}

}  // namespace
}  // namespace app
