// Reading a resource's bytes in ranges, whether they are complete in memory
// or still arriving: the archive save streams each resource into its entry
// through it, and the streaming archive reader reads the archive itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "engine/resources/resource.h"
#include "engine/result/result.h"

namespace qor::scene::archival {

// Receives a block of bytes to write; an error ends the stream.
using ChunkSink = std::function<Result<void>(const void*, std::uint64_t)>;

class ArchiveDataProvider {
 public:
  virtual ~ArchiveDataProvider() = default;
  virtual void clearCurrentResource() = 0;
  // Selects the resource the following reads address; whether they stream
  // is fixed here, from whether its bytes are complete now.
  virtual void setCurrentResource(const resource::Resource& resource, std::uint64_t chunkSize) = 0;
  // The bytes [offset, offset + size) can be read now.
  virtual bool isRangeAvailable(std::uint64_t offset, std::uint64_t size) = 0;
  // Asks for the range to be fetched; returns at once.
  virtual void requestRange(std::uint64_t offset, std::uint64_t size) = 0;
  // Copies up to `size` bytes from `offset` and returns the count.
  virtual Result<std::uint64_t> readChunkData(std::uint64_t offset, std::size_t size, void* destination) = 0;
  // Hands up to `size` bytes from `offset`, in place, to `write`; the count
  // when it succeeds.
  virtual Result<std::uint64_t> streamChunkToArchive(std::uint64_t offset, std::uint64_t size,
                                                     const ChunkSink& write) = 0;
  // The size of any resource's bytes: the announced total while they arrive.
  virtual Result<std::uint64_t> getResourceSize(const resource::Resource& resource) = 0;
};

// Errors: "SCENE.ARCHIVE_NO_CURRENT_RESOURCE" without a resource;
// streaming: "SCENE.ARCHIVE_DATA_PROVIDER_RANGE_UNAVAILABLE" for a range that
// has not arrived, "SCENE.ARCHIVE_CHUNK_READ_FAILED" for one that arrived
// empty; complete bytes: "SCENE.ARCHIVE_RESOURCE_DATA_INVALID" when they
// cannot be had, "SCENE.ARCHIVE_OFFSET_EXCEEDS_RESOURCE_SIZE" past their
// end; "SCENE.ARCHIVE_STREAMED_WRITE_FAILED" with the sink's error text;
// sizes: "SCENE.ARCHIVE_RESOURCE_DATA_UNAVAILABLE". A resource without a
// data provider counts as complete bytes that cannot be had.
class DefaultArchiveDataProvider final : public ArchiveDataProvider {
 public:
  void clearCurrentResource() override;
  void setCurrentResource(const resource::Resource& resource, std::uint64_t chunkSize) override;
  bool isRangeAvailable(std::uint64_t offset, std::uint64_t size) override;
  void requestRange(std::uint64_t offset, std::uint64_t size) override;
  Result<std::uint64_t> readChunkData(std::uint64_t offset, std::size_t size, void* destination) override;
  Result<std::uint64_t> streamChunkToArchive(std::uint64_t offset, std::uint64_t size,
                                             const ChunkSink& write) override;
  Result<std::uint64_t> getResourceSize(const resource::Resource& resource) override;

 private:
  // The bytes [offset, offset + up to size) handed to `use`; the count.
  Result<std::uint64_t> withChunk(std::uint64_t offset, std::uint64_t size,
                                  const std::function<Result<void>(const std::uint8_t*, std::uint64_t)>& use);
  Result<resource::Resource> ensureCurrentResource() const;

  std::optional<resource::Resource> currentResource;
  std::shared_ptr<compute::IResourceDataProvider> streamingProvider;
  bool streaming = false;
};

}  // namespace qor::scene::archival
