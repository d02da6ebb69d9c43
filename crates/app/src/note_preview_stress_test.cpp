// Many threads building previews from the same notes at once: the view model promises that this
// is safe. Run under ThreadSanitizer (the tsan preset), a data race fails the run; in any build,
// every thread must see exactly the single-threaded results.

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "app/dashboard_view_model.hpp"
#include "note_preview_reference.hpp"
#include "texts.hpp"

namespace app {
namespace {

constexpr std::size_t THREADS = 16;
constexpr std::size_t ROUNDS = 20'000;

std::vector<std::vector<NoteEntry>> shared_cards() {
  return {
      {},
      {{"", ""}},
      {{"", " \t\n\u3000 "}},
      {{"aux", "two\n\twords"}},
      {{"", std::string(200, 'a')}},
      {{"", std::string{test_support::SENTENCE}}},
      {{"", std::string(76, 'a') + "\xF0\x9F\x98" + std::string(10, 'b')}},
      {{"", "\U0001F600 \u00E9\u0301 \xC0\xAF"}, {"", "later"}},
      // Long enough for the whitespace scan's widest path, whose processor check runs once.
      {{"", std::string(1000, ' ') + "word" + std::string(1000, '\n')}},
  };
}

TEST(NotePreviewStress, SixteenThreadsOnSharedNotesSeeTheSingleThreadedResults) {
  const std::vector<std::vector<NoteEntry>> cards = shared_cards();
  std::vector<NotePreview> expected;
  expected.reserve(cards.size());
  for (const auto& card : cards) {
    // From the reference, so that the view model's first call happens on the threads.
    expected.push_back(reference::note_preview(card));
  }

  std::array<std::size_t, THREADS> mismatches{};
  std::latch start{THREADS};
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < THREADS; ++t) {
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      for (std::size_t round = 0; round < ROUNDS; ++round) {
        // Each thread walks the cards from its own starting point, so different cards are read
        // at the same moment.
        const std::size_t i = (round + t) % cards.size();
        const NotePreview result = note_preview(cards[i]);
        if (result.preview != expected[i].preview || result.state != expected[i].state) {
          ++mismatches[t];
        }
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  for (std::size_t t = 0; t < THREADS; ++t) {
    EXPECT_EQ(mismatches[t], 0U) << "thread " << t;
  }
}

}  // namespace
}  // namespace app
