// The generic code of a kernel, written once: its block steps, its walk and its two entry points.
// Each kernel file includes it inside its own namespace and target region, after defining its
// block operations `Ops` (a VectorOps) there, and after kernel_prelude.hpp, which holds all it
// uses from outside. So each kernel has a copy of its own, under its own names, built with its
// own instructions, whatever the compiler inlines.
#include "block_scan.hpp"
#include "detail/flatten_walk.hpp"

using Blocks = BlockScan<Ops>;

// preview_prefix()
//
// Returns the counts of the PreviewPrefix of `text`, whose bytes it writes to `bytes`: the
// kernel's Kernel::preview_prefix. The prefix is a local here, so its counts stay in registers.
PrefixCounts preview_prefix(std::string_view text, PrefixBytes& bytes) noexcept {
  prefetch_preview_reach(text);
  PreviewPrefix prefix{bytes};
  FlattenWalk<Blocks>::flatten_into(text, prefix);
  return prefix.counts();
}

// flatten()
//
// Hands `flat` the flattened form of `text`: the kernel's Kernel::flatten.
void flatten(std::string_view text, FlatText& flat) {
  FlattenWalk<Blocks>::flatten_into(text, flat);
}
