// make_notes_folder FOLDER [COUNT [SEED]]
//
// Writes a realistic folder of COUNT Markdown notes (default 100,000) into FOLDER, for trying
// the dashboard and card_previews on a large vault (see notes_folder_generator.hpp).

#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

#include "notes_folder_generator.hpp"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::cerr << "usage: make_notes_folder FOLDER [COUNT [SEED]]\n";
    return 2;
  }
  try {
    const std::size_t count = argc > 2 ? std::stoul(argv[2]) : 100'000;
    const auto seed = static_cast<std::uint32_t>(argc > 3 ? std::stoul(argv[3]) : 1);
    const bench::GeneratedFolder made = bench::make_notes_folder(argv[1], count, seed);
    std::cout << made.notes << " notes, " << made.bytes << " bytes\n";
  } catch (const std::exception& error) {
    std::cerr << "make_notes_folder: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
