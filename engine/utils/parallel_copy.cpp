#include "engine/utils/parallel_copy.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace qor::utils {

namespace {

struct Batch {
  std::size_t left = 0;  // pieces not yet copied
};

struct Piece {
  unsigned char* to = nullptr;
  const unsigned char* from = nullptr;
  std::size_t size = 0;
  Batch* batch = nullptr;
};

// Threads that wait for pieces to copy. Woken from a wait rather than made
// for each copy: the system runs a woken thread at once ahead of background
// work of a lower priority, a new one only after it. A caller copies pieces
// too, and takes back those no thread has begun, so it never waits on a
// thread that has not run.
class CopyThreads {
 public:
  static constexpr std::size_t kQueued = 64;

  // Made at its first use and never destroyed: its threads outlive static
  // destruction.
  static CopyThreads& shared() {
    static auto* threads = new CopyThreads();
    return *threads;
  }

  void copy(unsigned char* to, const unsigned char* from, std::size_t size, int threads) {
    const std::size_t count = std::min<std::size_t>(kQueued, size / kParallelCopyPieceBytes);
    const std::size_t piece = (size / count) & ~std::size_t{63};
    Batch batch;
    std::unique_lock lock(mutex_);
    startThreads(threads - 1);
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t at = piece * i;
      const std::size_t bytes = i + 1 == count ? size - at : piece;
      if (queued_ == kQueued) {
        lock.unlock();
        std::memcpy(to + at, from + at, bytes);
        lock.lock();
        continue;
      }
      queue_[queued_++] = Piece{to + at, from + at, bytes, &batch};
      ++batch.left;
    }
    work_.notify_all();
    // Its own pieces first, newest first, then the wait for those taken.
    while (batch.left > 0) {
      if (!runOwn(batch, lock)) done_.wait(lock);
    }
  }

 private:
  void startThreads(int wanted) {
    while (started_ < wanted && started_ < kMostParallelCopyPieces - 1) {
      try {
        std::thread([this] { serve(); }).detach();
      } catch (...) {  // no thread to be had: the callers copy alone
        return;
      }
      ++started_;
    }
  }

  // Copies one queued piece of the batch; false when none is queued.
  bool runOwn(Batch& batch, std::unique_lock<std::mutex>& lock) {
    for (std::size_t i = queued_; i-- > 0;) {
      if (queue_[i].batch != &batch) continue;
      const Piece piece = queue_[i];
      queue_[i] = queue_[--queued_];
      run(piece, lock);
      return true;
    }
    return false;
  }

  void run(const Piece& piece, std::unique_lock<std::mutex>& lock) {
    lock.unlock();
    std::memcpy(piece.to, piece.from, piece.size);
    lock.lock();
    if (--piece.batch->left == 0) done_.notify_all();
  }

  void serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
      work_.wait(lock, [this] { return queued_ > 0; });
      run(queue_[--queued_], lock);
    }
  }

  std::mutex mutex_;
  std::condition_variable work_;
  std::condition_variable done_;
  std::array<Piece, kQueued> queue_;
  std::size_t queued_ = 0;
  int started_ = 0;
};

}  // namespace

int parallelCopyPieces(std::size_t size, int cores) noexcept {
  if (size < kParallelCopyFrom || cores < 2) return 1;
  const std::size_t bySize = size / kParallelCopyPieceBytes;
  return int(std::min<std::size_t>({bySize, std::size_t(cores), std::size_t(kMostParallelCopyPieces)}));
}

void copyInParallel(void* to, const void* from, std::size_t size, int cores) noexcept {
  const int threads = parallelCopyPieces(size, cores);
  auto* target = static_cast<unsigned char*>(to);
  const auto* source = static_cast<const unsigned char*>(from);
  if (threads <= 1) {
    if (size > 0) std::memcpy(target, source, size);
    return;
  }
  CopyThreads::shared().copy(target, source, size, threads);
}

}  // namespace qor::utils
