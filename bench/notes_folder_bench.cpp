// Times loading a folder of notes as card_previews does (note_rows(), then the rows' JSON)
// against the floor: reading every byte of the same notes, each file to its end, in the same run
// with a warm cache. The folder is made once by the generator (notes_folder_generator.hpp):
// NOTES_BENCH_COUNT notes (default 100,000) in NOTES_BENCH_FOLDER (default a folder under the
// system's temporary folder, kept for the next run). Prints the ratios the load is held to, with
// its threads and on one thread.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "card_rows.hpp"
#include "note_rows.hpp"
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
  benchmark::Shutdown();
  return 0;
}
