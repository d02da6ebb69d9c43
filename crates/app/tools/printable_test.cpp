/*
 * Checks printable() against a table of inputs, limits and exact results, one test per row,
 * covering escapes, ill-formed UTF-8 and the character limit.
 */
#include "printable.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace app {
namespace {

struct PrintableCase {
  // Becomes the end of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  std::string_view name;
  std::string_view text;
  std::size_t max_chars;
  std::string_view shown;
};

class Printable : public testing::TestWithParam<PrintableCase> {};

TEST_P(Printable, ShowsTextOnOneLineWithoutControls) {
  EXPECT_EQ(printable(GetParam().text, GetParam().max_chars), GetParam().shown);
}

// The largest std::size_t, a limit no row's text reaches.
constexpr std::size_t ALL = std::string_view::npos;

// A \x escape in a literal takes in every hex digit after it, so in the inputs each is followed by
// another escape, a non-hex character or the closing quote.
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
        PrintableCase{"NoCharactersAllowed", "a", 0, "..."}),
    [](const testing::TestParamInfo<PrintableCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace app
