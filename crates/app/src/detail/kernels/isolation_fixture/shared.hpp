// Code that the two objects of the faulty library both define: an inline function outside every
// kernel's namespace, and one inside the AVX2 kernel's.
#pragma once

inline int sum_of(const int* values, int count) {
  int sum = 0;
  for (int i = 0; i < count; ++i) {
    sum += values[i];
  }
  return sum;
}

namespace app::detail::avx2 {

inline int next_of(int value) { return value + 1; }

}  // namespace app::detail::avx2
