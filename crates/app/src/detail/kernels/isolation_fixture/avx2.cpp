// Built with -mavx2 for the whole file, as kernels once were: its copy of sum_of(), which the
// linker may keep for every object, is vectorised with AVX2.
#include "shared.hpp"

int (*keep_sum_of)(const int*, int) = &sum_of;

namespace app::detail::avx2 {

int twice(int value) { return 2 * value; }

}  // namespace app::detail::avx2
