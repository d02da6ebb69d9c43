// Counts the calls of the global allocation function, and the heap it holds, in a test binary
// that links allocation_counter.cpp, which replaces it.
#pragma once

#include <cstddef>

namespace app::test {

// allocation_count()
//
// Returns how many times the global operator new has been called so far in this process.
[[nodiscard]] std::size_t allocation_count() noexcept;

// heap_bytes_in_use()
//
// Returns the bytes that the global operator new has handed out and operator delete has not yet
// taken back, as malloc sized the blocks.
[[nodiscard]] std::size_t heap_bytes_in_use() noexcept;

// reset_peak_heap_bytes() and peak_heap_bytes()
//
// The most heap_bytes_in_use() has been since the last reset_peak_heap_bytes(), which sets it to
// the bytes in use then.
void reset_peak_heap_bytes() noexcept;
[[nodiscard]] std::size_t peak_heap_bytes() noexcept;

}  // namespace app::test
