/*
 * Gives byte ranges of one selected resource, whether its bytes are already complete or still
 * arriving. Selecting a resource fixes the mode, and the range methods branch on it: a streaming
 * resource is asked through its provider, a complete one has its bytes fetched anew for each call.
 * Copying to memory and handing to a sink share withChunk, which checks the range, clips it to
 * what exists and lends a pointer to a callback. A read can therefore return fewer bytes than
 * asked, and the caller has to advance by the returned count.
 */
#include "engine/archives/archive_data_provider.h"
#include "engine/result/error_cause.h"

#include <algorithm>
#include <cstring>

namespace qor::scene::archival {

namespace {

// The complete bytes of a resource, or nothing.
std::optional<types::Data> completeBytes(const resource::Resource& resource) {
  if (!resource.data) return std::nullopt;
  auto data = resource.data->getData();
  if (!data.hasValue()) return std::nullopt;
  return std::move(data).value();
}

}  // namespace

void DefaultArchiveDataProvider::clearCurrentResource() {
  // The three fields change together: streaming being true means streamingProvider is set, and the
  // streaming branches dereference it without a check.
  currentResource.reset();
  streamingProvider.reset();
  streaming = false;
}

void DefaultArchiveDataProvider::setCurrentResource(const resource::Resource& resource, std::uint64_t /*chunkSize*/) {
  currentResource = resource;
  // A resource with null data is not streaming, so it takes the complete-bytes path and fails
  // there with an error instead of a null dereference.
  streaming = resource.data != nullptr && !resource.data->isComplete();
  streamingProvider = streaming ? resource.data : nullptr;
}

Result<resource::Resource> DefaultArchiveDataProvider::ensureCurrentResource() const {
  if (!currentResource) return makeError(ErrorId::SCENE_ARCHIVE_NO_CURRENT_RESOURCE);
  return *currentResource;
}

bool DefaultArchiveDataProvider::isRangeAvailable(std::uint64_t offset, std::uint64_t size) {
  if (!currentResource) return false;
  if (streaming) {
    streamingProvider->update();
    // Rejects a range whose end would wrap past 64 bits. With offset 10, the largest size accepted
    // is the maximum value minus 10.
    if (size > ~std::uint64_t(0) - offset) return false;
    return streamingProvider->isRangeAvailable(offset, offset + size);
  }
  auto bytes = completeBytes(*currentResource);
  if (!bytes) return false;
  // An empty range is available up to and including the end: for 100 bytes, offset 100 passes and
  // 101 does not.
  if (size == 0) return offset <= bytes->size;
  // The offset is tested first so that the subtraction cannot wrap. For 100 bytes and offset 90,
  // size 10 passes and 11 fails.
  return offset < bytes->size && size <= bytes->size - offset;
}

void DefaultArchiveDataProvider::requestRange(std::uint64_t offset, std::uint64_t size) {
  if (!streaming) return;
  streamingProvider->update();
  if (size > ~std::uint64_t(0) - offset) return;
  streamingProvider->prefetch(offset, offset + size);
}

Result<std::uint64_t> DefaultArchiveDataProvider::withChunk(
    std::uint64_t offset, std::uint64_t size, const std::function<Result<void>(const std::uint8_t*, std::uint64_t)>& use) {
  auto current = ensureCurrentResource();
  if (!current.hasValue()) return current.error();
  if (streaming) {
    streamingProvider->update();
    if (size > ~std::uint64_t(0) - offset || !streamingProvider->isRangeAvailable(offset, offset + size)) {
      return makeError(ErrorId::SCENE_ARCHIVE_DATA_PROVIDER_RANGE_UNAVAILABLE);
    }
    const compute::ByteSpan view = streamingProvider->getAvailableSpan(offset, offset + size);
    if (view.empty()) return makeError(ErrorId::SCENE_ARCHIVE_CHUNK_READ_FAILED);
    // The span may be shorter than the request, so the smaller length is handed on and returned.
    const std::uint64_t count = std::min<std::uint64_t>(size, view.size());
    if (auto used = use(view.data(), count); !used.hasValue()) return used.error();
    return count;
  }
  // This local holds the bytes while the callback runs, so the callback must not keep the pointer
  // it gets.
  auto bytes = completeBytes(*current);
  if (!bytes) return makeError(ErrorId::SCENE_ARCHIVE_RESOURCE_DATA_INVALID);
  if (offset > bytes->size) return makeError(ErrorId::SCENE_ARCHIVE_OFFSET_EXCEEDS_RESOURCE_SIZE);
  // A range crossing the end is cut: 100 bytes, offset 90 and size 64 give 10.
  const std::uint64_t count = std::min<std::uint64_t>(size, bytes->size - offset);
  // Reading exactly at the end gives 0 without calling the callback, so a loop can tell the end
  // from an error.
  if (count == 0) return std::uint64_t(0);
  if (auto used = use(reinterpret_cast<const std::uint8_t*>(bytes->bytes.get()) + offset, count); !used.hasValue()) {
    return used.error();
  }
  return count;
}

Result<std::uint64_t> DefaultArchiveDataProvider::readChunkData(std::uint64_t offset, std::size_t size,
                                                                void* destination) {
  return withChunk(offset, size, [destination](const std::uint8_t* bytes, std::uint64_t count) -> Result<void> {
    // The destination needs room for the requested size; count never exceeds it.
    std::memcpy(destination, bytes, count);
    return {};
  });
}

Result<std::uint64_t> DefaultArchiveDataProvider::streamChunkToArchive(std::uint64_t offset, std::uint64_t size,
                                                                       const ChunkSink& write) {
  return withChunk(offset, size, [&write](const std::uint8_t* bytes, std::uint64_t count) -> Result<void> {
    auto written = write(bytes, count);
    if (!written.hasValue()) {
      // The sink's error is wrapped, which lets the caller tell a failed write from a failed read.
      return makeError(ErrorId::SCENE_ARCHIVE_STREAMED_WRITE_FAILED, {{"reason", errorChainText(written.error())}});
    }
    return {};
  });
}

// Works from its argument alone, so a size can be asked for without selecting the resource or
// disturbing the selected one.
Result<std::uint64_t> DefaultArchiveDataProvider::getResourceSize(const resource::Resource& resource) {
  if (resource.data && !resource.data->isComplete()) return resource.data->getSize();
  auto bytes = completeBytes(resource);
  if (!bytes) return makeError(ErrorId::SCENE_ARCHIVE_RESOURCE_DATA_UNAVAILABLE);
  return std::uint64_t(bytes->size);
}

}  // namespace qor::scene::archival
