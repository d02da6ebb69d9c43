// Times loading a folder of notes as card_previews does (note_rows(), then the rows' JSON)
// against the floor: reading every byte of the same notes, each file to its end, in the same run
// with a warm cache; and the stream the live window reads (card_previews --stream): how soon its
// first screen of cards comes, the whole stream, and what showing one changed note again costs.
// The folder is made once by the generator (notes_folder_generator.hpp):
// NOTES_BENCH_COUNT notes (default 100,000) in NOTES_BENCH_FOLDER (default a folder under the
// system's temporary folder, kept for the next run). Prints the ratios the load is held to, with
// its threads and on one thread.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "card_rows.hpp"
#include "note_rows.hpp"
#include "note_stream.hpp"
#include "notes_folder_generator.hpp"

namespace {

namespace fs = std::filesystem;

std::size_t note_count() {
  const char* count = std::getenv("NOTES_BENCH_COUNT");
  return count != nullptr ? std::stoul(count) : 100'000;
}

// The benchmark's folder, made on first use; a folder made whole is marked so.
const fs::path& folder() {
  static const fs::path made = [] {
    const char* named = std::getenv("NOTES_BENCH_FOLDER");
    const fs::path path =
        named != nullptr
            ? fs::path{named}
            : fs::temp_directory_path() / ("dashboard-notes-bench-" + std::to_string(note_count()));
    if (!fs::exists(path / ".complete")) {
      fs::remove_all(path);
      const bench::GeneratedFolder generated = bench::make_notes_folder(path, note_count());
      std::ofstream{path / ".complete"} << generated.notes << " notes\n";
    }
    return path;
  }();
  return made;
}

std::vector<std::string> note_paths() {
  std::vector<std::string> paths;
  for (const auto& entry : fs::recursive_directory_iterator(folder())) {
    if (entry.is_regular_file() && entry.path().extension() == ".md") {
      paths.push_back(entry.path());
    }
  }
  return paths;
}

// Every byte of every note, each file read to its end: the floor of any load.
void BM_ReadEveryNoteWhole(benchmark::State& state) {
  const std::vector<std::string> paths = note_paths();
  std::vector<char> buffer(std::size_t{1} << 16);
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (const std::string& path : paths) {
      const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
      ssize_t count = 0;
      while ((count = read(fd, buffer.data(), buffer.size())) > 0) {
        bytes += static_cast<std::size_t>(count);
      }
      close(fd);
    }
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["notes"] = static_cast<double>(paths.size());
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_NoteRows(benchmark::State& state) {
  std::size_t cards = 0;
  for (auto _ : state) {
    const app::NoteRows rows = app::note_rows(folder(), app::NoteOrder::modified);
    cards = rows.rows.size();
    benchmark::DoNotOptimize(rows.rows.data());
  }
  state.counters["notes"] = static_cast<double>(cards);
}

// The same load on one thread: what the threads buy.
void BM_NoteRowsOneThread(benchmark::State& state) {
  for (auto _ : state) {
    const app::NoteRows rows = app::note_rows(folder(), app::NoteOrder::modified,
                                              {.max_notes = app::MAX_NOTES, .threads = 1});
    benchmark::DoNotOptimize(rows.rows.data());
  }
}

void BM_NoteRowsAndJson(benchmark::State& state) {
  for (auto _ : state) {
    const app::NoteRows rows = app::note_rows(folder(), app::NoteOrder::modified);
    const std::string json = app::rows_json(app::DEFAULT_REFRESH_STATE, rows.rows);
    benchmark::DoNotOptimize(json.data());
  }
}

// Runs the stream of the folder to its end, its requests ended at once; returns the time from its
// start to its first line, and to its end.
std::pair<double, double> stream_times() {
  int ends[2];
  if (pipe(ends) != 0) {
    std::abort();
  }
  close(ends[1]);
  app::StreamSettings settings;
  settings.requests_fd = ends[0];
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  std::optional<Clock::time_point> first;
  std::size_t bytes = 0;
  const app::LineSink line = [&](std::string_view text) {
    first = first.value_or(Clock::now());
    bytes += text.size();
  };
  const app::LineSink warn = [](std::string_view) {};
  app::stream_notes(folder(), settings, line, warn);
  close(ends[0]);
  benchmark::DoNotOptimize(bytes);
  const auto seconds = [&](Clock::time_point end) {
    return std::chrono::duration<double>(end - start).count();
  };
  return {seconds(first.value_or(start)), seconds(Clock::now())};
}

// The stream's first line: the first screen's FIRST_CARDS cards, newest first, all that a
// window needs before it shows.
void BM_StreamFirstScreen(benchmark::State& state) {
  for (auto _ : state) {
    state.SetIterationTime(stream_times().first);
  }
}

// The whole stream, every card's JSON line written.
void BM_StreamWholeFolder(benchmark::State& state) {
  for (auto _ : state) {
    state.SetIterationTime(stream_times().second);
  }
}

// What a watched folder does for one saved note: read it again alone and write its card's line.
void BM_RefreshOneChangedNote(benchmark::State& state) {
  const app::NotesFolder notes{folder()};
  const app::FolderScan scan = notes.list("", {}, false);
  const std::string changed = scan.notes.at(scan.notes.size() / 2).path;
  const app::NoteSortKeys key_of{app::NoteOrder::modified};
  for (auto _ : state) {
    app::NoteCards cards{folder(), scan.images};
    std::vector<app::NoteFile> read = notes.read({changed}, 0);
    const std::string line =
        app::card_json(cards.card(read.at(0)), app::RowNotes::without, key_of(read.at(0)));
    benchmark::DoNotOptimize(line.data());
  }
}

// Keeps each benchmark's median time for the ratios printed after the run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        medians_[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  [[nodiscard]] double median(const std::string& name) const {
    const auto found = medians_.find(name);
    return found == medians_.end() ? 0 : found->second;
  }

 private:
  std::map<std::string, double> medians_;
};

}  // namespace

// Each first runs once unmeasured, so the cache is warm for all three.
BENCHMARK(BM_ReadEveryNoteWhole)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_NoteRows)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_NoteRowsOneThread)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_NoteRowsAndJson)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_StreamFirstScreen)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->UseManualTime();
BENCHMARK(BM_StreamWholeFolder)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->UseManualTime();
BENCHMARK(BM_RefreshOneChangedNote)->Unit(benchmark::kMicrosecond)->Repetitions(5);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  static_cast<void>(folder());
  static_cast<void>(app::note_rows(folder(), app::NoteOrder::modified));
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double floor = reporter.median("BM_ReadEveryNoteWhole");
  if (floor > 0) {
    std::printf(
        "\nwhole load / reading every byte (goal: at most 2x): %.2fx; on one thread: %.2fx; "
        "with the rows' JSON: %.2fx\n",
        reporter.median("BM_NoteRows") / floor, reporter.median("BM_NoteRowsOneThread") / floor,
        reporter.median("BM_NoteRowsAndJson") / floor);
  }
  const double whole = reporter.median("BM_NoteRows");
  if (whole > 0) {
    std::printf(
        "stream's first screen: %.1f ms (goal: the window's within 1 s); whole stream / whole "
        "load: %.2fx\none changed note shown again / whole load (goal: at most 1%%): %.4f%%\n",
        reporter.median("BM_StreamFirstScreen"), reporter.median("BM_StreamWholeFolder") / whole,
        100 * reporter.median("BM_RefreshOneChangedNote") / 1000 / whole);
  }
  benchmark::Shutdown();
  return 0;
}
