// The reading of a local file so large that reading it at once would hold
// up the engine thread for frames on end (a photo of 250 MB takes a quarter
// of a second to come into memory): it runs on a thread of its own, and the
// file's loader polls it once a frame. Destroying a read that still runs
// stops it after the piece it is reading (types::Data::kReadPiece) and
// waits for that.
#pragma once

#include <atomic>
#include <cstdint>
#include <future>
#include <optional>

#include "engine/resources/local_files.h"
#include "engine/result/result.h"
#include "engine/types/data.h"

namespace qor::resource {

class BackgroundFileRead {
 public:
  // Files of this size and more are read this way (32 MiB: the largest
  // fonts, colour emoji and CJK fonts of 10 to 30 MB, are read at once).
  static constexpr std::uint64_t kMinimumSize = std::uint64_t(32) << 20;

  // Starts the read; throws std::system_error when no thread can be had.
  explicit BackgroundFileRead(LocalFile file);
  BackgroundFileRead(const BackgroundFileRead&) = delete;
  BackgroundFileRead& operator=(const BackgroundFileRead&) = delete;
  ~BackgroundFileRead();

  // Nothing while the read runs; then its outcome, once.
  std::optional<Result<types::Data>> poll();

 private:
  std::atomic<bool> stop_{false};
  std::future<Result<types::Data>> outcome_;
};

}  // namespace qor::resource
