/*
 * Serves ranges of a buffer already in memory, so every read is answered during the call. The
 * bytes come either from a types::Data or from a raw pointer with an owner that keeps them alive,
 * and the range methods work only on `bytes` and `size`, whichever it was.
 */
#include "engine/resources/memory_data_provider.h"

#include <algorithm>
#include <utility>

namespace qor::compute {

// Members are initialised in the order the class declares them, so `source` has to stay declared
// before `bytes` and `size`, which read it after `data` has been moved away.
MemoryDataProvider::MemoryDataProvider(types::Data data)
    : source(std::move(data)),
      bytes(reinterpret_cast<const std::uint8_t*>(source.bytes.get())),
      size(source.bytes ? source.size : 0) {}

MemoryDataProvider::MemoryDataProvider(std::shared_ptr<const void> keepAlive, const std::uint8_t* first,
                                       std::uint64_t count)
    : owner(std::move(keepAlive)), bytes(first), size(first != nullptr ? count : 0) {}

bool MemoryDataProvider::isRangeAvailable(std::uint64_t start, std::uint64_t end) const {
  // `end` is exclusive. With 10 bytes, the range 4 to 10 is available and so is the empty range 10
  // to 10, although offset 10 is not.
  return size >= end && size >= start;
}

bool MemoryDataProvider::isOffsetAvailable(std::uint64_t offset) const { return offset < size; }

ByteSpan MemoryDataProvider::getAvailableSpan(std::uint64_t start, std::uint64_t end) const {
  if (bytes == nullptr || start >= size || end <= start) return {};
  // A range that runs past the end is shortened, not refused: with 10 bytes, 4 to 20 gives the 6
  // bytes from offset 4.
  const std::uint64_t stop = std::min(size, end);
  return ByteSpan(bytes + start, static_cast<std::size_t>(stop - start));
}

void MemoryDataProvider::readAsync(std::uint64_t start, std::uint64_t end, ReadCallback callback) {
  if (!callback) return;
  callback(getAvailableSpan(start, end));
}

Result<types::Data> MemoryDataProvider::getData() const {
  if (size == 0 || bytes == nullptr) {
    return makeError(ErrorId::COMPUTE_DATA_PROVIDER_EMPTY, {{"kind", std::string("Memory")}});
  }
  // The length is narrowed to 32 bits below, so a size from 2^32 on would lose its upper bits.
  if (size >= 0x100000000ull) {
    return makeError(ErrorId::COMPUTE_DATA_PROVIDER_TOO_LARGE, {{"kind", std::string("Memory")}});
  }
  if (source.bytes && source.size == size) return source;
  // Wrap the bytes; the result keeps whatever holds them alive.
  std::shared_ptr<const void> keeper = owner ? owner : std::shared_ptr<const void>(source.bytes);
  types::Data data;
  // Shares ownership with `keeper` while pointing at `bytes`, so the buffer lives as long as the
  // returned Data does.
  data.bytes = std::shared_ptr<std::byte[]>(std::const_pointer_cast<void>(keeper),
                                            reinterpret_cast<std::byte*>(const_cast<std::uint8_t*>(bytes)));
  data.size = static_cast<std::uint32_t>(size);
  return data;
}

}  // namespace qor::compute
