// The White_Space table, and the lead bytes derived from it, against ICU's character database.
#include "detail/white_space.hpp"

#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace app::detail {
namespace {

constexpr char32_t LAST_CODE_POINT = 0x10FFFF;

// The first bytes of the UTF-8 encodings of the White_Space characters from `from` on, leaving
// out those of `excluded`, by ICU's database and ICU's encoder.
std::bitset<256> icu_white_space_lead_bytes(char32_t from, std::u32string_view excluded) {
  std::bitset<256> leads;
  for (char32_t c = from; c <= LAST_CODE_POINT; ++c) {
    if (u_isUWhiteSpace(static_cast<UChar32>(c)) == 0 ||
        excluded.find(c) != std::u32string_view::npos) {
      continue;
    }
    std::array<std::uint8_t, U8_MAX_LENGTH> encoded{};
    std::int32_t length = 0;
    U8_APPEND_UNSAFE(encoded.data(), length, static_cast<UChar32>(c));
    leads.set(encoded[0]);
  }
  return leads;
}

template <typename Contains>
std::bitset<256> bytes_where(Contains contains) {
  std::bitset<256> bytes;
  for (std::size_t byte = 0; byte < bytes.size(); ++byte) {
    bytes.set(byte, contains(static_cast<unsigned char>(byte)));
  }
  return bytes;
}

// The White_Space table agrees with ICU's character database on every code point.
TEST(WhiteSpace, MatchesTheUnicodeCharacterDatabase) {
  for (char32_t c = 0; c <= LAST_CODE_POINT; ++c) {
    ASSERT_EQ(is_white_space(c), u_isUWhiteSpace(static_cast<UChar32>(c)) != 0)
        << "U+" << std::hex << static_cast<std::uint32_t>(c);
  }
}

// Each set of lead bytes the walk and the block steps test, as its runs say and as the code
// that tests a byte against them answers.
TEST(WhiteSpaceLeadBytes, AreThoseOfTheCharactersTheyStandFor) {
  struct Case {
    std::string_view name;
    ByteRuns runs;
    std::bitset<256> tested;
    std::bitset<256> expected;
  };
  const std::array<Case, 2> cases{{
      {"WHITE_SPACE_LEAD_BYTES", WHITE_SPACE_LEAD_BYTES,
       bytes_where([](unsigned char byte) { return in_byte_runs<WHITE_SPACE_LEAD_BYTES>(byte); }),
       icu_white_space_lead_bytes(0x80, U"")},
      {"OTHER_WHITE_SPACE_LEAD_BYTES", OTHER_WHITE_SPACE_LEAD_BYTES,
       bytes_where(
           [](unsigned char byte) { return in_byte_runs<OTHER_WHITE_SPACE_LEAD_BYTES>(byte); }),
       icu_white_space_lead_bytes(0x80, U"\u3000")},
  }};
  for (const Case& set : cases) {
    SCOPED_TRACE(set.name);
    EXPECT_EQ(set.tested, set.expected);
    std::bitset<256> in_runs;
    for (std::size_t run = 0; run < set.runs.count; ++run) {
      const ByteRuns::Run bytes = set.runs.runs.at(run);
      ASSERT_LE(bytes.first, bytes.last) << run;
      if (run != 0) {
        // Increasing and apart: each run as long as it can be, so each is one comparison.
        EXPECT_GT(bytes.first, set.runs.runs.at(run - 1).last + 1) << run;
      }
      for (unsigned byte = bytes.first; byte <= bytes.last; ++byte) {
        in_runs.set(byte);
      }
    }
    EXPECT_EQ(in_runs, set.expected);
  }
}

TEST(WhiteSpaceLeadBytes, MayStartWhiteSpaceHoldsForEveryByteThatStartsOne) {
  const std::bitset<256> starts = bytes_where([](unsigned char byte) {
    const std::string text(1, static_cast<char>(byte));
    return may_start_white_space(text, 0);
  });
  EXPECT_EQ(starts, icu_white_space_lead_bytes(0, U""));
  EXPECT_FALSE(may_start_white_space(" ", 1));
}

}  // namespace
}  // namespace app::detail
