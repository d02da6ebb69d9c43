// The SSE2 kernel, built with -msse2: every x86-64 processor runs it.
#include "block_scan.hpp"
#include "kernel.hpp"
#include "sse2_ops.hpp"

namespace app::detail {
namespace {

// Its own type, so that the walk built on it is this file's alone.
struct Ops : Sse2Ops {};

bool runs_here() noexcept {
  __builtin_cpu_init();
  return __builtin_cpu_supports("sse2") != 0;
}

}  // namespace

constinit const Kernel SSE2_KERNEL = kernel_of<BlockScan<Ops>>("sse2", &runs_here);

}  // namespace app::detail
