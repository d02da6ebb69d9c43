/*
 * Fills a folder with synthetic Markdown notes and the small PNG files they refer to. One random
 * engine, seeded once, is passed by reference through the whole run, so each note depends on the
 * draws made for the notes before it. For each note the loop draws a size, an image form and front
 * matter, then note_text() draws blocks until that size is reached. Adding, dropping or reordering
 * a draw therefore changes the later output for the same seed.
 */
#include "notes_folder_generator.hpp"

#include <array>
#include <cmath>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

#include "prose_texts.hpp"

namespace bench {
namespace {

constexpr std::string_view ENGLISH_PROSE =
    "The upper switchbacks washed out after the storm, and the crew rebuilt three drainage "
    "dips, two retaining walls and the footbridge near the second lake before reopening the "
    "trail. Tide gauges read within range; the north pier needs a new ladder. ";
constexpr std::string_view JAPANESE_PROSE =
    "北側の桟橋で点検を完了しました。照明の交換が必要です。来週の会議で予算を確認します。";

constexpr std::array<std::string_view, 6> PROSE{ENGLISH_PROSE,  ACCENTED_LATIN_PROSE,
                                                CYRILLIC_PROSE, ARABIC_PROSE,
                                                JAPANESE_PROSE, PASTED_MIXED_PROSE};

// A PNG header of 64 x 64 pixels: all the image check reads.
const std::string PNG_HEADER{"\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x40\0\0\0\x40\x08\x06\0\0\0",
                             29};

// A note of about `size` bytes of Markdown, in the script of `prose`.
std::string note_text(std::mt19937& random, std::size_t index, std::size_t size,
                      std::string_view prose, bool front_matter, int image) {
  std::string text;
  text.reserve(size + 256);
  if (front_matter) {
    // The day is 1 + index % 9, so it stays within 1 to 9 and fits the single digit after the "0".
    text += "---\ntitle: Note " + std::to_string(index) +
            "\ntags: [work, notes]\ncreated: 2026-01-0" + std::to_string(1 + index % 9) + "\n---\n";
  }
  text += "# Heading of note " + std::to_string(index) + "\n\n";
  if (image == 1) {
    // The two "../" climb out of topic and area, and index % 50 stays within the fifty photos that
    // make_notes_folder() writes.
    text += "![photo](../../attachments/photo" + std::to_string(index % 50) + ".png)\n\n";
  } else if (image == 2) {
    text += "![[photo" + std::to_string(index % 50) + ".png]]\n\n";
  }
  std::uniform_int_distribution<int> kind(0, 9);
  // Size counts bytes, headings included, and blocks are added whole, so a note can end past
  // `size` by part of a block.
  while (text.size() < size) {
    const int block = kind(random);
    if (block == 0) {
      text += "- a list item with *emphasis* and a [[Linked note]]\n- another item\n\n";
    } else if (block == 1) {
      text += "| a | b |\n|---|---|\n| one | two |\n\n";
    } else {
      text.append(prose).append("\n\n");
    }
  }
  return text;
}

}  // namespace

GeneratedFolder make_notes_folder(const std::filesystem::path& folder, std::size_t notes,
                                  std::uint32_t seed) {
  // The distributions' algorithms are left to the standard library, so a seed may give different
  // notes with another implementation.
  std::mt19937 random{seed};
  // Log-normal sizes with a median of 1.5 KB; one note in twenty thousand is 1 MB.
  std::lognormal_distribution<double> size_of(std::log(1500.0), 0.6);
  std::uniform_int_distribution<int> percent(0, 99);
  std::filesystem::create_directories(folder / "attachments");
  for (int i = 0; i < 50; ++i) {
    std::ofstream{folder / "attachments" / ("photo" + std::to_string(i) + ".png"), std::ios::binary}
        << PNG_HEADER;
  }
  GeneratedFolder made;
  for (std::size_t i = 0; i < notes; ++i) {
    // Note 12345 goes to area1/topic23: 12345 / 10000 is 1, and 123 % 100 is 23.
    const std::filesystem::path subfolder =
        folder / ("area" + std::to_string(i / 10'000)) / ("topic" + std::to_string(i / 100 % 100));
    // Notes arrive in order, so the first of each hundred creates the subfolder that the other
    // ninety-nine rely on.
    if (i % 100 == 0) {
      std::filesystem::create_directories(subfolder);
    }
    // Notes 7, 20007 and so on take the fixed size and skip the size draw.
    const std::size_t size =
        i % 20'000 == 7 ? std::size_t{1} << 20 : static_cast<std::size_t>(size_of(random));
    const int image_roll = percent(random);
    const int image = image_roll < 10 ? 1 : image_roll < 20 ? 2 : 0;
    const std::string text =
        note_text(random, i, size, PROSE[i % PROSE.size()], percent(random) < 50, image);
    // Binary mode keeps line endings untranslated, so text.size() matches the bytes written.
    std::ofstream{subfolder / ("note " + std::to_string(i) + ".md"), std::ios::binary} << text;
    made.bytes += text.size();
    ++made.notes;
  }
  return made;
}

}  // namespace bench
