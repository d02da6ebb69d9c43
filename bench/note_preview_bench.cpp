// Times note_preview() on the inputs a dashboard meets, with every kernel the processor runs,
// beside the reference implementation, beside what a Qt developer would write, beside a plain
// scalar loop, beside the floor (a newly owned copy of the known answer), beside validating the
// bytes the preview reads plus the floor, and beside memchr() as the cost of touching every byte
// of a buffer, then prints the ratios the preview is held to, for the kernel the view model
// chooses and for each kernel. All ratios come from this one run, so machine load affects both
// sides.
#include <benchmark/benchmark.h>
#include <simdjson.h>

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

#include "app/dashboard_view_model.hpp"
#include "detail/kernel.hpp"
#include "detail/utf8_decoder.hpp"
#include "detail/white_space.hpp"
#include "note_preview_reference.hpp"
#include "prose_texts.hpp"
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
      {"cards_accented_latin", std::string{bench::ACCENTED_LATIN_PROSE}},
      {"cards_cyrillic", std::string{bench::CYRILLIC_PROSE}},
      {"cards_arabic", std::string{bench::ARABIC_PROSE}},
      {"cards_pasted_mixed", std::string{bench::PASTED_MIXED_PROSE}},
  };
}

// The kind of each of `cards` cards among `kinds` kinds, in a fixed pseudo-random order.
std::vector<std::size_t> kinds_in_order(std::size_t kinds, std::size_t cards) {
  std::mt19937_64 random{0x0da5'4b0a};
  std::vector<std::size_t> order(cards);
  for (std::size_t& kind : order) {
    kind = random() % kinds;
  }
  return order;
}

// A card of each kind `order` names, in that order, each note a copy of its own.
std::vector<NoteEntry> cards_of(const std::vector<NoteKind>& kinds,
                                const std::vector<std::size_t>& order) {
  std::vector<NoteEntry> notes;
  notes.reserve(order.size());
  for (const std::size_t kind : order) {
    notes.push_back(NoteEntry{"", kinds[kind].body});
  }
  return notes;
}

// The cards of each kind alone, about as many as the dashboard holds of it.
constexpr std::size_t CARDS_PER_KIND = 1'000;
constexpr std::size_t DASHBOARD_CARDS = 10'000;
const std::string DASHBOARD = "dashboard_10000_cards";

// A note of at least this many bytes is held to the goals of its class.
constexpr std::size_t GOAL_NOTE_BYTES = 100;

struct Inputs {
  std::vector<NoteEntry> sentence{NoteEntry{"", SENTENCE}};
  std::vector<NoteEntry> words{NoteEntry{"", repeat_to_size(SENTENCE + "\n", MIB)}};
  std::vector<NoteEntry> spaces{NoteEntry{"", spaces_and_line_breaks(MIB)}};
  std::vector<NoteEntry> ideographic_spaces{NoteEntry{"", repeat_to_size("\u3000", MIB)}};
  // Timed without a goal: whitespace of several kinds, as pasted text from anywhere has it.
  std::vector<NoteEntry> mixed_spaces{
      NoteEntry{"", repeat_to_size(" \n\u3000\u2003\u00A0\r\n\t\u3000\u3000", MIB)}};
  std::vector<std::size_t> dashboard_kinds = kinds_in_order(note_kinds().size(), DASHBOARD_CARDS);
  std::vector<NoteEntry> dashboard = cards_of(note_kinds(), dashboard_kinds);
  // One note of each kind, which the dashboard's order of kinds shares.
  std::vector<NoteEntry> note_of_each_kind = [] {
    std::vector<std::size_t> each_kind(note_kinds().size());
    for (std::size_t kind = 0; kind < each_kind.size(); ++kind) {
      each_kind[kind] = kind;
    }
    return cards_of(note_kinds(), each_kind);
  }();
};

// The dashboard's cards in its order of kinds, but sharing one note per kind: the same work
// with the notes always in the caches.
const std::string DASHBOARD_SHARED_NOTES = "dashboard_shared_notes";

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

// The preview as a plain scalar loop computes it, and how far into the note it read.
struct PlainPreview {
  NotePreview result;
  std::size_t read = 0;
};

// What one would write without the view model: decode each character, test it for White_Space,
// append it, and stop after the character that makes the flattened text too long. That is as
// far as any preview must read, so `read` is also the anchor's share of the note.
PlainPreview plain_preview(std::string_view body) {
  std::string flat;
  std::size_t chars = 0;
  std::size_t kept_bytes = 0;
  bool separator_due = false;
  const auto append = [&](std::string_view character) {
    flat += character;
    if (++chars == app::PREVIEW_KEEP_CHARS) {
      kept_bytes = flat.size();
    }
  };
  std::size_t pos = 0;
  while (pos < body.size() && chars <= app::PREVIEW_MAX_CHARS) {
    const app::detail::DecodedChar decoded = app::detail::decode_utf8_char(body, pos);
    const std::string_view character = decoded.well_formed
                                           ? body.substr(pos, decoded.size)
                                           : app::detail::REPLACEMENT_CHARACTER_UTF8;
    pos += decoded.size;
    if (app::detail::is_white_space(decoded.code_point)) {
      separator_due = !flat.empty();
      continue;
    }
    if (separator_due) {
      append(" ");
      separator_due = false;
    }
    append(character);
  }
  if (flat.empty()) {
    return {{std::string{app::MISSING_LABEL}, app::CardState::MissingNote}, pos};
  }
  if (chars > app::PREVIEW_MAX_CHARS) {
    flat.resize(kept_bytes);
    flat += "...";
  }
  return {{std::move(flat), app::CardState::Ready}, pos};
}

// The plain scalar loop, as a subject is called.
struct ScalarLoop {
  NotePreview operator()(std::span<const NoteEntry> entries) const {
    return entries.empty()
               ? NotePreview{std::string{app::MISSING_LABEL}, app::CardState::MissingNote}
               : plain_preview(entries.front().body).result;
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

void count_cards(benchmark::State& state, std::size_t cards) {
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(cards));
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
  count_cards(state, cards.size());
}

// preview_each() of the cards whose kinds `order` gives, each with the one note of its kind in
// `note_of_each_kind`.
template <typename Preview>
void preview_shared_notes(benchmark::State& state, const Preview& preview,
                          const std::vector<NoteEntry>& note_of_each_kind,
                          const std::vector<std::size_t>& order) {
  time_each_iteration(state, [&] {
    for (const std::size_t kind : order) {
      NotePreview result = preview(std::span{&note_of_each_kind[kind], 1});
      benchmark::DoNotOptimize(result);
    }
  });
  count_cards(state, order.size());
}

// The floor of any preview: a newly owned copy of the answer, known in advance, for each card.
void copy_each_answer(benchmark::State& state, const std::vector<NotePreview>& answers) {
  time_each_iteration(state, [&] {
    for (const NotePreview& answer : answers) {
      NotePreview result{answer.preview, answer.state};
      benchmark::DoNotOptimize(result);
    }
  });
  count_cards(state, answers.size());
}

// The floor, and before each copy a fast SIMD validation of the bytes of the note that the
// preview must read: about the least any preview can cost that looks at its bytes at all.
void validate_and_copy_each_answer(benchmark::State& state, const std::vector<NoteEntry>& cards,
                                   const std::vector<NotePreview>& answers) {
  std::vector<std::size_t> reads;
  reads.reserve(cards.size());
  for (const NoteEntry& card : cards) {
    reads.push_back(plain_preview(card.body).read);
  }
  time_each_iteration(state, [&] {
    for (std::size_t i = 0; i < cards.size(); ++i) {
      bool valid = simdjson::validate_utf8(cards[i].body.data(), reads[i]);
      benchmark::DoNotOptimize(valid);
      NotePreview result{answers[i].preview, answers[i].state};
      benchmark::DoNotOptimize(result);
    }
  });
  count_cards(state, cards.size());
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
  count_cards(state, cards.size());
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

// Every kernel, and the scalar loop, must agree with the reference before their times mean
// anything.
bool same_results(const std::vector<NoteEntry>& cards) {
  const auto agrees = [](const NotePreview& actual, const NotePreview& expected,
                         std::string_view side, std::size_t bytes) {
    if (actual.preview == expected.preview && actual.state == expected.state) {
      return true;
    }
    std::fprintf(stderr, "%.*s differs from the reference on a %zu-byte note\n",
                 static_cast<int>(side.size()), side.data(), bytes);
    return false;
  };
  for (const NoteEntry& card : cards) {
    const NotePreview expected = app::reference::note_preview(std::span{&card, 1});
    if (!agrees(ScalarLoop{}(std::span{&card, 1}), expected, "the scalar loop", card.body.size())) {
      return false;
    }
    for (const app::detail::Kernel* kernel : app::detail::supported_kernels()) {
      if (!agrees(app::detail::note_preview_with(*kernel, std::span{&card, 1}), expected,
                  "kernel " + std::string{kernel->name}, card.body.size())) {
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

// Sides of a ratio: "note_preview" stands for the kernel the view model chooses, or for each
// kernel in turn; "chosen_kernel" for the chosen kernel called directly, not through
// note_preview(). Every other side is timed under its own name.
constexpr const char* SUBJECT = "note_preview";
constexpr const char* CHOSEN_KERNEL = "chosen_kernel";

// A ratio of two median times on one input, with the bound it is held to; one without a bound
// is printed for information.
struct Goal {
  std::string input;
  std::string numerator;
  std::string denominator;
  double bound;  // 0 for a ratio shown for information only.
  bool at_most;  // The ratio must not exceed `bound`, instead of reaching it.

  [[nodiscard]] bool informative() const { return bound == 0.0; }
  [[nodiscard]] bool compares_dispatch() const {
    return numerator == CHOSEN_KERNEL || denominator == CHOSEN_KERNEL;
  }
};

// The goals of the preview: the bounds on the single notes, the dashboard and each class
// of card of at least GOAL_NOTE_BYTES, followed by each class's floor and scalar loop ratios,
// shown for information.
std::vector<Goal> goals() {
  std::vector<Goal> goals{
      {"sentence", "reference", SUBJECT, 10.0, false},
      {"words_1MiB", "reference", SUBJECT, 10'000.0, false},
      {"spaces_1MiB", SUBJECT, "memchr", 4.0, true},
      {"ideographic_spaces_1MiB", "reference", SUBJECT, 3.0, false},
      {"sentence", "qt", SUBJECT, 10.0, false},
      {"sentence", SUBJECT, CHOSEN_KERNEL, 1.05, true},
      {DASHBOARD, "reference", SUBJECT, 20.0, false},
      {DASHBOARD, SUBJECT, "validate_floor", 1.3, true},
      {DASHBOARD, "qt", SUBJECT, 15.0, false},
      {DASHBOARD, SUBJECT, CHOSEN_KERNEL, 1.05, true},
  };
  for (const NoteKind& kind : note_kinds()) {
    if (kind.body.size() >= GOAL_NOTE_BYTES) {
      goals.push_back({kind.name, SUBJECT, "validate_floor", 1.3, true});
      goals.push_back({kind.name, "qt", SUBJECT, 15.0, false});
    }
  }
  goals.push_back({DASHBOARD, SUBJECT, "floor", 0.0, true});
  goals.push_back({DASHBOARD, "scalar_loop", SUBJECT, 0.0, false});
  for (const NoteKind& kind : note_kinds()) {
    goals.push_back({kind.name, SUBJECT, "floor", 0.0, true});
    goals.push_back({kind.name, "scalar_loop", SUBJECT, 0.0, false});
  }
  return goals;
}

struct Measured {
  double ratio;  // 0 when either side did not run.
  bool met;
};

// `goal`, with `subject` timed in place of note_preview.
Measured measure(const RecordingReporter& reporter, const Goal& goal, const std::string& subject) {
  const auto timed = [&](const std::string& side) {
    const std::string name = side == SUBJECT         ? subject
                             : side == CHOSEN_KERNEL ? kernel_timed(app::detail::active_kernel())
                                                     : side;
    return reporter.nanoseconds(name + "/" + goal.input);
  };
  const double numerator = timed(goal.numerator);
  const double denominator = timed(goal.denominator);
  if (numerator <= 0.0 || denominator <= 0.0) {
    return {0.0, false};
  }
  const double ratio = numerator / denominator;
  return {ratio, goal.informative() || (goal.at_most ? ratio <= goal.bound : ratio >= goal.bound)};
}

std::string bound_of(const Goal& goal) {
  if (goal.informative()) {
    return "(info)";
  }
  char bound[32];
  std::snprintf(bound, sizeof bound, "%s %gx", goal.at_most ? "<=" : ">=", goal.bound);
  return bound;
}

std::string label_of(const Goal& goal) { return goal.numerator + " / " + goal.denominator; }

// A ratio as the tables print it: one decimal, or two below 10, where the bounds lie.
std::string ratio_text(double ratio) {
  char text[32];
  std::snprintf(text, sizeof text, ratio < 10.0 ? "%.2fx" : "%.1fx", ratio);
  return text;
}

// The goals for the kernel the view model chooses; returns whether all are met.
bool print_goals(const RecordingReporter& reporter, const std::vector<Goal>& goals) {
  bool all_met = true;
  std::printf("\nnote_preview uses the %.*s kernel\n",
              static_cast<int>(app::detail::active_kernel().name.size()),
              app::detail::active_kernel().name.data());
  std::printf("%-26s %-30s %10s  %-10s %s\n", "input", "ratio", "measured", "goal", "met");
  for (const Goal& goal : goals) {
    const Measured measured = measure(reporter, goal, SUBJECT);
    all_met = all_met && measured.met;
    const char* met = goal.informative() ? "" : measured.met ? "yes" : "NO";
    std::printf("%-26s %-30s %10s  %-10s %s\n", goal.input.c_str(), label_of(goal).c_str(),
                measured.ratio == 0.0 ? "-" : ratio_text(measured.ratio).c_str(),
                bound_of(goal).c_str(), measured.ratio == 0.0 ? "not run" : met);
  }
  std::printf("%s\n", all_met ? "All goals met." : "Some goals are not met.");
  return all_met;
}

// The same goals for each kernel, side by side: what each instruction set buys. The goal on
// the dispatch compares two ways of calling one kernel, so it has no row here.
void print_kernel_goals(const RecordingReporter& reporter, const std::vector<Goal>& goals) {
  std::printf("\nThe goals for each kernel (note_preview timed with the kernel; * not met)\n");
  std::printf("%-26s %-30s %-10s", "input", "ratio", "goal");
  for (const app::detail::Kernel* kernel : app::detail::supported_kernels()) {
    std::printf(" %11.*s", static_cast<int>(kernel->name.size()), kernel->name.data());
  }
  std::printf("\n");
  for (const Goal& goal : goals) {
    if (goal.compares_dispatch()) {
      continue;
    }
    std::printf("%-26s %-30s %-10s", goal.input.c_str(), label_of(goal).c_str(),
                bound_of(goal).c_str());
    for (const app::detail::Kernel* kernel : app::detail::supported_kernels()) {
      const Measured measured = measure(reporter, goal, kernel_timed(*kernel));
      if (measured.ratio == 0.0) {
        std::printf(" %11s", "-");
      } else {
        std::printf(" %10s%s", ratio_text(measured.ratio).c_str(), measured.met ? " " : "*");
      }
    }
    std::printf("\n");
  }
}

// What the dashboard costs per card against the same cards sharing one note per kind, whose
// notes stay in the caches, and against the same mix of cards timed a class at a time: the
// first ratio is what its notes, read from further away, add; the second what its mixed order
// adds, as the processor predicts less of the walk.
void print_dashboard_against_classes(const RecordingReporter& reporter,
                                     const std::vector<std::size_t>& dashboard_kinds) {
  const std::vector<NoteKind> kinds = note_kinds();
  std::vector<std::size_t> cards_of_kind(kinds.size());
  for (const std::size_t kind : dashboard_kinds) {
    ++cards_of_kind[kind];
  }
  std::vector<std::string> sides{SUBJECT};
  for (const app::detail::Kernel* kernel : app::detail::supported_kernels()) {
    sides.push_back(kernel_timed(*kernel));
  }
  sides.insert(sides.end(), {"validate_floor", "floor", "scalar_loop", "qt"});
  std::printf(
      "\nThe dashboard against its cards with shared notes and its classes timed alone"
      " (ns per card)\n");
  std::printf("%-20s %10s %14s %14s %18s %18s\n", "side", "dashboard", "shared notes",
              "classes alone", "dashboard/shared", "shared/classes");
  for (const std::string& side : sides) {
    const std::string prefix = side + "/";
    double classes_alone = 0.0;
    for (std::size_t kind = 0; kind < kinds.size(); ++kind) {
      classes_alone += reporter.nanoseconds(prefix + kinds[kind].name) / CARDS_PER_KIND *
                       static_cast<double>(cards_of_kind[kind]);
    }
    classes_alone /= static_cast<double>(dashboard_kinds.size());
    const double dashboard =
        reporter.nanoseconds(prefix + DASHBOARD) / static_cast<double>(dashboard_kinds.size());
    const double shared = reporter.nanoseconds(prefix + DASHBOARD_SHARED_NOTES) /
                          static_cast<double>(dashboard_kinds.size());
    if (dashboard <= 0.0 || classes_alone <= 0.0) {
      continue;
    }
    if (shared <= 0.0) {
      std::printf("%-20s %10.1f %14s %14.1f %18s %18s\n", side.c_str(), dashboard, "-",
                  classes_alone, "-", "-");
      continue;
    }
    std::printf("%-20s %10.1f %14.1f %14.1f %18s %18s\n", side.c_str(), dashboard, shared,
                classes_alone, ratio_text(dashboard / shared).c_str(),
                ratio_text(shared / classes_alone).c_str());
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
  card_sets.emplace_back(DASHBOARD, inputs.dashboard);
  for (const NoteKind& kind : note_kinds()) {
    card_sets.emplace_back(kind.name, cards_of({kind}, std::vector<std::size_t>(CARDS_PER_KIND)));
  }
  std::vector<std::vector<NotePreview>> answers;
  answers.reserve(card_sets.size());
  for (const auto& [input, cards] : card_sets) {
    answers.push_back(answers_of(cards));
    for (const Subject& subject : subjects) {
      add(subject.name + "/" + input, preview_each<Subject>, subject, std::cref(cards));
    }
    add("floor/" + input, copy_each_answer, std::cref(answers.back()));
    add("validate_floor/" + input, validate_and_copy_each_answer, std::cref(cards),
        std::cref(answers.back()));
    add("scalar_loop/" + input, preview_each<ScalarLoop>, ScalarLoop{}, std::cref(cards));
    add("qt/" + input, qt_preview_each, std::cref(cards));
  }
  for (const Subject& subject : subjects) {
    add(subject.name + "/" + DASHBOARD_SHARED_NOTES, preview_shared_notes<Subject>, subject,
        std::cref(inputs.note_of_each_kind), std::cref(inputs.dashboard_kinds));
  }
  add("reference/" + DASHBOARD, preview_each<Reference>, Reference{},
      std::cref(card_sets.front().second));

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
  const std::vector<Goal> all_goals = goals();
  print_goals(reporter, all_goals);
  print_kernel_goals(reporter, all_goals);
  print_dashboard_against_classes(reporter, inputs.dashboard_kinds);
  return 0;
}
