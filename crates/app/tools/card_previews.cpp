// card_previews [--] CARDS.json
// card_previews [--sort modified|title|path] [--] FOLDER
// card_previews --stream [--watch] [--sort modified|title|path] [--] FOLDER
// card_previews --variants | --limits | --version
//
// Prints the rows the dashboard layout shows for the notes of FOLDER, a card for each Markdown
// note in it, newest first unless --sort says otherwise (see note_rows.hpp), with one warning
// line on standard error for each file or folder in it that cannot be read; or for the cards of
// CARDS.json (see card_rows.hpp):
// each card's preview and state as the view model gives them. A card whose image cannot be shown
// (see card_images.hpp) is shown without one, with one warning line on standard error naming the
// cards file, the card, the image and the problem. Exits 1 with one line on standard error naming
// the file and the problem when the file cannot be read, is not a cards file or the rows cannot
// be written, and 2 on a wrong command line. With --variants, prints the variants of the view
// model's state enumerations instead (see variants_json()); with --limits, the limits of the
// images (see image_limits_json()); with --version, one line with the
// program's name and version. Every file name and text from the
// file is shown escaped, on one line. With --stream, writes the cards of FOLDER as lines of JSON
// for the live window, the first screen's first, and answers its requests on standard input
// until that ends; with --watch as well, writes each change to the notes as it happens (see
// note_stream.hpp).

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "app/dashboard_view_model.hpp"
#include "card_images.hpp"
#include "card_rows.hpp"
#include "note_rows.hpp"
#include "note_stream.hpp"
#include "printable.hpp"
#include "text_file/file_read.hpp"

namespace {

constexpr std::string_view PROGRAM = "card_previews";
constexpr std::string_view USAGE =
    "usage: card_previews [--sort modified|title|path] [--] CARDS.json|FOLDER | --stream [--watch] "
    "[--sort modified|title|path] [--] FOLDER | --variants | --limits | --version";
// The largest cards file read. A cards file of ten thousand cards with long notes is a few
// megabytes.
constexpr std::size_t MAX_CARDS_FILE_BYTES = std::size_t{64} << 20;
// How much of a card's title a warning shows.
constexpr std::size_t SHOWN_TITLE_CHARS = 60;

// The whole content of the cards file at `path`; throws CardsFileError when it cannot be read.
[[nodiscard]] std::string read_cards_file(const std::string& path) {
  const text_file::ReadRules rules{.max_bytes = MAX_CARDS_FILE_BYTES};
  text_file::FileRead read = text_file::read_file(path.c_str(), rules);
  if (read.problem != text_file::ReadProblem::none) {
    throw app::CardsFileError(text_file::problem_after_path(read, rules));
  }
  return std::move(read.bytes);
}

// Drops the image of each card of `file` (read from `path`) that cannot be shown, saying why on
// one line, and names each image file the same way wherever cards share it.
void check_images(app::CardsFile& file, const std::string& path) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  app::CardImages images;
  for (std::size_t i = 0; i < file.cards.size(); ++i) {
    app::CardInput& card = file.cards[i];
    if (!card.image) {
      continue;
    }
    const app::ImageVerdict verdict = images.check(folder / *card.image, *card.image);
    if (verdict.problem.empty()) {
      card.image = verdict.image;
      continue;
    }
    std::cerr << PROGRAM << ": warning: " << utf8_text::printable(path) << ": cards[" << i << "] \""
              << utf8_text::printable(card.title, SHOWN_TITLE_CHARS) << "\": image \""
              << utf8_text::printable(*card.image) << "\" " << utf8_text::printable(verdict.problem)
              << "; the card shows no image\n";
    card.image.reset();
  }
}

[[nodiscard]] std::string rows_for(const std::string& path) {
  app::CardsFile file = app::parse_cards_file(read_cards_file(path));
  check_images(file, path);
  std::vector<app::CardPreview> rows;
  rows.reserve(file.cards.size());
  for (app::CardInput& card : file.cards) {
    rows.push_back(app::card_preview(std::move(card)));
  }
  return app::rows_json(file.refresh_state, rows);
}

// The rows of the notes of the folder `path`, in `order`, each warning about it written to
// standard error on one line.
[[nodiscard]] std::string note_rows_for(const std::string& path, app::NoteOrder order) {
  app::NoteRows notes = app::note_rows(path, order);
  for (const std::string& warning : notes.warnings) {
    std::cerr << PROGRAM << ": warning: " << utf8_text::printable(path) << ": "
              << utf8_text::printable(warning) << '\n';
  }
  return app::rows_json(app::DEFAULT_REFRESH_STATE, notes.rows);
}

[[nodiscard]] int write_failed(int error);

// Takes each `flag` out of `args` (before "--"); returns whether there was one.
[[nodiscard]] bool take_flag(std::vector<std::string>& args, std::string_view flag) {
  const auto end = std::find(args.begin(), args.end(), "--");
  const auto kept = std::remove(args.begin(), end, flag);
  const bool found = kept != end;
  args.erase(kept, end);
  return found;
}

