/*
 * Checks how `printable` turns arbitrary bytes into one line of display text under a character
 * limit. Each table row pairs an input and a limit with the exact expected output, and a single
 * parameterized test body compares the two. The rows cover readable text kept as is, controls,
 * ill-formed bytes and direction marks escaped byte by byte, and cutting at the limit.
 */
#include "printable.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace utf8_text {
namespace {

struct PrintableCase {
  // Becomes the test's name suffix, so it must be unique in the table and hold only letters,
  // digits or underscores, as GoogleTest requires.
  std::string_view name;
  std::string_view text;
  // Counts input characters, not bytes: "港港" is six bytes yet stays below a limit of 3.
  std::size_t max_chars;
  // The "..." comes on top of the limit and is expected only when characters were left out.
  std::string_view shown;
};

class Printable : public testing::TestWithParam<PrintableCase> {};

TEST_P(Printable, ShowsTextOnOneLineWithoutControls) {
  EXPECT_EQ(printable(GetParam().text, GetParam().max_chars), GetParam().shown);
}

// The largest `std::size_t`, so no row using it reaches the limit.
constexpr std::size_t ALL = std::string_view::npos;

INSTANTIATE_TEST_SUITE_P(
    Texts, Printable,
    testing::Values(
        PrintableCase{"PlainAndNonAscii", "café 港 \u05E9", ALL, "café 港 \u05E9"},
        PrintableCase{"LineBreakTabAndEscape", "a\nb\tc\x1B[2J", ALL, "a\\x0Ab\\x09c\\x1B[2J"},
        PrintableCase{"DelAndC1Control", "a\x7F\u0085", ALL, "a\\x7F\\xC2\\x85"},
        PrintableCase{"Latin1Byte", "caf\xE9", ALL, "caf\\xE9"},
        PrintableCase{"TruncatedSequenceAtTheEnd", "a\xF0\x9F\x98", ALL, "a\\xF0\\x9F\\x98"},
        PrintableCase{"EncodedSurrogate", "\xED\xA0\x80", ALL, "\\xED\\xA0\\x80"},
        PrintableCase{"OneCharacterBelowTheLimit", "港港", 3, "港港"},
        PrintableCase{"AtTheLimit", "港港港", 3, "港港港"},
        PrintableCase{"OneCharacterOverTheLimit", "港港港港", 3, "港港港..."},
        PrintableCase{"NoCharactersAllowed", "a", 0, "..."},
        PrintableCase{"EscapedCharacterCountsOnce", "\u202E\u202Ea", 2,
                      "\\xE2\\x80\\xAE\\xE2\\x80\\xAE..."},
        // Each reorders what follows it on the line, so "exe.txt" could read as "txt.exe".
        PrintableCase{"ArabicLetterMark", "a\u061Cb", ALL, "a\\xD8\\x9Cb"},
        PrintableCase{"LeftToRightAndRightToLeftMarks", "\u200E\u200F", ALL,
                      "\\xE2\\x80\\x8E\\xE2\\x80\\x8F"},
        PrintableCase{
            "EmbeddingsAndOverrides", "\u202A\u202B\u202C\u202D\u202E", ALL,
            "\\xE2\\x80\\xAA\\xE2\\x80\\xAB\\xE2\\x80\\xAC\\xE2\\x80\\xAD\\xE2\\x80\\xAE"},
        PrintableCase{"Isolates", "\u2066\u2067\u2068\u2069", ALL,
                      "\\xE2\\x81\\xA6\\xE2\\x81\\xA7\\xE2\\x81\\xA8\\xE2\\x81\\xA9"},
        PrintableCase{"LineAndParagraphSeparators", "a\u2028b\u2029c", ALL,
                      "a\\xE2\\x80\\xA8b\\xE2\\x80\\xA9c"},
        // The neighbours of each escaped range are ordinary characters, shown as they are.
        PrintableCase{"NeighboursOfTheEscapedRanges",
                      "\u061B\u061D\u200D\u2010\u2027\u202F\u2065\u206A\u00A0", ALL,
                      "\u061B\u061D\u200D\u2010\u2027\u202F\u2065\u206A\u00A0"}),
    [](const testing::TestParamInfo<PrintableCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace utf8_text
