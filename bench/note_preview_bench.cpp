// Times note_preview() on the inputs a dashboard meets, with every kernel the processor runs,
// beside the reference implementation, beside what a Qt developer would write, beside the floor
// (a newly owned copy of the known answer) and beside memchr() as the cost of touching every byte
// of a buffer, then prints the ratios the preview is held to, for the kernel the view model
// chooses and for each kernel. All ratios come from this one run, so machine load affects both
// sides.
#include <benchmark/benchmark.h>

#include <QString>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dashboard_view_model.hpp"
#include "detail/kernel.hpp"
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

// The kinds of note a dashboard shows, each with the name of its benchmark.
struct NoteKind {
  const char* name;
  std::string body;
};

std::vector<NoteKind> note_kinds() {
  return {
      {"cards_empty", ""},
      {"cards_whitespace_only", repeat_to_size(" \n\t \u3000 \r\n", 200)},
      {"cards_short", "Call back Tuesday"},
      {"cards_whitespace_dense", repeat_to_size("quarterly  numbers\tlook  fine \n\t", 500)},
      {"cards_5000_characters",
       repeat_to_size("a longer pasted report line, with numbers 12345 and more text\n", 5000)},
      {"cards_cjk", repeat_to_size("\u4EEA\u8868\u677F\u7684\u5907\u6CE8\u3000", 600)},
      {"cards_emoji", repeat_to_size("\U0001F600\U0001F680 \U0001F44D\n", 400)},
  };
}

// `cards` cards of the kinds in `kinds`, in a fixed pseudo-random order.
std::vector<NoteEntry> cards_of(const std::vector<NoteKind>& kinds, std::size_t cards) {
  std::mt19937_64 random{0x0da5'4b0a};
  std::vector<NoteEntry> notes;
  notes.reserve(cards);
  for (std::size_t i = 0; i < cards; ++i) {
    notes.push_back(NoteEntry{"", kinds[random() % kinds.size()].body});
  }
  return notes;
}

// The cards of each kind alone, as many as the dashboard holds of it on average.
constexpr std::size_t CARDS_PER_KIND = 1'000;

struct Inputs {
  std::vector<NoteEntry> sentence{NoteEntry{"", SENTENCE}};
  std::vector<NoteEntry> words{NoteEntry{"", repeat_to_size(SENTENCE + "\n", MIB)}};
  std::vector<NoteEntry> spaces{NoteEntry{"", spaces_and_line_breaks(MIB)}};
  std::vector<NoteEntry> ideographic_spaces{NoteEntry{"", repeat_to_size("\u3000", MIB)}};
  // Timed without a goal: whitespace of several kinds, as pasted text from anywhere has it.
  std::vector<NoteEntry> mixed_spaces{
      NoteEntry{"", repeat_to_size(" \n\u3000\u2003\u00A0\r\n\t\u3000\u3000", MIB)}};
  std::vector<NoteEntry> dashboard = cards_of(note_kinds(), 10'000);
};

// One way the view model computes the preview of one card: with `kernel`, or as note_preview()
// itself does when it is null. Called directly, not through a std::function, so the times hold
// no call that the view model's callers do not make.
struct Subject {
  std::string name;
  const app::detail::Kernel* kernel;

  NotePreview operator()(std::span<const NoteEntry> entries) const {
    return kernel == nullptr ? app::note_preview(entries)
                             : app::detail::note_preview_with(*kernel, entries);
  }
};

// The reference implementation, as a subject is called.
struct Reference {
  NotePreview operator()(std::span<const NoteEntry> entries) const {
    return app::reference::note_preview(entries);
  }
};

// Runs `body` once per benchmark iteration.
template <typename Body>
void time_each_iteration(benchmark::State& state, Body&& body) {
  // The loop variable is the library's idiom; it only marks iterations.
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
    body();
  }
}

template <typename Preview>
void preview_one(benchmark::State& state, const Preview& preview,
                 const std::vector<NoteEntry>& note) {
  time_each_iteration(state, [&] {
    NotePreview result = preview(note);
    benchmark::DoNotOptimize(result);
  });
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(note.front().body.size()));
}

template <typename Preview>
void preview_each(benchmark::State& state, const Preview& preview,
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

// The floor of any preview: a newly owned copy of the answer, known in advance, for each card.
void copy_each_answer(benchmark::State& state, const std::vector<NotePreview>& answers) {
  time_each_iteration(state, [&] {
    for (const NotePreview& answer : answers) {
      NotePreview result{answer.preview, answer.state};
      benchmark::DoNotOptimize(result);
    }
  });
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(answers.size()));
}

