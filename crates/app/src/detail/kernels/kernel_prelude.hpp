// Everything the generic code of a kernel (generic_kernel.hpp) uses from outside the kernel's own
// namespace: included by each kernel file before its target region opens, so that all of it is
// built for the build's own instruction set, whichever kernel's object the linker takes it from.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <utility>

#include "detail/flatten_sink.hpp"
#include "detail/kernel.hpp"
#include "detail/preview_sinks.hpp"
#include "detail/utf8_decoder.hpp"
#include "detail/white_space.hpp"
#include "lane_bits.hpp"
#include "target_region.hpp"
#include "vector_ops.hpp"
