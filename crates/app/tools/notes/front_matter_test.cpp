/*
 * Feeds notes to `read_front_matter` and checks the title, image, body and problem that come back.
 * A table of cases runs through a single parameterized test body, so a new behaviour is covered by
 * adding a row, not a function. Rows with an expected problem also state the fields and body,
 * because a failed parse still returns the body and whatever fields were read before the fault. A
 * separate test covers the byte bound, whose inputs are built from the limit itself.
 */
#include "front_matter.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "hostile_yaml.hpp"

namespace app {
namespace {

struct FrontMatterCase {
  std::string name;
  std::string note;
  // Passed as `note_cut`: the same unended note gives its whole text as body when false, but a
  // problem and an empty body when true.
  bool cut;
  // `std::nullopt` means the field must be absent, which differs from a field holding empty text.
  std::optional<std::string> title;
  std::optional<std::string> image;
  std::string body;
  std::string problem;  // The first words of the problem; empty for none.
};

// gtest finds this by argument-dependent lookup, so it has to stay in the same namespace as the
// struct; a failing case is then printed by its name.
std::ostream& operator<<(std::ostream& out, const FrontMatterCase& c) { return out << c.name; }

class ReadFrontMatter : public testing::TestWithParam<FrontMatterCase> {};

TEST_P(ReadFrontMatter, GivesItsFieldsAndTheBodyAfterIt) {
  const FrontMatterCase& c = GetParam();
  // `read.body` is a view into `c.note`. It stays valid because `c` refers to the parameter gtest
  // holds, not to a copy local to a statement.
  const FrontMatter read = read_front_matter(c.note, c.cut);
  EXPECT_EQ(read.title, c.title);
  EXPECT_EQ(read.image, c.image);
  EXPECT_EQ(read.body, c.body);
  // An empty prefix would match any problem, so a case that expects none is compared exactly.
  if (c.problem.empty()) {
    EXPECT_EQ(read.problem, "");
  } else {
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. The rest of a YAML problem is the parser's own wording and a line number.
    EXPECT_EQ(read.problem.rfind(c.problem, 0), 0U) << read.problem;
    EXPECT_EQ(read.problem.find('\n'), std::string::npos) << read.problem;
  }
}

// A "x:" value nested `depth` flow sequences deep: the top-level mapping is one level more.
std::string nested(std::size_t depth) {
  // The title comes after the nesting, so it is read only if the parser gets through. With a limit
  // of 64, `nested(63)` reaches depth 64 and gives "T"; `nested(64)` reaches 65 and stops before
  // the title.
  return "---\nx: " + std::string(depth, '[') + std::string(depth, ']') + "\ntitle: T\n---\n";
}

// Case names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Notes, ReadFrontMatter,
    testing::Values(
        FrontMatterCase{"None", "# Title\nbody", false, std::nullopt, std::nullopt, "# Title\nbody",
                        ""},
        FrontMatterCase{"Fields", "---\ntitle: Kyoto\nimage: k.png\ntags: [a]\n---\nbody", false,
                        "Kyoto", "k.png", "body", ""},
        FrontMatterCase{"EndedByDots", "---\ntitle: T\n...\nbody", false, "T", std::nullopt, "body",
                        ""},
        FrontMatterCase{"CrlfByteOrderMarkAndTrailingSpaces",
                        "\xEF\xBB\xBF---  \r\ntitle: T\r\n---\t\r\nbody", false, "T", std::nullopt,
                        "body", ""},
        FrontMatterCase{"Empty", "---\n---\nbody", false, std::nullopt, std::nullopt, "body", ""},
        FrontMatterCase{"ImageBeforeCoverBeforeBanner", "---\nbanner: b\ncover: c\n---\n", false,
                        std::nullopt, "c", "", ""},
        FrontMatterCase{"ImageWins", "---\nbanner: b\nimage: i\ncover: c\n---\n", false,
                        std::nullopt, "i", "", ""},
        FrontMatterCase{"QuotedAndTypedScalars",
                        "---\ntitle: \"2024: a year\"\nimage: !!str 12\n---\n", false,
                        "2024: a year", "12", "", ""},
        FrontMatterCase{"FieldsThatAreNotText",
                        "---\ntitle: [a, b]\nimage: {x: 1}\ncover: ~\n---\n", false, std::nullopt,
                        std::nullopt, "", ""},
        FrontMatterCase{"NestedKeysAreNotFields", "---\nmeta:\n  title: inner\n---\n", false,
                        std::nullopt, std::nullopt, "", ""},
        FrontMatterCase{"AliasOfAScalar", "---\nname: &n Kyoto\ntitle: *n\n---\n", false, "Kyoto",
                        std::nullopt, "", ""},
        FrontMatterCase{"BillionLaughsIsNeverExpanded",
                        test_support::billion_laughs("title: *a0\nimage: *a9\n") + "\nbody", false,
                        "lol", std::nullopt, "body", ""},
        FrontMatterCase{"NotValidYaml", "---\ntitle: [unclosed\n---\nbody", false, std::nullopt,
                        std::nullopt, "body", "is not valid YAML: "},
        FrontMatterCase{"FieldsBeforeTheFaultAreKept", "---\ntitle: T\nx: [unclosed\n---\n", false,
                        "T", std::nullopt, "", "is not valid YAML"},
        FrontMatterCase{"TopLevelList", "---\n- a\n- b\n---\nbody", false, std::nullopt,
                        std::nullopt, "body", "is not a list of fields"},
        FrontMatterCase{"TopLevelScalar", "---\njust words\n---\nbody", false, std::nullopt,
                        std::nullopt, "body", "is not a list of fields"},
        FrontMatterCase{"NestedAtTheLimit", nested(MAX_FRONT_MATTER_DEPTH - 1), false, "T",
                        std::nullopt, "", ""},
        FrontMatterCase{"NestedOneOverTheLimit", nested(MAX_FRONT_MATTER_DEPTH), false,
                        std::nullopt, std::nullopt, "", "nests more than 64 levels deep"},
        FrontMatterCase{"NestedTenThousandDeep", nested(10'000), false, std::nullopt, std::nullopt,
                        "", "nests more than 64 levels deep"},
        FrontMatterCase{"UnendedInAWholeNoteIsNone", "---\ntitle: T\nbody", false, std::nullopt,
                        std::nullopt, "---\ntitle: T\nbody", ""},
        FrontMatterCase{"UnendedInACutNote", "---\ntitle: T\nbody", true, std::nullopt,
                        std::nullopt, "", "does not end within the part of the note that is read"},
        FrontMatterCase{"MarkerOnlyAtTheEnd", "---", false, std::nullopt, std::nullopt, "---", ""},
        FrontMatterCase{"NotOnTheFirstLine", "\n---\ntitle: T\n---\n", false, std::nullopt,
                        std::nullopt, "\n---\ntitle: T\n---\n", ""},
        FrontMatterCase{"FourDashesIsNoMarker", "----\ntitle: T\n----\n", false, std::nullopt,
                        std::nullopt, "----\ntitle: T\n----\n", ""}),
    [](const auto& info) { return info.param.name; });

// Anchored scalars past the bound are not kept, so an alias of one gives no title; an alias of
// one kept costs nothing more.
TEST(ReadFrontMatter, KeepsNoMoreScalarTextThanItsBound) {
  // Half the bound is 32768 bytes. Two such anchors fill the 65536 exactly; the added "y" makes
  // the second 32769, for a total of 65537, so it is dropped.
  const std::string half(MAX_FRONT_MATTER_SCALAR_BYTES / 2, 'x');
  // The note is a temporary that ends with this statement, so `body` must not be read afterwards;
  // the title, image and problem own their text.
  const FrontMatter past =
      read_front_matter("---\na: &a " + half + "\nb: &b " + half + "y\ntitle: *b\n---\n", false);
  EXPECT_FALSE(past.title.has_value());
  // Text over the bound is left out without being reported as a problem.
  EXPECT_EQ(past.problem, "");
  const FrontMatter at = read_front_matter(
      "---\na: &a " + half + "\nb: &b " + half + "\ntitle: *b\nimage: *a\n---\n", false);
  // Comparing sizes keeps a failure message to two numbers instead of 32 KiB of text; a missing
  // field counts as 0 and fails.
  EXPECT_EQ(at.title.value_or("").size(), half.size());
  EXPECT_EQ(at.image.value_or("").size(), half.size());
}

}  // namespace
}  // namespace app
