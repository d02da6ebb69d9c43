// How often note_preview() allocates: once at most, for the preview string itself, and never when
// the preview fits the string's inline buffer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "allocation_counter.hpp"
#include "app/dashboard_view_model.hpp"
#include "detail/kernel.hpp"
#include "texts.hpp"

namespace app {
namespace {

struct AllocationCase {
  std::string name;
  std::vector<NoteEntry> entries;
  // The exact number expected, not an upper limit: a case that expects 1 also fails when nothing
  // is allocated.
  std::size_t allocations;
};

using test_support::repeat;

// Building the vector allocates and copies the entry out of the braced list, so cases have to be
// complete before a count starts.
std::vector<NoteEntry> note(std::string body) { return {NoteEntry{"", std::move(body)}}; }

std::vector<AllocationCase> allocation_cases() {
  // An empty string's capacity is its inline buffer, whose size depends on the standard library.
  // With 15, the flattened cases give 7 + 1 + 7 = 15 bytes, which fits, and 7 + 1 + 8 = 16, which
  // does not.
  const std::size_t inline_capacity = std::string{}.capacity();
  // Divided below by the byte length of the repeated piece: " \n" plus the three bytes of U+3000
  // is 5, "many words\n" is 11.
  constexpr std::size_t MIB = std::size_t{1} << 20;
  return {
      {"NoEntries", {}, 0},
      {"EmptyBody", note(""), 0},
      {"WhiteSpaceOnlyMebibyte", note(repeat(" \n\u3000", MIB / 5)), 0},
      {"ShortWords", note("  two\n words "), 0},
      {"OneByteShortOfTheInlineBuffer", note(std::string(inline_capacity - 1, 'a')), 0},
      {"FillsTheInlineBuffer", note(std::string(inline_capacity, 'a')), 0},
      {"OneByteBeyondTheInlineBuffer", note(std::string(inline_capacity + 1, 'a')), 1},
      {"FlattenedToFillTheInlineBuffer",
       note(" \n" + std::string(inline_capacity / 2, 'a') + "\t\r\n" +
            std::string(inline_capacity - inline_capacity / 2 - 1, 'b') + "  "),
       0},
      {"FlattenedToOneByteBeyondTheInlineBuffer",
       note(" \n" + std::string(inline_capacity / 2, 'a') + "\t\r\n" +
            std::string(inline_capacity - inline_capacity / 2, 'b') + "  "),
       1},
      {"EightyCharactersWhole", note(repeat("word ", 16)), 1},
      {"MebibyteOfWordsIsCut", note(repeat("many words\n", MIB / 11)), 1},
      {"MebibyteWordIsCut", note(std::string(MIB, 'w')), 1},
      {"IdeographsAndEmojiAreCut", note(repeat("\u4EEA\u3000\U0001F600 ", 100)), 1},
      {"IllFormedBytesAreCut", note(std::string(200, '\xFF')), 1},
  };
}

TEST(NotePreviewAllocations, AtMostOneAndNoneForAnInlinePreview) {
  const std::vector<AllocationCase> cases = allocation_cases();
  for (const detail::Kernel* kernel : detail::supported_kernels()) {
    for (const AllocationCase& c : cases) {
      SCOPED_TRACE(std::string{kernel->name} + ": " + c.name);
      // Read after the trace message is built, since joining its strings may allocate as well.
      const std::size_t before = test::allocation_count();
      const NotePreview result = detail::note_preview_with(*kernel, c.entries);
      const std::size_t during = test::allocation_count() - before;
      EXPECT_EQ(during, c.allocations) << "preview of " << result.preview.size() << " bytes";
    }
  }
  // The public entry point adds nothing: choosing the kernel takes no heap either.
  const std::size_t before = test::allocation_count();
  // Uses the last case of the list, so the 1 expected below holds only while that case is one that
  // allocates.
  const NotePreview result = note_preview(cases.back().entries);
  EXPECT_EQ(test::allocation_count() - before, 1U) << result.preview;
}

}  // namespace
}  // namespace app