// What a C++ developer with Qt at hand would write instead. Its length counts UTF-16 code
// units, not characters, so its cut differs on text beyond the Basic Multilingual Plane; it is
// timed, not compared.
QString qt_preview(const NoteEntry& entry) {
  constexpr qsizetype MAX_CHARS = 80;
  constexpr qsizetype KEEP_CHARS = 77;
  QString flat =
      QString::fromUtf8(entry.body.data(), static_cast<qsizetype>(entry.body.size())).simplified();
  if (flat.isEmpty()) {
    return QStringLiteral("Missing");
  }
  if (flat.size() > MAX_CHARS) {
    return flat.left(KEEP_CHARS) + QStringLiteral("...");
  }
  return flat;
}

void qt_preview_each(benchmark::State& state, const std::vector<NoteEntry>& cards) {
  time_each_iteration(state, [&] {
    for (const NoteEntry& card : cards) {
      QString result = qt_preview(card);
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

// Every kernel must agree with the reference before their times mean anything.
bool same_results(const std::vector<NoteEntry>& cards) {
  for (const NoteEntry& card : cards) {
    const NotePreview expected = app::reference::note_preview(std::span{&card, 1});
    for (const app::detail::Kernel* kernel : app::detail::supported_kernels()) {
      const NotePreview actual = app::detail::note_preview_with(*kernel, std::span{&card, 1});
      if (actual.preview != expected.preview || actual.state != expected.state) {
        std::fprintf(stderr, "kernel %.*s differs from the reference on a %zu-byte note\n",
                     static_cast<int>(kernel->name.size()), kernel->name.data(), card.body.size());
        return false;
      }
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

// The name under which `kernel` is timed.
std::string kernel_timed(const app::detail::Kernel& kernel) {
  return "kernel_" + std::string{kernel.name};
}

// A ratio of two median times on one input. "note_preview" stands for the kernel the view
// model chooses, or for each kernel in turn.
struct Goal {
  const char* input;
  const char* numerator;
  const char* denominator;
  double bound;
  bool at_most;  // The ratio must not exceed `bound`, instead of reaching it.
};

constexpr const char* SUBJECT = "note_preview";

constexpr Goal GOALS[] = {
    {"sentence", "reference", SUBJECT, 10.0, false},
    {"words_1MiB", "reference", SUBJECT, 10'000.0, false},
    {"spaces_1MiB", SUBJECT, "memchr", 4.0, true},
    {"ideographic_spaces_1MiB", "reference", SUBJECT, 3.0, false},
    {"dashboard_10000_cards", "reference", SUBJECT, 20.0, false},
    {"dashboard_10000_cards", SUBJECT, "floor", 3.0, true},
    {"cards_whitespace_dense", SUBJECT, "floor", 3.0, true},
    {"cards_cjk", SUBJECT, "floor", 3.0, true},
    {"cards_emoji", SUBJECT, "floor", 3.0, true},
    {"dashboard_10000_cards", "qt", SUBJECT, 10.0, false},
    {"sentence", "qt", SUBJECT, 10.0, false},
};

struct Measured {
  double ratio;  // 0 when either side did not run.
  bool met;
};

// `goal`, with `subject` timed in place of note_preview.
Measured measure(const RecordingReporter& reporter, const Goal& goal, const std::string& subject) {
  const auto timed = [&](const char* side) {
    const std::string name = std::string{side} == SUBJECT ? subject : side;
    return reporter.nanoseconds(name + "/" + goal.input);
  };
  const double numerator = timed(goal.numerator);
  const double denominator = timed(goal.denominator);
  if (numerator <= 0.0 || denominator <= 0.0) {
    return {0.0, false};
  }
  const double ratio = numerator / denominator;
  return {ratio, goal.at_most ? ratio <= goal.bound : ratio >= goal.bound};
}

std::string bound_of(const Goal& goal) {
  char bound[32];
  std::snprintf(bound, sizeof bound, "%s %.0fx", goal.at_most ? "<=" : ">=", goal.bound);
  return bound;
}

std::string label_of(const Goal& goal) {
  return std::string{goal.numerator} + " / " + goal.denominator;
}

// The goals for the kernel the view model chooses; returns whether all are met.
bool print_goals(const RecordingReporter& reporter) {
  bool all_met = true;
  std::printf("\nnote_preview uses the %.*s kernel\n",
              static_cast<int>(app::detail::active_kernel().name.size()),
              app::detail::active_kernel().name.data());
  std::printf("%-26s %-28s %10s  %-10s %s\n", "input", "ratio", "measured", "goal", "met");
  for (const Goal& goal : GOALS) {
    const Measured measured = measure(reporter, goal, SUBJECT);
    all_met = all_met && measured.met;
    if (measured.ratio == 0.0) {
      std::printf("%-26s %-28s %10s  %-10s %s\n", goal.input, label_of(goal).c_str(), "-",
                  bound_of(goal).c_str(), "not run");
      continue;
    }
    std::printf("%-26s %-28s %9.1fx  %-10s %s\n", goal.input, label_of(goal).c_str(),
                measured.ratio, bound_of(goal).c_str(), measured.met ? "yes" : "NO");
  }
  std::printf("%s\n", all_met ? "All goals met." : "Some goals are not met.");
  return all_met;
}

// The same goals for each kernel, side by side: what each instruction set buys.
void print_kernel_goals(const RecordingReporter& reporter) {
  std::printf("\nThe goals for each kernel (note_preview timed with the kernel; * not met)\n");
  std::printf("%-26s %-28s %-10s", "input", "ratio", "goal");
  for (const app::detail::Kernel* kernel : app::detail::supported_kernels()) {
    std::printf(" %11.*s", static_cast<int>(kernel->name.size()), kernel->name.data());
  }
  std::printf("\n");
  for (const Goal& goal : GOALS) {
    std::printf("%-26s %-28s %-10s", goal.input, label_of(goal).c_str(), bound_of(goal).c_str());
    for (const app::detail::Kernel* kernel : app::detail::supported_kernels()) {
      const Measured measured = measure(reporter, goal, kernel_timed(*kernel));
      if (measured.ratio == 0.0) {
        std::printf(" %11s", "-");
      } else {
        std::printf(" %10.1fx%s", measured.ratio, measured.met ? " " : "*");
      }
    }
    std::printf("\n");
  }
}

// The known answer of every card, for the floor.
std::vector<NotePreview> answers_of(const std::vector<NoteEntry>& cards) {
  std::vector<NotePreview> answers;
  answers.reserve(cards.size());
  for (const NoteEntry& card : cards) {
    answers.push_back(app::reference::note_preview(std::span{&card, 1}));
  }
  return answers;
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

  std::vector<Subject> subjects{{SUBJECT, nullptr}};
  for (const app::detail::Kernel* kernel : app::detail::supported_kernels()) {
    subjects.push_back({kernel_timed(*kernel), kernel});
  }

  std::vector<benchmark::internal::Benchmark*> registered;
  const auto add = [&](const std::string& name, auto&&... arguments) {
    registered.push_back(benchmark::RegisterBenchmark(name.c_str(), arguments...));
  };

  const std::pair<const char*, const std::vector<NoteEntry>*> single_notes[] = {
      {"sentence", &inputs.sentence},
      {"words_1MiB", &inputs.words},
      {"spaces_1MiB", &inputs.spaces},
      {"ideographic_spaces_1MiB", &inputs.ideographic_spaces},
      {"mixed_spaces_1MiB", &inputs.mixed_spaces},
  };
  for (const auto& [input, note] : single_notes) {
    for (const Subject& subject : subjects) {
      add(subject.name + "/" + input, preview_one<Subject>, subject, std::cref(*note));
    }
    add(std::string{"reference/"} + input, preview_one<Reference>, Reference{}, std::cref(*note));
  }
  add("memchr/spaces_1MiB", scan_with_memchr, std::string_view{inputs.spaces.front().body});
  add("qt/sentence", qt_preview_each, std::cref(inputs.sentence));

  // The dashboard, and the cards of each kind alone.
  std::vector<std::pair<std::string, std::vector<NoteEntry>>> card_sets;
  card_sets.emplace_back("dashboard_10000_cards", inputs.dashboard);
  for (const NoteKind& kind : note_kinds()) {
    card_sets.emplace_back(kind.name, cards_of({kind}, CARDS_PER_KIND));
  }
  std::vector<std::vector<NotePreview>> answers;
  answers.reserve(card_sets.size());
  for (const auto& [input, cards] : card_sets) {
    answers.push_back(answers_of(cards));
    for (const Subject& subject : subjects) {
      add(subject.name + "/" + input, preview_each<Subject>, subject, std::cref(cards));
    }
    add("floor/" + input, copy_each_answer, std::cref(answers.back()));
  }
  add("reference/dashboard_10000_cards", preview_each<Reference>, Reference{},
      std::cref(card_sets.front().second));
  add("qt/dashboard_10000_cards", qt_preview_each, std::cref(card_sets.front().second));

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
  print_kernel_goals(reporter);
  return 0;
}
