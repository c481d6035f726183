#include "engine/utils/parallel_copy.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <thread>

namespace qor::utils {

int parallelCopyPieces(std::size_t size, int cores) noexcept {
  if (size < kParallelCopyFrom || cores < 2) return 1;
  const std::size_t bySize = size / kParallelCopyPieceBytes;
  return int(std::min<std::size_t>({bySize, std::size_t(cores), std::size_t(kMostParallelCopyPieces)}));
}

void copyInParallel(void* to, const void* from, std::size_t size, int cores) noexcept {
  const int pieces = parallelCopyPieces(size, cores);
  auto* target = static_cast<unsigned char*>(to);
  const auto* source = static_cast<const unsigned char*>(from);
  if (pieces <= 1) {
    if (size > 0) std::memcpy(target, source, size);
    return;
  }
  // Pieces of whole cache lines; the caller's, the first, takes the rest.
  const std::size_t piece = (size / std::size_t(pieces)) & ~std::size_t{63};
  const std::size_t first = size - piece * std::size_t(pieces - 1);
  std::array<std::thread, kMostParallelCopyPieces> threads;
  for (int i = 1; i < pieces; ++i) {
    const std::size_t at = first + piece * std::size_t(i - 1);
    try {
      threads[i] = std::thread([=] { std::memcpy(target + at, source + at, piece); });
    } catch (...) {  // no thread to be had
      std::memcpy(target + at, source + at, piece);
    }
  }
  std::memcpy(target, source, first);
  for (auto& thread : threads) {
    if (thread.joinable()) thread.join();
  }
}

}  // namespace qor::utils
