// card_previews_load [RENDER_COMMAND]
//
// Measures what large cards files cost. For one card of 250,000, 500,000 and 1,000,000 notes, and
// for 50,000, 100,000 and 200,000 cards of one note, prints the time the JSON library's plain
// parse of the file takes beside the time card_previews' own work on it takes (reading the cards
// file, the previews, the rows' text), each the best of three runs, their ratio and the time per
// item: the reading is linear when the time per item stays flat as the files grow. Given the
// render command (scripts/render-dashboard), first renders 1,000, 10,000 and 100,000 cards and
// prints each render's peak resident size, that of its largest process. Exits 1 when a render
// fails, with its status; the figures themselves never fail.

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "card_load_files.hpp"
#include "card_rows.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int RUNS = 3;

// The shortest of RUNS runs of `work`, in milliseconds.
[[nodiscard]] double best_ms(const std::function<std::size_t()>& work) {
  double best = 0;
  std::size_t produced = 0;
  for (int run = 0; run < RUNS; ++run) {
    const Clock::time_point start = Clock::now();
    produced += work();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    best = run == 0 ? ms : std::min(best, ms);
  }
  // What the work made is used, so that none of it is left out as unused.
  if (produced == 0) {
    std::fputs("card_previews_load: the work produced nothing\n", stderr);
  }
  return best;
}

// What card_previews does with a cards file once it is read, less checking the images.
[[nodiscard]] std::size_t card_previews_work(const std::string& text) {
  app::CardsFile file = app::parse_cards_file(text);
  std::vector<app::CardPreview> rows;
  rows.reserve(file.cards.size());
  for (app::CardInput& card : file.cards) {
    rows.push_back(app::card_preview(std::move(card)));
  }
  return app::rows_json(file.refresh_state, rows).size();
}

void measure_reading(const app::LoadSize& size) {
  const std::string text = app::cards_file(size);
  const std::size_t items = app::items_of(size);
  const double plain = best_ms([&] { return nlohmann::json::parse(text).size(); });
  const double ours = best_ms([&] { return card_previews_work(text); });
  std::printf("%-10zu %-6s %8.1f MB %10.0f ms %10.0f ms %6.2fx %8.0f ns\n", items,
              std::string{app::growth_name(size.growth)}.c_str(),
              static_cast<double>(text.size()) / 1e6, plain, ours, ours / plain,
              ours * 1e6 / static_cast<double>(items));
}

// Runs `argv` and returns its exit status and the peak resident size of its largest process, in
// kilobytes: the processes it waited for count as its own.
[[nodiscard]] std::pair<int, long> run_measured(std::vector<std::string> argv) {
  std::vector<char*> pointers;
  pointers.reserve(argv.size() + 1);
  for (std::string& arg : argv) {
    pointers.push_back(arg.data());
  }
  pointers.push_back(nullptr);
  pid_t pid = 0;
  if (const int error = posix_spawnp(&pid, pointers[0], nullptr, nullptr, pointers.data(), environ);
      error != 0) {
    throw std::system_error(error, std::generic_category(), "cannot run " + argv[0]);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) {
    throw std::system_error(errno, std::generic_category(), "cannot wait for " + argv[0]);
  }
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), usage.ru_maxrss};
}

// Renders `cards` cards with `render` in `folder`; returns false when the render failed.
[[nodiscard]] bool measure_render(const std::string& render, const fs::path& folder,
                                  std::size_t cards) {
  const fs::path file = folder / "cards.json";
  const fs::path picture = folder / "picture.png";
  std::ofstream{file, std::ios::binary} << app::cards_file(cards, 1);
  fs::remove(picture);
  const auto [status, peak_kb] = run_measured({render, picture.string(), file.string()});
  if (status != 0) {
    std::fprintf(stderr, "card_previews_load: the render of %zu cards failed with status %d\n",
                 cards, status);
    return false;
  }
  std::printf("%-10zu %10ld MB\n", cards, peak_kb / 1024);
  return true;
}

// Renders 1,000, 10,000 and 100,000 cards with `render` in a scratch folder of its own, printing
// each render's peak size; returns false when one failed.
[[nodiscard]] bool measure_renders(const std::string& render) {
  std::puts("Rendering cards: the render's peak resident size");
  std::printf("%-10s %13s\n", "cards", "peak resident");
  std::string name = (fs::temp_directory_path() / "card_previews_load.XXXXXX").string();
  if (mkdtemp(name.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "cannot make a scratch folder");
  }
  const fs::path folder = name;
  setenv("CARD_PREVIEWS", CARD_PREVIEWS, 0);
  bool rendered = true;
  for (const std::size_t cards : app::RENDERED_CARDS) {
    rendered = rendered && measure_render(render, folder, cards);
  }
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  std::puts("");
  return rendered;
}

void measure_readings() {
  std::puts("Reading a cards file: the JSON library's plain parse, and card_previews' work");
  std::printf("%-10s %-6s %11s %13s %13s %7s %11s\n", "items", "of", "file", "plain parse",
              "card_previews", "ratio", "per item");
  for (const app::LoadSize& size : app::READING_SIZES) {
    measure_reading(size);
  }
}

}  // namespace

// The renders come first: a process started from this one counts this one's peak size as its
// own, which the large files read later would raise.
int main(int argc, char** argv) {
  if (argc > 2) {
    std::fputs("usage: card_previews_load [RENDER_COMMAND]\n", stderr);
    return 2;
  }
  try {
    if (argc == 2 && !measure_renders(argv[1])) {
      return 1;
    }
    measure_readings();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "card_previews_load: %s\n", error.what());
    return 1;
  }
  return 0;
}
