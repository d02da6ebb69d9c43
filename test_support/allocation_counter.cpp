// The replacement global allocation functions. They live in a translation unit of their own so
// that no caller inlines them, which would let g++ pair a new with a free and warn about it.
#include "allocation_counter.hpp"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> allocations{0};
std::atomic<std::size_t> bytes_in_use{0};
std::atomic<std::size_t> peak_bytes{0};

void raise_peak(std::size_t in_use) noexcept {
  std::size_t peak = peak_bytes.load(std::memory_order_relaxed);
  while (in_use > peak && !peak_bytes.compare_exchange_weak(peak, in_use)) {
  }
}

}  // namespace

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* memory = std::malloc(size == 0 ? 1 : size)) {
    raise_peak(bytes_in_use.fetch_add(malloc_usable_size(memory)) + malloc_usable_size(memory));
    return memory;
  }
  throw std::bad_alloc{};
}

void operator delete(void* memory) noexcept {
  if (memory != nullptr) {
    bytes_in_use.fetch_sub(malloc_usable_size(memory));
    std::free(memory);
  }
}

void operator delete(void* memory, std::size_t /*size*/) noexcept { operator delete(memory); }

namespace app::test {

std::size_t allocation_count() noexcept { return allocations.load(std::memory_order_relaxed); }

std::size_t heap_bytes_in_use() noexcept { return bytes_in_use.load(); }

void reset_peak_heap_bytes() noexcept { peak_bytes = bytes_in_use.load(); }

std::size_t peak_heap_bytes() noexcept { return peak_bytes.load(); }

}  // namespace app::test
