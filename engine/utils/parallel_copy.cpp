#include "engine/utils/parallel_copy.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace qor::utils {

namespace {

// Faults in the whole small pages of a piece whose first page is not there
// yet (a fresh block's) in one call before it is copied: a quarter less time
// than a fault for each page as the copy's stores meet it. A piece already
// there (a kept block's) is left as it is.
void faultIn(unsigned char* to, std::size_t size) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  constexpr std::uintptr_t kPage = 4096;
  const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(to) + kPage - 1) & ~(kPage - 1);
  const std::uintptr_t last = (reinterpret_cast<std::uintptr_t>(to) + size) & ~(kPage - 1);
  if (last <= first) return;
  unsigned char resident = 0;
  if (::mincore(reinterpret_cast<void*>(first), kPage, &resident) != 0 || (resident & 1) != 0) return;
  (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#else
  (void)to;
  (void)size;
#endif
}

// A piece copied with stores that go around the caches: pieces are
// megabytes, written whole and read later, so their lines need not be read
// in before they are written over (a fifth or so less time where the copy
// waits on memory, as it does beside decoding threads).
void copyPiece(unsigned char* to, const unsigned char* from, std::size_t size) {
  faultIn(to, size);
#if defined(__SSE2__)
  const std::size_t head = std::min(size, (16 - reinterpret_cast<std::uintptr_t>(to) % 16) % 16);
  std::memcpy(to, from, head);
  std::size_t at = head;
  for (; size - at >= 64; at += 64) {
    const auto* in = reinterpret_cast<const __m128i*>(from + at);
    auto* out = reinterpret_cast<__m128i*>(to + at);
    const __m128i a = _mm_loadu_si128(in), b = _mm_loadu_si128(in + 1), c = _mm_loadu_si128(in + 2),
                  d = _mm_loadu_si128(in + 3);
    _mm_stream_si128(out, a);
    _mm_stream_si128(out + 1, b);
    _mm_stream_si128(out + 2, c);
    _mm_stream_si128(out + 3, d);
  }
  // The streamed stores are seen before whatever the copier writes next
  // (the count of pieces left).
  _mm_sfence();
  std::memcpy(to + at, from + at, size - at);
#else
  std::memcpy(to, from, size);
#endif
}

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
        copyPiece(to + at, from + at, bytes);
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
    copyPiece(piece.to, piece.from, piece.size);
    lock.lock();
    if (--piece.batch->left == 0) done_.notify_all();
  }

  void serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
      work_.wait(lock, [this] { return queued_ > 0; });
      // A copy of the piece: its slot is another's once the mutex is let go.
      const Piece piece = queue_[--queued_];
      run(piece, lock);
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
