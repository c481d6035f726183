// A copy of many megabytes (a host's upload into an engine buffer) split
// into pieces that a few copying threads take while the caller copies
// pieces of its own and waits: the caller is the host's thread, whose every
// millisecond held delays its other requests, and on a machine whose cores
// are busy with background work (decoding at a lower priority) the copying
// threads take them from that work. The threads (at most
// kMostParallelCopyPieces - 1) are started by the first copy that needs
// them and then wait for pieces for as long as the process lives, shared by
// every engine of the process.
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

// memcpy(to, from, size) for ranges that do not overlap, in pieces shared
// with the copying threads where it is large on `cores` cores (those the
// caller may run on); where no thread can be had, the caller copies alone.
void copyInParallel(void* to, const void* from, std::size_t size, int cores = usableCores()) noexcept;

}  // namespace qor::utils
