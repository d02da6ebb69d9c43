/*
 * Checks that a placed view ends exactly where the inaccessible page begins, and that the capacity
 * is a firm limit.
 */
#include "guarded_buffer.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

namespace test_support {
namespace {

// Reads the byte at `byte` so that the compiler cannot leave the read out.
char read_byte(const char* byte) { return *static_cast<const volatile char*>(byte); }

TEST(GuardedBuffer, ReadingTheByteAfterAPlacedViewFaults) {
  GuardedBuffer buffer{100};
  for (const std::string_view text :
       std::initializer_list<std::string_view>{"", "x", "a few words"}) {
    const std::string_view view = buffer.place(text);
    if (!view.empty()) {
      EXPECT_EQ(read_byte(view.data() + view.size() - 1), text.back());
    }
    // EXPECT_DEATH makes the read in a child process, so the fault ends that child and the loop
    // goes on. For "" the view's data() is already the guard page.
    EXPECT_DEATH(read_byte(view.data() + view.size()), "") << '"' << text << '"';
  }
}

TEST(GuardedBuffer, HoldsWholePagesAndNoMore) {
  GuardedBuffer buffer{1};
  // Depends on the system's page size: with 4096-byte pages, asking for 1 gives 4096, and placing
  // 4097 bytes throws.
  const std::size_t capacity = buffer.capacity();
  ASSERT_GE(capacity, 1U);
  const std::string full(capacity, 'f');
  EXPECT_EQ(buffer.place(full), full);
  EXPECT_THROW(static_cast<void>(buffer.place(full + "f")), std::length_error);
}

}  // namespace
}  // namespace test_support
