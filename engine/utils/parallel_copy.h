// A copy of many megabytes (a host's upload into an engine buffer) split
// across a few short-lived threads while the caller copies a piece of its
// own and waits: the caller is the host's thread, whose every millisecond
// held delays its other requests, and on a machine whose cores are busy
// with background work (decoding at a lower priority) the copying threads
// take them from that work.
#pragma once

#include <cstddef>

#include "engine/utils/usable_cores.h"

namespace qor::utils {

// Copies below this size are made by the caller alone.
inline constexpr std::size_t kParallelCopyFrom = std::size_t{8} << 20;
// No piece is smaller than this, and there are no more pieces than this.
inline constexpr std::size_t kParallelCopyPieceBytes = std::size_t{4} << 20;
inline constexpr int kMostParallelCopyPieces = 4;

// How many pieces a copy of `size` bytes is split into on `cores` cores.
int parallelCopyPieces(std::size_t size, int cores) noexcept;

// memcpy(to, from, size) for ranges that do not overlap, in pieces on
// threads of their own where it is large on `cores` cores (those the caller
// may run on); a piece whose thread cannot be had is copied by the caller.
void copyInParallel(void* to, const void* from, std::size_t size, int cores = usableCores()) noexcept;

}  // namespace qor::utils
