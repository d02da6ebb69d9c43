// Counts the calls of the global allocation function in a test binary that links
// allocation_counter.cpp, which replaces it.
#pragma once

#include <cstddef>

namespace app::test {

// allocation_count()
//
// Returns how many times the global operator new has been called so far in this process.
[[nodiscard]] std::size_t allocation_count() noexcept;

}  // namespace app::test
