// An object other than the AVX2 kernel's that defines a function of the AVX2 kernel's namespace.
#include "shared.hpp"

int (*keep_sum_of_here)(const int*, int) = &sum_of;
int (*keep_next_of)(int) = &app::detail::avx2::next_of;

namespace app::detail::sse2 {

int twice(int value) { return 2 * value; }

}  // namespace app::detail::sse2
