// card_previews CARDS.json
// card_previews --variants
//
// Prints the rows the dashboard layout shows for the cards of CARDS.json (see card_rows.hpp):
// each card's preview and state as the view model gives them. Exits 1 with one line on standard
// error naming the file and the problem when the file cannot be read or is not a cards file, and
// 2 on a wrong command line. With --variants, prints the variants of the view model's state
// enumerations instead (see variants_json()).

#include <exception>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "card_rows.hpp"

namespace {

constexpr std::string_view PROGRAM = "card_previews";

// The whole content of `path`; throws CardsFileError when it cannot be read.
[[nodiscard]] std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw app::CardsFileError("cannot be read; check that the file exists and is readable");
  }
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

[[nodiscard]] std::string rows_for(const std::string& path) {
  const app::CardsFile file = app::parse_cards_file(read_file(path));
  std::vector<app::CardRow> rows;
  rows.reserve(file.cards.size());
  for (const app::CardInput& card : file.cards) {
    rows.push_back(app::card_row(card));
  }
  return app::rows_json(file.refresh_state, rows);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: " << PROGRAM << " CARDS.json | --variants\n";
    return 2;
  }
  const std::string path = argv[1];
  if (path == "--variants") {
    std::cout << app::variants_json() << '\n';
    return 0;
  }
  try {
    std::cout << rows_for(path) << '\n';
  } catch (const std::exception& error) {
    std::cerr << PROGRAM << ": " << path << ": " << error.what() << '\n';
    return 1;
  }
  return 0;
}
