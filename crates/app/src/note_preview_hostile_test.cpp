// The note preview on notes no user writes on purpose: bodies of 100 MB, nothing but NUL bytes,
// every kind of ill-formed UTF-8 where it hurts most, a million entries. Each case states the
// exact preview, and that building it takes next to no heap: the preview reads no further than
// it must and copies nothing but its own 80 characters. CTest's timeout (see CMakeLists.txt) is
// the bound on time that a hang would break.
//
// DASHBOARD_HOSTILE_MEGABYTES sets the size of the large bodies (100 by default); each takes
// about a second per kernel under AddressSanitizer, so every preset runs them whole, with every
// kernel the processor runs.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "allocation_counter.hpp"
#include "app/dashboard_view_model.hpp"
#include "detail/kernel.hpp"
#include "texts.hpp"

namespace app {
namespace {

// What building one preview may take from the heap: the preview itself and change.
constexpr std::size_t MAX_PREVIEW_HEAP_BYTES = 4096;

// Returns the preview of `entries` by `kernel` and the most heap it held at once beyond what was
// live before.
struct Measured {
  NotePreview result;
  std::size_t peak_heap_growth = 0;
};
Measured measured_preview(const detail::Kernel& kernel, const std::vector<NoteEntry>& entries) {
  const std::size_t before = test::heap_bytes_in_use();
  test::reset_peak_heap_bytes();
  NotePreview result = detail::note_preview_with(kernel, entries);
  return {std::move(result), test::peak_heap_bytes() - before};
}

std::size_t large_body_bytes() {
  const char* scale = std::getenv("DASHBOARD_HOSTILE_MEGABYTES");
  return (scale != nullptr ? std::strtoull(scale, nullptr, 10) : 100) << 20;
}

std::string repeat_to(std::string_view piece, std::size_t size) {
  std::string text;
  text.reserve(size + piece.size());
  while (text.size() < size) {
    text.append(piece);
  }
  return text;
}

using test_support::repeat;

const std::string REPLACEMENT = "\uFFFD";
const std::string ALL_WHITE_SPACE = test_support::all_white_space();

// Every kernel this processor runs gives `preview` and `state`, with next to no heap.
void expect_preview(const std::vector<NoteEntry>& entries, std::string_view preview,
                    CardState state) {
  for (const detail::Kernel* kernel : detail::supported_kernels()) {
    SCOPED_TRACE(kernel->name);
    const Measured measured = measured_preview(*kernel, entries);
    EXPECT_EQ(measured.result.preview, preview);
    EXPECT_EQ(measured.result.state, state);
    EXPECT_LE(measured.peak_heap_growth, MAX_PREVIEW_HEAP_BYTES);
  }
}

std::vector<NoteEntry> note(std::string body) { return {NoteEntry{"", std::move(body)}}; }

// --- Large bodies -------------------------------------------------------------------------------

struct LargeBodyCase {
  std::string name;
  std::string piece;  // Repeated to the large body size.
  std::string after;  // Appended once to the repetitions.
  std::string preview;
  CardState state;
};

std::ostream& operator<<(std::ostream& out, const LargeBodyCase& c) { return out << c.name; }

class LargeBodyTest : public testing::TestWithParam<LargeBodyCase> {};

TEST_P(LargeBodyTest, GivesTheExactPreviewWithoutCopyingTheBody) {
  const LargeBodyCase& c = GetParam();
  const std::vector<NoteEntry> entries = note(repeat_to(c.piece, large_body_bytes()) + c.after);
  expect_preview(entries, c.preview, c.state);
}

INSTANTIATE_TEST_SUITE_P(
    HundredMegabytes, LargeBodyTest,
    testing::Values(
        LargeBodyCase{"Text", "lorem ipsum\n", "",
                      repeat_to("lorem ipsum ", 77).substr(0, 77) + "...", CardState::Ready},
        LargeBodyCase{"OneWord", "x", "", std::string(77, 'x') + "...", CardState::Ready},
        LargeBodyCase{"WhiteSpace", ALL_WHITE_SPACE, "", "Missing", CardState::MissingNote},
        LargeBodyCase{"WordAfterTheWhiteSpace", ALL_WHITE_SPACE, "word", "word", CardState::Ready},
        LargeBodyCase{"IllFormedBytes", "\xFF", "", repeat(REPLACEMENT, 77) + "...",
                      CardState::Ready},
        LargeBodyCase{"NulBytes", std::string(1, '\0'), "", std::string(77, '\0') + "...",
                      CardState::Ready}),
    [](const auto& info) { return info.param.name; });

// --- NUL bytes ----------------------------------------------------------------------------------

// NUL is a character like any other: neither White_Space nor the end of the note.
TEST(NulBytes, AreKeptAsCharacters) {
  using namespace std::string_literals;
  expect_preview(note("\0"s), "\0"s, CardState::Ready);
  expect_preview(note("a\0b\0\0 \n\0"s), "a\0b\0\0 \0"s, CardState::Ready);
  expect_preview(note("\0 \0\t\0\u3000"s), "\0 \0 \0"s, CardState::Ready);
  expect_preview(note(std::string(81, '\0')), std::string(77, '\0') + "...", CardState::Ready);
}

// --- Ill-formed UTF-8 ---------------------------------------------------------------------------

struct IllFormedCase {
  std::string name;
  std::string bytes;
  std::string shown;  // What the bytes become: one U+FFFD per maximal ill-formed subsequence.
};

std::ostream& operator<<(std::ostream& out, const IllFormedCase& c) { return out << c.name; }

class IllFormedTest : public testing::TestWithParam<IllFormedCase> {};

TEST_P(IllFormedTest, AtTheStartAtTheCutAndAtTheEnd) {
  const IllFormedCase& c = GetParam();
  {
    SCOPED_TRACE("at the start");
    expect_preview(note(c.bytes + "tail"), c.shown + "tail", CardState::Ready);
  }
  {
    SCOPED_TRACE("across the cut: its first character is the last one kept");
    expect_preview(note(std::string(76, 'a') + c.bytes + std::string(10, 'b')),
                   std::string(76, 'a') + REPLACEMENT + "...", CardState::Ready);
  }
  {
    SCOPED_TRACE("at the end, within the limit");
    expect_preview(note("end " + c.bytes), "end " + c.shown, CardState::Ready);
  }
  {
    SCOPED_TRACE("at the end, beyond the limit");
    expect_preview(note(std::string(80, 'a') + c.bytes), std::string(77, 'a') + "...",
                   CardState::Ready);
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryClass, IllFormedTest,
    testing::Values(IllFormedCase{"LoneFirstContinuationByte", "\x80", REPLACEMENT},
                    IllFormedCase{"LoneLastContinuationByte", "\xBF", REPLACEMENT},
                    IllFormedCase{"OverlongTwoByteLeadC0", "\xC0\xAF", repeat(REPLACEMENT, 2)},
                    IllFormedCase{"OverlongTwoByteLeadC1", "\xC1\xBF", repeat(REPLACEMENT, 2)},
                    IllFormedCase{"TruncatedTwoByte", "\xC3", REPLACEMENT},
                    IllFormedCase{"TruncatedThreeByte", "\xE2\x82", REPLACEMENT},
                    IllFormedCase{"TruncatedFourByte", "\xF0\x9F\x98", REPLACEMENT},
                    IllFormedCase{"TruncatedIdeographicSpace", "\xE3\x80", REPLACEMENT},
                    IllFormedCase{"LeadBeforeAscii", "\xE2(", REPLACEMENT + "("},
                    IllFormedCase{"OverlongThreeByte", "\xE0\x80\xAF", repeat(REPLACEMENT, 3)},
                    IllFormedCase{"Surrogate", "\xED\xA0\x80", repeat(REPLACEMENT, 3)},
                    IllFormedCase{"SurrogatePair", "\xED\xA0\xBD\xED\xB8\x80",
                                  repeat(REPLACEMENT, 6)},
                    IllFormedCase{"OverlongFourByte", "\xF0\x8F\xBF\xBF", repeat(REPLACEMENT, 4)},
                    IllFormedCase{"AboveU10FFFF", "\xF4\x90\x80\x80", repeat(REPLACEMENT, 4)},
                    IllFormedCase{"LeadF5", "\xF5\x80\x80\x80", repeat(REPLACEMENT, 4)},
                    IllFormedCase{"ByteFE", "\xFE", REPLACEMENT},
                    IllFormedCase{"ByteFF", "\xFF", REPLACEMENT}),
    [](const auto& info) { return info.param.name; });

// --- Many entries -------------------------------------------------------------------------------

constexpr std::size_t MANY_ENTRIES = 1'000'000;

TEST(MillionEntries, OnlyTheFirstIsRead) {
  std::vector<NoteEntry> entries(MANY_ENTRIES, NoteEntry{"aux", "later note"});
  entries.front().body = "first";
  expect_preview(entries, "first", CardState::Ready);
  entries.front().body = " \n ";
  expect_preview(entries, "Missing", CardState::MissingNote);
}

}  // namespace
}  // namespace app
