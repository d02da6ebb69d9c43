// Times note_preview() on the inputs a dashboard meets, beside the reference implementation and
// beside memchr() as the cost of touching every byte of a buffer, then prints the ratios the
// preview is held to. All ratios come from this one run, so machine load affects both sides.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dashboard_view_model.hpp"
#include "note_preview_reference.hpp"
#include "texts.hpp"

namespace {

using app::NoteEntry;
using app::NotePreview;

constexpr std::size_t MIB = std::size_t{1} << 20;

const std::string SENTENCE{test_support::SENTENCE};

std::string repeat_to_size(std::string_view piece, std::size_t size) {
  std::string text;
  text.reserve(size + piece.size());
  while (text.size() + piece.size() <= size) {
    text += piece;
  }
  return text;
}

std::string spaces_and_line_breaks(std::size_t size) {
  std::string text(size, ' ');
  for (std::size_t i = 63; i < size; i += 64) {
    text[i] = '\n';
  }
  return text;
}

// Cards of every kind a dashboard shows, in a fixed pseudo-random order.
std::vector<NoteEntry> dashboard_notes(std::size_t cards) {
  const std::vector<std::string> kinds{
      "",
      repeat_to_size(" \n\t \u3000 \r\n", 200),
      "Call back Tuesday",
      repeat_to_size("quarterly numbers look fine\n", 500),
      repeat_to_size("a longer pasted report line, with numbers 12345 and more text\n", 5000),
      repeat_to_size("\u4EEA\u8868\u677F\u7684\u5907\u6CE8\u3000", 600),
      repeat_to_size("\U0001F600\U0001F680 \U0001F44D\n", 400),
  };
  std::mt19937_64 random{0x0da5'4b0a};
  std::vector<NoteEntry> notes;
  notes.reserve(cards);
  for (std::size_t i = 0; i < cards; ++i) {
    notes.push_back(NoteEntry{"", kinds[random() % kinds.size()]});
  }
  return notes;
}

struct Inputs {
  std::vector<NoteEntry> sentence{NoteEntry{"", SENTENCE}};
  std::vector<NoteEntry> words{NoteEntry{"", repeat_to_size(SENTENCE + "\n", MIB)}};
  std::vector<NoteEntry> spaces{NoteEntry{"", spaces_and_line_breaks(MIB)}};
  std::vector<NoteEntry> ideographic_spaces{NoteEntry{"", repeat_to_size("\u3000", MIB)}};
  // Timed without a goal: whitespace of several kinds, as pasted text from anywhere has it.
  std::vector<NoteEntry> mixed_spaces{
      NoteEntry{"", repeat_to_size(" \n\u3000\u2003\u00A0\r\n\t\u3000\u3000", MIB)}};
  std::vector<NoteEntry> dashboard = dashboard_notes(10'000);
};

using PreviewFunction = NotePreview (*)(std::span<const NoteEntry>);

// Runs `body` once per benchmark iteration.
template <typename Body>
void time_each_iteration(benchmark::State& state, Body&& body) {
  // The loop variable is the library's idiom; it only marks iterations.
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
    body();
  }
}

void preview_one(benchmark::State& state, PreviewFunction preview,
                 const std::vector<NoteEntry>& note) {
  time_each_iteration(state, [&] {
    NotePreview result = preview(note);
    benchmark::DoNotOptimize(result);
  });
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(note.front().body.size()));
}

void preview_each(benchmark::State& state, PreviewFunction preview,
                  const std::vector<NoteEntry>& cards) {
  time_each_iteration(state, [&] {
    for (const NoteEntry& card : cards) {
      NotePreview result = preview(std::span{&card, 1});
      benchmark::DoNotOptimize(result);
    }
  });
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(cards.size()));
}

// Looks for a byte the buffer does not hold, so every byte is read.
void scan_with_memchr(benchmark::State& state, std::string_view buffer) {
  time_each_iteration(state, [&] {
    const void* found = std::memchr(buffer.data(), 'x', buffer.size());
    benchmark::DoNotOptimize(found);
  });
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(buffer.size()));
}

// The two implementations must agree before their times mean anything.
bool same_results(const std::vector<NoteEntry>& cards) {
  for (const NoteEntry& card : cards) {
    const NotePreview expected = app::reference::note_preview(std::span{&card, 1});
    const NotePreview actual = app::note_preview(std::span{&card, 1});
    if (actual.preview != expected.preview || actual.state != expected.state) {
      std::fprintf(stderr, "note_preview differs from the reference on a %zu-byte note\n",
                   card.body.size());
      return false;
    }
  }
  return true;
}

