// The byte source of one loaded resource: served whole as one contiguous
// buffer, or by half-open byte ranges [start, end) while the bytes arrive.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "engine/result/result.h"
#include "engine/types/data.h"

namespace qor::compute {

using ByteSpan = std::span<const std::uint8_t>;
// Receives the bytes of a range; an empty span means "not available".
using ReadCallback = std::function<void(ByteSpan)>;

class IResourceDataProvider {
 public:
  virtual ~IResourceDataProvider() = default;

  // All bytes of [start, end) can be read now.
  virtual bool isRangeAvailable(std::uint64_t start, std::uint64_t end) const = 0;
  // The byte at `offset` can be read now.
  virtual bool isOffsetAvailable(std::uint64_t offset) const = 0;
  // Calls `callback` with the bytes of the range, now or when they arrive.
  virtual void readAsync(std::uint64_t start, std::uint64_t end, ReadCallback callback) = 0;
  // Asks for the range to be fetched, without a callback.
  virtual void prefetch(std::uint64_t start, std::uint64_t end) = 0;
  // The bytes of the range when all of them are available now, else empty.
  virtual ByteSpan getAvailableSpan(std::uint64_t start, std::uint64_t end) const = 0;
  // All bytes as one contiguous buffer.
  virtual Result<types::Data> getData() const = 0;
  // Total size in bytes; 0 while unknown.
  virtual std::uint64_t getSize() const = 0;
  // Ranges may be served before the whole resource is there.
  virtual bool supportsRangeReads() const = 0;
  // Every byte is available.
  virtual bool isComplete() const = 0;
  // No more bytes will arrive although some are missing.
  virtual bool hasFailed() const { return false; }
  // Why no more bytes arrive, in words for people; empty unless it failed.
  virtual std::string failure() const { return {}; }
  // Per-frame step: collects finished requests and starts new ones.
  virtual void update() = 0;
};

}  // namespace qor::compute
