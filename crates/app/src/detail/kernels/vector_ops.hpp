// What a kernel supplies to the block steps: its instruction set's operations on one block.
#pragma once

#include <concepts>

#include "detail/flatten_sink.hpp"
#include "lane_bits.hpp"

namespace app::detail {

// VectorOps
//
// One instruction set's operations on blocks of LANES bytes (at most MAX_BLOCK_SIZE). A mask
// (of type Lanes) holds in some lanes of a block; lane 0 is the byte at the lowest address.
// Where the instruction set has no mask registers, Lanes is Vector, with all bits set in the
// lanes where it holds and none elsewhere.
//   load(bytes)           the block at `bytes`, which needs no alignment
//   store(bytes, block)   writes the block to `bytes`
//   broadcast(byte)       a block of `byte`
//   equal(block, byte)    the lanes equal to `byte`
//   same(block, block)    the lanes where both blocks hold the same byte
//   at_least(block, byte) the lanes at or above `byte`, compared unsigned
//   within(block, low, high)
//                         the lanes from `low` to `high` (requires low <= high), unsigned
//   both, either, but_not the lanes of both masks, of either, of the first and not the second
//   blend(mask, a, b)     `a` in the lanes of `mask`, `b` elsewhere
//   next<N>(block)        lane i holds lane i + N of `block`; the last N lanes hold zero
//   lane_bits(mask)       bit i set where lane i of `mask` is
// Each kernel defines them in its own namespace and target region, so no other kernel shares
// them; they are always inlined for speed alone.
template <typename Ops>
concept VectorOps = requires(const char* in, char* out, typename Ops::Vector v,
                             typename Ops::Lanes m, unsigned char b) {
  requires Ops::LANES <= MAX_BLOCK_SIZE&& Ops::LANES % 8 == 0;
  { Ops::load(in) } -> std::same_as<typename Ops::Vector>;
  Ops::store(out, v);
  { Ops::broadcast(b) } -> std::same_as<typename Ops::Vector>;
  { Ops::equal(v, b) } -> std::same_as<typename Ops::Lanes>;
  { Ops::same(v, v) } -> std::same_as<typename Ops::Lanes>;
  { Ops::at_least(v, b) } -> std::same_as<typename Ops::Lanes>;
  { Ops::within(v, b, b) } -> std::same_as<typename Ops::Lanes>;
  { Ops::both(m, m) } -> std::same_as<typename Ops::Lanes>;
  { Ops::either(m, m) } -> std::same_as<typename Ops::Lanes>;
  { Ops::but_not(m, m) } -> std::same_as<typename Ops::Lanes>;
  { Ops::blend(m, v, v) } -> std::same_as<typename Ops::Vector>;
  { Ops::template next<1>(v) } -> std::same_as<typename Ops::Vector>;
  { Ops::lane_bits(m) } -> std::same_as<LaneBits>;
};

}  // namespace app::detail
