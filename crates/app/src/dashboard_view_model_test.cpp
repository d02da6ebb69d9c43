/*
 * Checks the view model's enumerations, version, card state, previews and text functions against
 * expectations written out by hand. Preview cases are tables of PreviewCase rows, built by ready()
 * and missing() and run by one parameterised test through every kernel that
 * detail::supported_kernels() lists, so a kernel is tested even when the dispatch would not choose
 * it. Two further tests generate texts around the 80-character limit and work out the expected
 * preview from the list of characters, not from the code under test. The public functions, which
 * use the dispatched kernel, are called directly in a few tests besides.
 */
#include "app/dashboard_view_model.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/version.hpp"
#include "detail/kernel.hpp"
#include "texts.hpp"

namespace app {
namespace {

using namespace std::string_literals;
using test_support::repeat;

// Holds white space only: the tests below expect it to flatten to nothing on its own and to a
// single space between two words.
const std::string ALL_WHITE_SPACE = test_support::all_white_space();
const std::string SENTENCE{test_support::SENTENCE};

// Three bytes in UTF-8 but one character, so a preview that holds it can have more than 80 bytes
// and still be whole.
const std::string REPLACEMENT = "\uFFFD";

// --- Enumerations -------------------------------------------------------------------------------

template <typename State>
struct Variant {
  State state{};
  std::uint8_t value = 0;
  std::string_view name;
};

// What each variant must be, row for row beside the view model's own list of the variants: a
// variant added to the list without a row here fails to compile.
constexpr std::array<Variant<CardState>, CARD_STATES.size()> EXPECTED_CARD_STATES{{
    {CardState::Ready, 0, "Ready"},
    {CardState::MissingImage, 1, "MissingImage"},
    {CardState::MissingNote, 2, "MissingNote"},
    {CardState::MissingPartialData, 3, "MissingPartialData"},
}};
constexpr std::array<Variant<RefreshState>, REFRESH_STATES.size()> EXPECTED_REFRESH_STATES{{
    {RefreshState::Idle, 0, "Idle"},
    {RefreshState::Refreshing, 1, "Refreshing"},
    {RefreshState::Error, 2, "Error"},
}};
constexpr std::array<Variant<SelectionState>, SELECTION_STATES.size()> EXPECTED_SELECTION_STATES{{
    {SelectionState::Hovered, 0, "Hovered"},
    {SelectionState::Selected, 1, "Selected"},
    {SelectionState::None, 2, "None"},
}};

// One byte each, so the 256 values that expect_names_only_for() walks are all the values a state
// can hold.
static_assert(sizeof(CardState) == 1 && sizeof(RefreshState) == 1 && sizeof(SelectionState) == 1);

// Checks one enumeration row by row: its place in the view model's list, its number, its name and
// its streamed form. N is deduced from both arrays, so two lists of different lengths do not
// compile.
template <typename State, std::size_t N>
void expect_variants(const std::array<State, N>& listed,
                     const std::array<Variant<State>, N>& variants) {
  for (std::size_t i = 0; i < N; ++i) {
    const Variant<State>& variant = variants[i];
    SCOPED_TRACE(variant.name);
    EXPECT_EQ(listed[i], variant.state) << "the view model lists its variants out of order";
    EXPECT_EQ(static_cast<std::uint8_t>(variant.state), variant.value);
    EXPECT_EQ(display_name(variant.state), variant.name);
    std::ostringstream streamed;
    streamed << variant.state;
    EXPECT_EQ(streamed.str(), variant.name);
    // Compares every ordered pair, a variant with itself included: two states must be equal
    // exactly when their numbers are. The four card states make 16 comparisons.
    for (const auto& other : variants) {
      EXPECT_EQ(variant.state == other.state, variant.value == other.value)
          << variant.name << " against " << other.name;
    }
  }
}

TEST(StateEnumerations, VariantsHaveTheirValuesNamesAndEquality) {
  expect_variants(CARD_STATES, EXPECTED_CARD_STATES);
  expect_variants(REFRESH_STATES, EXPECTED_REFRESH_STATES);
  expect_variants(SELECTION_STATES, EXPECTED_SELECTION_STATES);
}

// A variant added to an enumeration needs a display name (the switch over it warns without
// one), and then fails here until the enumeration's list of variants has it too.
template <typename State, std::size_t N>
void expect_names_only_for(const std::array<State, N>& listed, std::string_view unnamed) {
  // The counter is wider than the states' one byte: a std::uint8_t would wrap from 255 to 0 and
  // the loop would never end.
  for (unsigned value = 0; value <= 0xFFU; ++value) {
    const bool named = display_name(static_cast<State>(value)) != unnamed;
    // Fails in both directions. With four listed card states, 0 to 3 must have a name and 4 to 255
    // must not; a fifth variant that has a name but is not in the list makes `named` true for 4
    // while 4 < 4 is false.
    EXPECT_EQ(named, value < listed.size()) << "the value " << value;
  }
}

// The strings must match the fallbacks of display_name() to the letter. If one differs, every
// value looks named and all those past the end of the list fail.
TEST(StateEnumerations, EveryNamedVariantIsListed) {
  expect_names_only_for(CARD_STATES, "CardState(invalid)");
  expect_names_only_for(REFRESH_STATES, "RefreshState(invalid)");
  expect_names_only_for(SELECTION_STATES, "SelectionState(invalid)");
}

// Only the selection default differs from its zero value: `SelectionState{}` is Hovered, whereas
// Idle is itself 0.
TEST(StateEnumerations, DefaultsAreIdleAndNoneNotTheZeroValue) {
  EXPECT_EQ(DEFAULT_REFRESH_STATE, RefreshState::Idle);
  EXPECT_EQ(DEFAULT_SELECTION_STATE, SelectionState::None);
  EXPECT_NE(DEFAULT_SELECTION_STATE, SelectionState::Hovered);
  EXPECT_NE(DEFAULT_SELECTION_STATE, SelectionState::Selected);
  EXPECT_NE(DEFAULT_SELECTION_STATE, SelectionState{});
}

// --- The version -------------------------------------------------------------------------------

// The library, its header's macros and the project's VERSION file name one version.
TEST(Version, LibraryHeaderAndVersionFileAgree) {
  EXPECT_EQ(version(), APP_VERSION_STRING);
  // Puts the three numeric macros together, so that they cannot drift from the string macro
  // unnoticed.
  EXPECT_EQ(version(), std::to_string(APP_VERSION_MAJOR) + "." + std::to_string(APP_VERSION_MINOR) +
                           "." + std::to_string(APP_VERSION_PATCH));
  // Only the first line counts, and std::getline() drops its line feed. A file that cannot be
  // opened fails the assertion below, which names the path.
  std::ifstream version_file{PROJECT_VERSION_FILE};
  std::string project_version;
  ASSERT_TRUE(std::getline(version_file, project_version)) << PROJECT_VERSION_FILE;
  EXPECT_EQ(version(), project_version);
}

// --- The state a card shows ---------------------------------------------------------------------

struct StateCase {
  // Becomes part of the test's name, so it must be unique among the rows and hold only letters,
  // digits and underscores.
  std::string_view name;
  CardState preview_state;
  bool has_image;
  bool partial_data;
  CardState expected;
};

class CardStateOf : public testing::TestWithParam<StateCase> {};

// The preview text is left empty because card_state() reads only the state of the preview.
TEST_P(CardStateOf, FollowsTheOrderNoteImagePartial) {
  const StateCase& c = GetParam();
  EXPECT_EQ(
      card_state(NotePreview{.preview = "", .state = c.preview_state}, c.has_image, c.partial_data),
      c.expected);
}

// A ready note is tried with all four combinations of the two flags. A missing note is tried with
// two: nothing else lacking, and everything else lacking, where it must still win.
INSTANTIATE_TEST_SUITE_P(
    Cards, CardStateOf,
    testing::Values(
        StateCase{"Complete", CardState::Ready, true, false, CardState::Ready},
        StateCase{"NoImage", CardState::Ready, false, false, CardState::MissingImage},
        StateCase{"Partial", CardState::Ready, true, true, CardState::MissingPartialData},
        StateCase{"NoImageAndPartial", CardState::Ready, false, true, CardState::MissingImage},
        StateCase{"NoNote", CardState::MissingNote, true, false, CardState::MissingNote},
        StateCase{"NoNoteNoImagePartial", CardState::MissingNote, false, true,
                  CardState::MissingNote}),
    [](const testing::TestParamInfo<StateCase>& info) { return std::string(info.param.name); });

// --- note_preview
// ---------------------------------------------------------------------------------

struct PreviewCase {
  // Doubles as the test's name through the generators below, so it must be unique within its suite
  // and hold no spaces or hyphens.
  std::string name;
  std::vector<NoteEntry> entries;
  std::string preview;
  CardState state;
};

// Lets GoogleTest print a case by its name in reports instead of dumping the object's bytes.
std::ostream& operator<<(std::ostream& out, const PreviewCase& c) { return out << c.name; }

// Makes the entries of a card with a single note, whose aux_text is empty.
std::vector<NoteEntry> note(std::string body) { return {NoteEntry{"", std::move(body)}}; }

PreviewCase ready(std::string name, std::string body, std::string preview) {
  return {std::move(name), note(std::move(body)), std::move(preview), CardState::Ready};
}

// Spells the label out instead of using MISSING_LABEL, so a changed constant fails these cases.
PreviewCase missing(std::string name, std::vector<NoteEntry> entries) {
  return {std::move(name), std::move(entries), "Missing", CardState::MissingNote};
}

class NotePreviewTest : public testing::TestWithParam<PreviewCase> {};

// Passes each kernel explicitly instead of relying on the dispatch. The trace names the kernel,
// since the test's name tells only the case.
TEST_P(NotePreviewTest, GivesPreviewAndStateWithEveryKernel) {
  const PreviewCase& c = GetParam();
  for (const detail::Kernel* kernel : detail::supported_kernels()) {
    SCOPED_TRACE(kernel->name);
    const NotePreview result = detail::note_preview_with(*kernel, c.entries);
    EXPECT_EQ(result.preview, c.preview);
    EXPECT_EQ(result.state, c.state);
    EXPECT_LE(char_count(result.preview), PREVIEW_MAX_CHARS);
  }
}

// Nothing usable in the first entry means a missing note, even when a second entry has text. The
// three hundred spaces are longer than the limit as entered, yet flatten to nothing.
INSTANTIATE_TEST_SUITE_P(MissingNote, NotePreviewTest,
                         testing::Values(missing("NoEntries", {}), missing("EmptyBody", note("")),
                                         missing("EmptyBodyBeforeAFullOne",
                                                 {{"", ""}, {"", "second note"}}),
                                         missing("SpacesTabsLineFeeds", note("  \t\n \r\n ")),
                                         missing("NoBreakSpace", note("\u00A0\u00A0")),
                                         missing("IdeographicSpace", note("\u3000")),
                                         missing("EveryWhiteSpaceCharacter", note(ALL_WHITE_SPACE)),
                                         missing("ThreeHundredSpaces", note(std::string(300, ' '))),
                                         missing("WhiteSpaceBeforeAFullSecondEntry",
                                                 {{"", " \n "}, {"", "second note"}})),
                         [](const auto& info) { return info.param.name; });

// Length is judged after flattening: "short", 200 spaces and "words" are 210 characters as entered
// but 11 once flattened. The s suffix on the control characters' text matters, because without it
// the std::string would end at the embedded NUL.
INSTANTIATE_TEST_SUITE_P(
    Flattening, NotePreviewTest,
    testing::Values(
        ready("WordsAcrossSpacesLineFeedsAndTabs", "  this\n\nnote\thas  ", "this note has"),
        ready("EveryWhiteSpaceCharacterSeparatesOnce", "a" + ALL_WHITE_SPACE + "b", "a b"),
        ready("ZeroWidthSpaceIsPartOfTheWord", "zero\u200Bwidth joiner\u200D",
              "zero\u200Bwidth joiner\u200D"),
        ready("ControlCharactersPassThrough", "nul\0byte \x7F"s, "nul\0byte \x7F"s),
        ready("LongOnlyThroughWhitespaceRuns", "short" + std::string(200, ' ') + "words",
              "short words"),
        ready("CarriageReturnLineFeed", "first line\r\nsecond line\r\n", "first line second line"),
        PreviewCase{
            "LaterEntriesAreNotRead", {{"", "first"}, {"", "second"}}, "first", CardState::Ready},
        PreviewCase{"AuxTextIsNotRead",
                    {{"aux text\n that is long " + std::string(100, 'x'), "body"}},
                    "body",
                    CardState::Ready}),
    [](const auto& info) { return info.param.name; });

// The limit applies to the flattened text, separators included. In the last case 40 + 1 + 40 makes
// 81 characters, so the cut keeps 40, the space and 36. A space that lands on the 77th place stays
// in front of the dots, and a combining mark is a character of its own, so the cut may leave it
// behind.
INSTANTIATE_TEST_SUITE_P(
    Length, NotePreviewTest,
    testing::Values(
        ready("EightyCharactersAreWhole", std::string(80, 'a'), std::string(80, 'a')),
        ready("EightyOneCharactersAreCut", std::string(81, 'a'), std::string(77, 'a') + "..."),
        ready("EightyTwoByteCharactersAreWhole", repeat("\u00E9", 80), repeat("\u00E9", 80)),
        ready("EightyOneTwoByteCharactersAreCut", repeat("\u00E9", 81),
              repeat("\u00E9", 77) + "..."),
        ready("FourByteCharactersAreCutWhole", repeat("\U0001F600", 90),
              repeat("\U0001F600", 77) + "..."),
        ready("SentenceIsCutInsideStill", SENTENCE,
              "this note has many words and should be flattened into a single line while sti..."),
        ready("SpaceAtTheSeventySeventhCharacterIsKept",
              std::string(76, 'a') + " " + std::string(10, 'b'), std::string(76, 'a') + " ..."),
        ready("SeparatorMakesTheEightyFirstCharacter", std::string(80, 'a') + "\n\nb",
              std::string(77, 'a') + "..."),
        ready("TrailingWhitespaceDoesNotCount", std::string(80, 'a') + " \n\t",
              std::string(80, 'a')),
        ready("CutMaySeparateACombiningMark",
              std::string(76, 'a') + "e\u0301" + std::string(10, 'b'),
              std::string(76, 'a') + "e..."),
        ready("CutCountsAfterFlattening",
              "  " + std::string(40, 'a') + "\n\n\n" + std::string(40, 'b') + "  ",
              std::string(40, 'a') + " " + std::string(36, 'b') + "...")),
    [](const auto& info) { return info.param.name; });

// The 80-character limit and the 77-character cut, at, one below and one above each, in
// characters of every encoded length: `split` characters of one kind followed by characters of
// another, so that the cut falls right after, right before and between multi-byte characters.
// The longest texts put blocks of ASCII after 80 four-byte characters, the most the preview can
// hold before it knows the text is too long.
struct CharacterKind {
  // Used only in trace messages, so unlike the names of parameterised cases it may contain a
  // hyphen.
  std::string_view name;
  // The two characters of a kind have the same encoded length but differ, so a cut that is off by
  // one across the split shows in the result.
  std::string_view leading;
  std::string_view trailing;
};

constexpr std::array<CharacterKind, 4> CHARACTER_KINDS{{
    {"ascii", "a", "b"},
    {"two-byte", "\u00E9", "\u00FC"},
    {"three-byte", "\u4E2D", "\u6587"},
    {"four-byte", "\U0001F600", "\U0001F680"},
}};

TEST(NotePreviewLimits, CutsAfterEightyCharactersOfEveryEncodedLength) {
  // Written as numbers instead of taken from the header, so that changing the header's limits
  // fails here.
  constexpr std::size_t LIMIT = 80;
  constexpr std::size_t KEPT = 77;
  // 79, 80, 81, 82 and 100 characters: the first two must come back whole, the others cut.
  constexpr std::array<std::size_t, 5> TOTALS{LIMIT - 1, LIMIT, LIMIT + 1, LIMIT + 2, LIMIT + 20};
  constexpr std::array<std::size_t, 5> SPLITS{1, KEPT - 1, KEPT, KEPT + 1, LIMIT};
  for (const CharacterKind& first : CHARACTER_KINDS) {
    for (const CharacterKind& then : CHARACTER_KINDS) {
      for (const std::size_t total : TOTALS) {
        for (const std::size_t split : SPLITS) {
          // Without this skip `total - split` would wrap around: 79 - 80 is a huge std::size_t,
          // not -1. It is the one combination of the two lists that is left out.
          if (split > total) {
            continue;
          }
          SCOPED_TRACE(testing::Message() << split << " " << first.name << " then " << total - split
                                          << " " << then.name << " characters");
          const std::string body =
              repeat(first.leading, split) + repeat(then.trailing, total - split);
          // Capped at KEPT, which also keeps the subtraction below from wrapping. For 81
          // characters split at 78, the preview is 77 leading characters, no trailing ones and the
          // dots; for 100 split at 1, it is 1 leading and 76 trailing.
          const std::size_t kept_first = std::min(split, KEPT);
          const std::string expected = total <= LIMIT
                                           ? body
                                           : repeat(first.leading, kept_first) +
                                                 repeat(then.trailing, KEPT - kept_first) + "...";
          const NotePreview result = note_preview(note(body));
          EXPECT_EQ(result.preview, expected);
          EXPECT_EQ(result.state, CardState::Ready);
          // Confirms that the body has the length the case claims, counted in characters and not
          // in bytes.
          EXPECT_EQ(char_count(body), total);
          // The body has no white space and is well formed, so flattening must return it
          // unchanged, and unshortened beyond 80 characters too.
          EXPECT_EQ(flatten_whitespace(body), body);
        }
      }
    }
  }
}

// The preview fills up inside a block: after every count of ASCII characters up to two blocks
// of the widest kernel, characters of each encoded length, alone or with whitespace that the
// block compacts, go past the limit. The kernel must cut the block at the last character the
// preview takes, whichever lane it is in.
struct RepeatedPiece {
  // For the trace messages only.
  std::string_view name;
  std::string_view piece;
  // One element for each character of the flattened text, not for each byte: an emoji with two
  // line breaks is 6 bytes but gives two elements, the emoji and one space.
  std::vector<std::string_view> flattened;  // The characters of the piece once flattened.
};

TEST(NotePreviewLimits, TheCutFallsInEveryLaneOfABlockWithEveryKernel) {
  constexpr std::size_t KEPT = 77;
  // Takes every text past the limit by itself: even without leading ASCII, 90 pieces flatten to
  // more than 80 characters.
  constexpr std::size_t REPEATS = 90;
  const std::array<RepeatedPiece, 5> pieces{{
      {"two-byte", "\u00E9", {"\u00E9"}},
      {"three-byte", "\u4E2D", {"\u4E2D"}},
      {"four-byte", "\U0001F600", {"\U0001F600"}},
      {"three-byte and U+3000", "\u4E2D\u3000", {"\u4E2D", " "}},
      {"four-byte and two line breaks", "\U0001F600\n\n", {"\U0001F600", " "}},
  }};
  for (const RepeatedPiece& piece : pieces) {
    // Each further ASCII character moves the pieces one byte along within the blocks. Zero is
    // included, so a text may also begin with a multi-byte character.
    for (std::size_t ascii = 0; ascii <= 2 * detail::MAX_BLOCK_SIZE; ++ascii) {
      SCOPED_TRACE(testing::Message() << ascii << " ASCII characters, then " << piece.name);
      // The flattened text as a list of characters, so that the expected cut can be found by
      // counting elements, whatever their encoded lengths. The views point into string literals,
      // which outlive the list.
      std::vector<std::string_view> flat_chars(ascii, "a");
      for (std::size_t i = 0; i < REPEATS; ++i) {
        flat_chars.insert(flat_chars.end(), piece.flattened.begin(), piece.flattened.end());
      }
      const std::string body = std::string(ascii, 'a') + repeat(piece.piece, REPEATS);
      std::string expected;
      // In range for every text, as the list has at least 90 elements. With 3 ASCII characters and
      // the two-byte piece, the loop takes "aaa" and 74 of the two-byte characters; from 77 ASCII
      // characters on, it takes nothing else.
      for (std::size_t i = 0; i < KEPT; ++i) {
        expected += flat_chars[i];
      }
      expected += "...";
      for (const detail::Kernel* kernel : detail::supported_kernels()) {
        SCOPED_TRACE(kernel->name);
        // An assertion instead of an expectation: the first mismatch ends the test, where a broken
        // kernel could otherwise report a failure for nearly every text.
        ASSERT_EQ(detail::note_preview_with(*kernel, note(body)).preview, expected);
      }
    }
  }
}

// Each maximal ill-formed subsequence becomes one U+FFFD and counts as one character.
INSTANTIATE_TEST_SUITE_P(
    IllFormedUtf8, NotePreviewTest,
    testing::Values(ready("TruncatedSequence", "a\xE2\x82 b", "a" + REPLACEMENT + " b"),
                    ready("TruncatedFourByteSequence", "\xF0\x9F\x98", REPLACEMENT),
                    ready("OverlongTwoByte", "\xC0\xAF", repeat(REPLACEMENT, 2)),
                    ready("OverlongThreeByte", "\xE0\x80\xAF", repeat(REPLACEMENT, 3)),
                    ready("Surrogate", "\xED\xA0\x80", repeat(REPLACEMENT, 3)),
                    ready("BeyondU10FFFF", "\xF4\x90\x80\x80", repeat(REPLACEMENT, 4)),
                    ready("InvalidLeadByte", "\xF5\xFF", repeat(REPLACEMENT, 2)),
                    ready("StrayContinuation", "x\x80y", "x" + REPLACEMENT + "y"),
                    ready("TruncatedWhiteSpaceIsNotWhiteSpace", "\xE3\x80", REPLACEMENT),
                    ready("AtTheCut", std::string(76, 'a') + "\xF0\x9F\x98" + std::string(10, 'b'),
                          std::string(76, 'a') + REPLACEMENT + "..."),
                    ready("JustAfterTheCut", std::string(77, 'a') + "\x80\x80\x80\x80",
                          std::string(77, 'a') + "..."),
                    ready("AtTheEndWithinTheLimit", std::string(79, 'a') + "\xE2\x82",
                          std::string(79, 'a') + REPLACEMENT),
                    ready("AtTheEndBeyondTheLimit", std::string(80, 'a') + "\x80",
                          std::string(77, 'a') + "...")),
    [](const auto& info) { return info.param.name; });

// Goes through the dispatched kernel with a list whose other entries all have usable text, none of
// which may show.
TEST(NotePreview, ManyEntriesReadOnlyTheFirst) {
  std::vector<NoteEntry> entries(100'000, NoteEntry{"", "later"});
  entries.front().body = "first";
  EXPECT_EQ(note_preview(entries).preview, "first");
}

// --- flatten_whitespace and char_count ----------------------------------------------------------

TEST(FlattenWhitespace, KeepsEveryWordOfALongText) {
  // 700 bytes that flatten to 499: each word is followed by a run of three white space characters,
  // which becomes one space, and the run at the very end is trimmed. The result is far beyond the
  // preview's limit, which must not apply here.
  const std::string words = repeat("word\n\t ", 100);
  std::string expected = repeat("word ", 100);
  // Drops the space after the last word, since no white space may remain at the end.
  expected.pop_back();
  for (const detail::Kernel* kernel : detail::supported_kernels()) {
    EXPECT_EQ(detail::flatten_whitespace_with(*kernel, words), expected) << kernel->name;
  }
  // The public function must give the same result with whichever kernel the dispatch picks.
  EXPECT_EQ(flatten_whitespace(words), expected);
}

TEST(FlattenWhitespace, ReplacesIllFormedBytesAndTrims) {
  const std::string replaced_and_trimmed = REPLACEMENT + " " + REPLACEMENT;
  for (const detail::Kernel* kernel : detail::supported_kernels()) {
    // \xFF and \xC3 each become a U+FFFD, and U+3000 between them becomes the single space. The
    // \xC3 is a lead byte whose continuation never comes; the space after it must still be seen as
    // white space and trimmed, not swallowed with it.
    EXPECT_EQ(detail::flatten_whitespace_with(*kernel, " \xFF\u3000\xC3 "), replaced_and_trimmed)
        << kernel->name;
    EXPECT_EQ(detail::flatten_whitespace_with(*kernel, ALL_WHITE_SPACE), "") << kernel->name;
  }
}

TEST(CharCount, CountsScalarValuesAndIllFormedSequences) {
  EXPECT_EQ(char_count(""), 0U);
  EXPECT_EQ(char_count("ascii"), 5U);
  // Nine bytes, of 2, 3 and 4 for each character. The U+3000 counts like any other, because
  // char_count() does not flatten.
  EXPECT_EQ(char_count("\u00E9\u3000\U0001F600"), 3U);
  // No well-formed sequence begins with E0 80, so the lead byte stands alone and each of the two
  // continuation bytes after it counts separately.
  EXPECT_EQ(char_count("\xE0\x80\xAF"), 3U);
  // The start of a valid four-byte sequence that lacks its last byte: the three bytes together are
  // one ill-formed sequence.
  EXPECT_EQ(char_count("\xF0\x9F\x98"), 1U);
}

}  // namespace
}  // namespace app
