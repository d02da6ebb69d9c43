// One character that is not whitespace inside a long run of ASCII whitespace: at every offset of
// runs of every length, up to past the point where the whitespace skip has gone through each of
// its loops (the widest steps 256 bytes), with the text at every alignment of a 64-byte line. A
// skip that looks at one block of a step one byte off, or steps over a block, loses the
// character, or finds one that is not there. Results are compared with the reference.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "app/dashboard_view_model.hpp"
#include "detail/kernel.hpp"
#include "note_preview_reference.hpp"
#include "texts.hpp"

namespace app {
namespace {

constexpr std::size_t LONGEST_RUN = 448;
constexpr std::size_t ALIGNMENTS = 64;

using test_support::ASCII_WHITE_SPACE;

// Bytes that are not whitespace: most next to a whitespace byte in value, the highest and the
// lowest ASCII byte, and one that is not ASCII (ill-formed on its own).
constexpr std::string_view LONE_CHARACTERS{"x\x08\x0E\x1F!\x7F\0\x80", 8};

// The run of `length` bytes whose byte at `offset` is a lone character. The whitespace bytes
// cycle through every ASCII whitespace byte, from a different one in each run.
std::string run_with_lone_character(std::size_t length, std::size_t offset) {
  std::string run(length, ' ');
  for (std::size_t i = 0; i < length; ++i) {
    run[i] = ASCII_WHITE_SPACE[(i + length) % ASCII_WHITE_SPACE.size()];
  }
  run[offset] = LONE_CHARACTERS[(length + offset) % LONE_CHARACTERS.size()];
  return run;
}

std::string described(std::size_t length, std::size_t offset) {
  return "run of " + std::to_string(length) + " bytes, lone character at " + std::to_string(offset);
}

std::string described(std::size_t length, std::size_t offset, std::size_t alignment) {
  return described(length, offset) + ", text at alignment " + std::to_string(alignment);
}

// Copies `run` into `line` at `alignment` and returns the copy.
template <std::size_t N>
std::string_view placed(std::array<char, N>& line, std::size_t alignment, std::string_view run) {
  std::memcpy(line.data() + alignment, run.data(), run.size());
  return {line.data() + alignment, run.size()};
}

// The alignment a run is placed at first: a different one at each offset, so that each run
// length meets every alignment; the others follow in a test of their own.
std::size_t first_alignment(std::size_t length, std::size_t offset) {
  return (length + offset) % ALIGNMENTS;
}

// Calls check(length, offset, run) on every run with its lone character at every offset, until a
// check fails.
template <typename Check>
void for_each_run(Check check) {
  for (std::size_t length = 1; length <= LONGEST_RUN; ++length) {
    for (std::size_t offset = 0; offset < length; ++offset) {
      check(length, offset, run_with_lone_character(length, offset));
      if (::testing::Test::HasFailure()) {
        return;
      }
    }
  }
}

// Every kernel this processor runs, each with the vector steps it reads whitespace runs in: the
// preview of the run, and its flattening at the run's first alignment. Light enough to run under
// an emulator.
TEST(LoneCharacterInWhiteSpace, IsFoundAtEveryOffsetOfEveryRun) {
  alignas(ALIGNMENTS) std::array<char, ALIGNMENTS + LONGEST_RUN> line{};
  for_each_run([&](std::size_t length, std::size_t offset, const std::string& run) {
    const std::vector<NoteEntry> entries{NoteEntry{"", run}};
    const NotePreview expected = reference::note_preview(entries);
    const std::string flat = reference::flatten_whitespace(run);
    const std::size_t alignment = first_alignment(length, offset);
    for (const detail::Kernel* kernel : detail::supported_kernels()) {
      const NotePreview actual = detail::note_preview_with(*kernel, entries);
      ASSERT_EQ(actual.preview, expected.preview)
          << kernel->name << ", " << described(length, offset);
      ASSERT_EQ(actual.state, expected.state) << kernel->name << ", " << described(length, offset);
      ASSERT_EQ(detail::flatten_whitespace_with(*kernel, placed(line, alignment, run)), flat)
          << kernel->name << ", " << described(length, offset, alignment);
    }
  });
}

// Each kernel's flattening of each run at every other alignment of a 64-byte line: with the test
// above, every run at every alignment.
TEST(LoneCharacterInWhiteSpace, IsFoundAtEveryOffsetOfEveryRunAtEveryOtherAlignment) {
  alignas(ALIGNMENTS) std::array<char, ALIGNMENTS + LONGEST_RUN> line{};
  for_each_run([&](std::size_t length, std::size_t offset, const std::string& run) {
    const std::string flat = reference::flatten_whitespace(run);
    for (const detail::Kernel* kernel : detail::supported_kernels()) {
      for (std::size_t alignment = 0; alignment < ALIGNMENTS; ++alignment) {
        if (alignment != first_alignment(length, offset)) {
          ASSERT_EQ(detail::flatten_whitespace_with(*kernel, placed(line, alignment, run)), flat)
              << kernel->name << ", " << described(length, offset, alignment);
        }
      }
    }
  });
}

// The count has one implementation; one alignment per run, a different one each time, so each
// run length still meets every alignment in a fraction of the time.
TEST(LoneCharacterInWhiteSpace, IsCountedAtEveryOffsetOfEveryRun) {
  alignas(ALIGNMENTS) std::array<char, ALIGNMENTS + LONGEST_RUN> line{};
  for (std::size_t length = 1; length <= LONGEST_RUN; ++length) {
    for (std::size_t offset = 0; offset < length; ++offset) {
      const std::string run = run_with_lone_character(length, offset);
      const std::size_t alignment = first_alignment(length, offset);
      ASSERT_EQ(char_count(placed(line, alignment, run)), reference::char_count(run))
          << described(length, offset, alignment);
    }
  }
}

}  // namespace
}  // namespace app
