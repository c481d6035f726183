// A data provider over bytes that are already in memory.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/resources/data_provider.h"

namespace qor::compute {

class MemoryDataProvider : public IResourceDataProvider {
 public:
  // Serves the bytes of `data`, sharing them.
  explicit MemoryDataProvider(types::Data data);
  // Serves `size` bytes at `bytes`, which `owner` keeps alive.
  MemoryDataProvider(std::shared_ptr<const void> owner, const std::uint8_t* bytes, std::uint64_t size);

  bool isRangeAvailable(std::uint64_t start, std::uint64_t end) const override;
  bool isOffsetAvailable(std::uint64_t offset) const override;
  // Calls `callback` at once; a range outside the bytes, or one that ends
  // before it starts, gives an empty span.
  void readAsync(std::uint64_t start, std::uint64_t end, ReadCallback callback) override;
  void prefetch(std::uint64_t, std::uint64_t) override {}
  ByteSpan getAvailableSpan(std::uint64_t start, std::uint64_t end) const override;
  // Shares the buffer the provider was made from, or wraps its bytes without
  // a copy. "COMPUTE.DATA_PROVIDER_EMPTY" without bytes,
  // "COMPUTE.DATA_PROVIDER_TOO_LARGE" from 4 GiB on.
  Result<types::Data> getData() const override;
  std::uint64_t getSize() const override { return size; }
  bool supportsRangeReads() const override { return true; }
  bool isComplete() const override { return true; }
  void update() override {}

  std::shared_ptr<const void> owner;
  types::Data source;
  const std::uint8_t* bytes = nullptr;
  std::uint64_t size = 0;
};

}  // namespace qor::compute