// Writes the cards of the folder `path` as a stream (see stream_notes()), each line flushed at
// once; returns the exit status.
[[nodiscard]] int stream_folder(const std::string& path, app::StreamSettings settings) {
  const app::LineSink line = [](std::string_view text) { std::cout << text << '\n' << std::flush; };
  const app::LineSink warn = [&path](std::string_view warning) {
    std::cerr << PROGRAM << ": warning: " << utf8_text::printable(path) << ": "
              << utf8_text::printable(warning) << '\n';
  };
  app::stream_notes(path, settings, line, warn);
  return std::cout ? 0 : write_failed(errno);
}

// Takes "--sort KEY" or "--sort=KEY" out of `args` (before "--"). Returns the order, or nothing
// when there is none; writes the usage error and returns false in `valid` for a wrong one.
[[nodiscard]] std::optional<app::NoteOrder> take_sort(std::vector<std::string>& args, bool& valid) {
  std::optional<app::NoteOrder> order;
  for (std::size_t i = 0; i < args.size() && args[i] != "--"; ++i) {
    std::string key;
    if (args[i] == "--sort" && i + 1 < args.size()) {
      key = args[i + 1];
      args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                 args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
    } else if (args[i].starts_with("--sort=")) {
      key = args[i].substr(7);
      args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
    } else if (args[i] == "--sort") {
      key = "";
      args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      continue;
    }
    order = app::note_order_named(key);
    if (!order) {
      std::cerr << PROGRAM << ": --sort " << utf8_text::printable(key)
                << ": give modified, title or path\n";
      valid = false;
    }
    --i;
  }
  return order;
}

// Writes `text` and a line break to standard output; returns false when it could not be written
// whole (a full disk, a closed pipe), with errno saying why.
[[nodiscard]] bool print(const std::string& text) {
  errno = 0;
  std::cout << text << '\n' << std::flush;
  return static_cast<bool>(std::cout);
}

int write_failed(int error) {
  std::cerr << PROGRAM << ": cannot write the rows: "
            << (error != 0 ? std::strerror(error) : "the output refused them") << '\n';
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  bool valid_sort = true;
  const std::optional<app::NoteOrder> order = take_sort(args, valid_sort);
  if (!valid_sort) {
    return 2;
  }
  const bool stream = take_flag(args, "--stream");
  const bool watch = take_flag(args, "--watch");
  const bool end_of_options = !args.empty() && args.front() == "--";
  if (end_of_options) {
    args.erase(args.begin());
  }
  if (args.size() != 1) {
    std::cerr << USAGE << '\n';
    return 2;
  }
  const std::string& path = args.front();
  if (!end_of_options && (path == "--help" || path == "-h")) {
    std::cout << USAGE << '\n';
    return 0;
  }
  if (!end_of_options && path == "--version") {
    return print(std::string{PROGRAM} + " " + std::string{app::version()}) ? 0
                                                                           : write_failed(errno);
  }
  if (!end_of_options && path == "--variants") {
    return print(app::variants_json()) ? 0 : write_failed(errno);
  }
  if (!end_of_options && path == "--limits") {
    return print(app::image_limits_json()) ? 0 : write_failed(errno);
  }
  if (!end_of_options && path.size() > 1 && path.front() == '-') {
    std::cerr << PROGRAM << ": unknown option " << utf8_text::printable(path)
              << "; to read a file of that name, put -- before it\n";
    return 2;
  }
  std::error_code ignored;
  const bool folder = std::filesystem::is_directory(path, ignored);
  if (order && !folder) {
    std::cerr << PROGRAM << ": --sort orders the notes of a folder; " << utf8_text::printable(path)
              << " is not one, and a cards file keeps its order\n";
    return 2;
  }
  if ((stream || watch) && !folder) {
    std::cerr << PROGRAM << ": " << (stream ? "--stream" : "--watch")
              << " reads a folder of notes; " << utf8_text::printable(path) << " is not one\n";
    return 2;
  }
  if (watch && !stream) {
    std::cerr << PROGRAM << ": --watch goes with --stream, which writes the changes\n";
    return 2;
  }
  std::string rows;
  try {
    if (stream) {
      app::StreamSettings settings;
      settings.order = order.value_or(app::NoteOrder::modified);
      settings.watch = watch;
      return stream_folder(path, settings);
    }
    rows = folder ? note_rows_for(path, order.value_or(app::NoteOrder::modified)) : rows_for(path);
  } catch (const std::exception& error) {
    std::cerr << PROGRAM << ": " << utf8_text::printable(path) << ": "
              << utf8_text::printable(error.what()) << '\n';
    return 1;
  }
  return print(rows) ? 0 : write_failed(errno);
}