// Prints the usual console table and keeps the median CPU time of each benchmark.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  // Without colour: the table usually ends up in a CTest log.
  RecordingReporter() : ConsoleReporter(OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        nanoseconds_[run.run_name.function_name] = run.GetAdjustedCPUTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  [[nodiscard]] double nanoseconds(const std::string& name) const {
    const auto found = nanoseconds_.find(name);
    return found == nanoseconds_.end() ? 0.0 : found->second;
  }

 private:
  std::map<std::string, double> nanoseconds_;
};

struct Goal {
  const char* input;
  const char* numerator;
  const char* denominator;
  double bound;
  bool at_most;  // The ratio must not exceed `bound`, instead of reaching it.
};

constexpr Goal GOALS[] = {
    {"sentence", "reference", "note_preview", 10.0, false},
    {"words_1MiB", "reference", "note_preview", 10'000.0, false},
    {"spaces_1MiB", "note_preview", "memchr", 4.0, true},
    {"ideographic_spaces_1MiB", "reference", "note_preview", 3.0, false},
    {"dashboard_10000_cards", "reference", "note_preview", 20.0, false},
};

bool print_goals(const RecordingReporter& reporter) {
  bool all_met = true;
  std::printf("\n%-26s %-28s %10s  %-10s %s\n", "input", "ratio", "measured", "goal", "met");
  for (const Goal& goal : GOALS) {
    const std::string input = goal.input;
    const double numerator = reporter.nanoseconds(std::string{goal.numerator} + "/" + input);
    const double denominator = reporter.nanoseconds(std::string{goal.denominator} + "/" + input);
    const std::string label = std::string{goal.numerator} + " / " + goal.denominator;
    char bound[32];
    std::snprintf(bound, sizeof bound, "%s %.0fx", goal.at_most ? "<=" : ">=", goal.bound);
    if (numerator <= 0.0 || denominator <= 0.0) {
      all_met = false;
      std::printf("%-26s %-28s %10s  %-10s %s\n", goal.input, label.c_str(), "-", bound, "not run");
      continue;
    }
    const double ratio = numerator / denominator;
    const bool met = goal.at_most ? ratio <= goal.bound : ratio >= goal.bound;
    all_met = all_met && met;
    std::printf("%-26s %-28s %9.1fx  %-10s %s\n", goal.input, label.c_str(), ratio, bound,
                met ? "yes" : "NO");
  }
  std::printf("%s\n", all_met ? "All goals met." : "Some goals are not met.");
  return all_met;
}

}  // namespace

int main(int argc, char** argv) {
  const Inputs inputs;
  for (const auto* note : {&inputs.sentence, &inputs.words, &inputs.spaces,
                           &inputs.ideographic_spaces, &inputs.mixed_spaces, &inputs.dashboard}) {
    if (!same_results(*note)) {
      return 1;
    }
  }

  const std::pair<const char*, const std::vector<NoteEntry>*> single_notes[] = {
      {"sentence", &inputs.sentence},
      {"words_1MiB", &inputs.words},
      {"spaces_1MiB", &inputs.spaces},
      {"ideographic_spaces_1MiB", &inputs.ideographic_spaces},
      {"mixed_spaces_1MiB", &inputs.mixed_spaces},
  };
  const std::pair<const char*, PreviewFunction> implementations[] = {
      {"note_preview", &app::note_preview},
      {"reference", &app::reference::note_preview},
  };
  std::vector<benchmark::internal::Benchmark*> registered;
  for (const auto& [input, note] : single_notes) {
    for (const auto& [implementation, function] : implementations) {
      registered.push_back(
          benchmark::RegisterBenchmark((std::string{implementation} + "/" + input).c_str(),
                                       preview_one, function, std::cref(*note)));
    }
    if (note == &inputs.spaces) {
      registered.push_back(benchmark::RegisterBenchmark("memchr/spaces_1MiB", scan_with_memchr,
                                                        std::string_view{note->front().body}));
    }
  }
  for (const auto& [implementation, function] : implementations) {
    registered.push_back(benchmark::RegisterBenchmark(
        (std::string{implementation} + "/dashboard_10000_cards").c_str(), preview_each, function,
        std::cref(inputs.dashboard)));
  }
  for (benchmark::internal::Benchmark* benchmark : registered) {
    benchmark->Unit(benchmark::kNanosecond)
        ->MinTime(0.2)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true);
  }

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 2;
  }
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  print_goals(reporter);
  return 0;
}
