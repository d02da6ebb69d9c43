#include "dashboard_view_model.hpp"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <array>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "detail/kernel.hpp"
#include "detail/white_space.hpp"

namespace app {
namespace {

using namespace std::string_literals;

std::string repeat(std::string_view piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) {
    text += piece;
  }
  return text;
}

// Every White_Space character, UTF-8 encoded.
const std::string ALL_WHITE_SPACE =
    "\t\n\v\f\r \u0085\u00A0\u1680\u2000\u2001\u2002\u2003\u2004\u2005\u2006\u2007\u2008\u2009"
    "\u200A\u2028\u2029\u202F\u205F\u3000";

const std::string SENTENCE =
    "this note has many words and should be flattened into a single line while still preserving "
    "a readable preview for rapid dashboard scanning";

const std::string REPLACEMENT = "\uFFFD";

// --- Enumerations -------------------------------------------------------------------------------

template <typename State>
struct Variant {
  State state{};
  std::uint8_t value = 0;
  std::string_view name;
};

constexpr std::array CARD_STATES{
    Variant<CardState>{CardState::Ready, 0, "Ready"},
    Variant<CardState>{CardState::MissingImage, 1, "MissingImage"},
    Variant<CardState>{CardState::MissingNote, 2, "MissingNote"},
    Variant<CardState>{CardState::MissingPartialData, 3, "MissingPartialData"},
};
constexpr std::array REFRESH_STATES{
    Variant<RefreshState>{RefreshState::Idle, 0, "Idle"},
    Variant<RefreshState>{RefreshState::Refreshing, 1, "Refreshing"},
    Variant<RefreshState>{RefreshState::Error, 2, "Error"},
};
constexpr std::array SELECTION_STATES{
    Variant<SelectionState>{SelectionState::Hovered, 0, "Hovered"},
    Variant<SelectionState>{SelectionState::Selected, 1, "Selected"},
    Variant<SelectionState>{SelectionState::None, 2, "None"},
};

static_assert(sizeof(CardState) == 1 && sizeof(RefreshState) == 1 && sizeof(SelectionState) == 1);

template <typename State, std::size_t N>
void expect_variants(const std::array<Variant<State>, N>& variants) {
  for (const auto& variant : variants) {
    SCOPED_TRACE(variant.name);
    EXPECT_EQ(static_cast<std::uint8_t>(variant.state), variant.value);
    EXPECT_EQ(display_name(variant.state), variant.name);
    std::ostringstream streamed;
    streamed << variant.state;
    EXPECT_EQ(streamed.str(), variant.name);
    for (const auto& other : variants) {
      EXPECT_EQ(variant.state == other.state, variant.value == other.value)
          << variant.name << " against " << other.name;
    }
  }
}

TEST(StateEnumerations, VariantsHaveTheirValuesNamesAndEquality) {
  expect_variants(CARD_STATES);
  expect_variants(REFRESH_STATES);
  expect_variants(SELECTION_STATES);
}

TEST(StateEnumerations, DefaultsAreIdleAndNoneNotTheZeroValue) {
  EXPECT_EQ(DEFAULT_REFRESH_STATE, RefreshState::Idle);
  EXPECT_EQ(DEFAULT_SELECTION_STATE, SelectionState::None);
  EXPECT_NE(DEFAULT_SELECTION_STATE, SelectionState::Hovered);
  EXPECT_NE(DEFAULT_SELECTION_STATE, SelectionState::Selected);
  EXPECT_NE(DEFAULT_SELECTION_STATE, SelectionState{});
}

// --- note_preview
// ---------------------------------------------------------------------------------

struct PreviewCase {
  std::string name;
  std::vector<NoteEntry> entries;
  std::string preview;
  CardState state;
};

std::ostream& operator<<(std::ostream& out, const PreviewCase& c) { return out << c.name; }

std::vector<NoteEntry> note(std::string body) { return {NoteEntry{"", std::move(body)}}; }

PreviewCase ready(std::string name, std::string body, std::string preview) {
  return {std::move(name), note(std::move(body)), std::move(preview), CardState::Ready};
}

PreviewCase missing(std::string name, std::vector<NoteEntry> entries) {
  return {std::move(name), std::move(entries), "Missing", CardState::MissingNote};
}

class NotePreviewTest : public testing::TestWithParam<PreviewCase> {};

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

TEST(NotePreview, ManyEntriesReadOnlyTheFirst) {
  std::vector<NoteEntry> entries(100'000, NoteEntry{"", "later"});
  entries.front().body = "first";
  EXPECT_EQ(note_preview(entries).preview, "first");
}

// --- flatten_whitespace and char_count ----------------------------------------------------------

TEST(FlattenWhitespace, KeepsEveryWordOfALongText) {
  const std::string words = repeat("word\n\t ", 100);
  std::string expected = repeat("word ", 100);
  expected.pop_back();
  for (const detail::Kernel* kernel : detail::supported_kernels()) {
    EXPECT_EQ(detail::flatten_whitespace_with(*kernel, words), expected) << kernel->name;
  }
  EXPECT_EQ(flatten_whitespace(words), expected);
}

TEST(FlattenWhitespace, ReplacesIllFormedBytesAndTrims) {
  const std::string replaced_and_trimmed = REPLACEMENT + " " + REPLACEMENT;
  for (const detail::Kernel* kernel : detail::supported_kernels()) {
    EXPECT_EQ(detail::flatten_whitespace_with(*kernel, " \xFF\u3000\xC3 "), replaced_and_trimmed)
        << kernel->name;
    EXPECT_EQ(detail::flatten_whitespace_with(*kernel, ALL_WHITE_SPACE), "") << kernel->name;
  }
}

TEST(CharCount, CountsScalarValuesAndIllFormedSequences) {
  EXPECT_EQ(char_count(""), 0U);
  EXPECT_EQ(char_count("ascii"), 5U);
  EXPECT_EQ(char_count("\u00E9\u3000\U0001F600"), 3U);
  EXPECT_EQ(char_count("\xE0\x80\xAF"), 3U);
  EXPECT_EQ(char_count("\xF0\x9F\x98"), 1U);
}

// The hand-written White_Space table agrees with ICU's character database on every code point.
TEST(WhiteSpace, MatchesTheUnicodeCharacterDatabase) {
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    ASSERT_EQ(detail::is_white_space(c), u_isUWhiteSpace(static_cast<UChar32>(c)) != 0)
        << "U+" << std::hex << static_cast<std::uint32_t>(c);
  }
}

}  // namespace
}  // namespace app
