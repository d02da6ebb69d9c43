// What the flattening walk hands its output to.
#pragma once

#include <concepts>
#include <cstddef>
#include <string_view>

namespace app::detail {

// The most bytes any kernel reads and writes at a time in its block steps.
inline constexpr std::size_t MAX_BLOCK_SIZE = 64;

// FlattenSink
//
// Receives the flattened form of a text, in order, from flatten_into():
//   room()                  characters still wanted; 0 stops the walk
//   append(encoded, chars)  `chars` whole characters, at most room(), as valid UTF-8 (ill-formed
//                           bytes arrive as U+FFFD, separators as U+0020)
//   block_target()          room for MAX_BLOCK_SIZE bytes that a block step writes in place
//   append_written(bytes, chars)
//                           the first `bytes` bytes written to the last block_target(): `chars`
//                           whole characters, at most room(), as valid UTF-8
template <typename Sink>
concept FlattenSink = requires(Sink& sink, const Sink& viewed, std::string_view encoded,
                               std::size_t chars) {
  { viewed.room() } -> std::same_as<std::size_t>;
  sink.append(encoded, chars);
  { sink.block_target() } -> std::same_as<char*>;
  sink.append_written(chars, chars);
};

}  // namespace app::detail
