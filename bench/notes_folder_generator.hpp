// Realistic folders of Markdown notes for the benchmarks: nested folders, a median note of about
// 1.5 KB with a few of 1 MB, a fifth with an image (either form), front matter on half, prose in
// several scripts. The same seed makes the same folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace bench {

struct GeneratedFolder {
  std::size_t notes = 0;
  std::uintmax_t bytes = 0;  // Of the notes alone.
};

// make_notes_folder()
//
// Writes `notes` notes and the images they name into `folder` (made when missing), in folders
// three levels deep of at most a hundred notes each, from `seed`; returns what it wrote. Throws
// std::filesystem::filesystem_error when it cannot write.
GeneratedFolder make_notes_folder(const std::filesystem::path& folder, std::size_t notes,
                                  std::uint32_t seed = 1);

}  // namespace bench
