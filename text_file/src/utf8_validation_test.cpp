// Validating UTF-8 that ends exactly where its memory ends.

#include "text_file/utf8_validation.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "guarded_buffer.hpp"

namespace {

using text_file::first_invalid_utf8;

// --- Views that end at an inaccessible page (a read past the end faults) ----------------------

struct EndCase {
  std::string name;
  std::string bytes;
  std::optional<std::size_t> first_invalid;
};

// Every length of sequence, whole or cut short, as the last bytes of the view.
TEST(FirstInvalidUtf8, StopsAtTheEndOfTheView) {
  const std::vector<EndCase> cases{
      {"Empty", "", std::nullopt},
      {"Ascii", "for card-data / 3", std::nullopt},
      {"TwoByteLast", "w \u00E9", std::nullopt},
      {"ThreeByteLast", "w \u4E2D", std::nullopt},
      {"FourByteLast", "w \U0001F600", std::nullopt},
      {"TwoByteCut", "w \xC3", 2},
      {"ThreeByteCutAfterOne", "w \xE4", 2},
      {"ThreeByteCutAfterTwo", "w \xE4\xB8", 2},
      {"FourByteCutAfterThree", "w \xF0\x9F\x98", 2},
      {"LoneContinuationLast", "w \x80", 2},
      {"OnlyALeadByte", "\xF0", 0},
  };
  test_support::GuardedBuffer guarded{64};
  for (const EndCase& c : cases) {
    EXPECT_EQ(first_invalid_utf8(guarded.place(c.bytes)), c.first_invalid) << c.name;
  }
}

}  // namespace
