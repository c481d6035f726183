// Fetches a media container's metadata before its media data: a streaming
// data provider steps it once per update until it has finished.
#pragma once

#include <cstdint>
#include <optional>

namespace qor::compute {

class IResourceDataProvider;

class IAVDataPrefetcher {
 public:
  enum class Step : std::int32_t { Finished = 0, Waiting = 1, Failed = 2 };

  virtual ~IAVDataPrefetcher() = default;
  // Advances the walk as far as the provider's bytes allow; Waiting asks for
  // another step on a later update. Failed: the file is not what the
  // prefetcher reads.
  virtual Step step(IResourceDataProvider& provider) = 0;
  virtual bool isDone() const = 0;
  // The file's size once the walk has learnt it.
  virtual std::optional<std::uint64_t> getTotalSize() const = 0;
  // The provider learnt the file's end (a first size sticks; 0 is ignored).
  virtual void setTotalSize(std::uint64_t size) = 0;
  virtual void reset() = 0;
  // Where the walk reads next: a range answer that finds nothing there marks
  // the end of the file.
  virtual std::uint64_t currentOffset() const = 0;
};

}  // namespace qor::compute
