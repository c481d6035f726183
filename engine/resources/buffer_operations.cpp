#include "engine/resources/buffer_operations.h"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <set>

#include <fmt/format.h>

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/resources/buffer_registry.h"
#include "engine/resources/buffer_uri.h"
#include "engine/resources/media_cache_eviction.h"
#include "engine/resources/resource_registry.h"
#include "engine/settings/setting_limits.h"
#include "engine/settings/archive_entry_budget.h"
#include "engine/settings/settings_access.h"
#include "engine/utils/huge_page_blocks.h"
#include "engine/utils/parallel_copy.h"

namespace qor::resource {

namespace {

constexpr std::uint64_t kLargestLength = 0xFFFFFFFFull;

Result<std::uint32_t> readUri(const std::string& uri, std::source_location location = std::source_location::current()) {
  if (auto id = parseBufferUri(uri)) return *id;
  return Error(ErrorId::BLOCK_BUFFER_URI_INVALID, {{"uri", uri}}, location);
}

// The size of the buffer, or "BLOCK.BUFFER_NOT_FOUND". Holds no reference
// to the bytes, which an edit would otherwise have to copy.
Result<std::uint64_t> existingSize(core::ServiceRegistry& services, const std::string& uri, std::uint32_t id,
                                   std::source_location location = std::source_location::current()) {
  auto bytes = services.get<BufferRegistry>().findBuffer(id);
  if (!bytes) return Error(ErrorId::BLOCK_BUFFER_NOT_FOUND, {{"uri", uri}}, location);
  return std::uint64_t(bytes->size());
}

// The buffer's current bytes, or "BLOCK.BUFFER_NOT_FOUND".
Result<std::shared_ptr<const BufferBytes>> findExisting(core::ServiceRegistry& services, const std::string& uri,
                                                        std::uint32_t id,
                                                        std::source_location location = std::source_location::current()) {
  auto bytes = services.get<BufferRegistry>().findBuffer(id);
  if (!bytes) return Error(ErrorId::BLOCK_BUFFER_NOT_FOUND, {{"uri", uri}}, location);
  return bytes;
}

Error allocationFailed(const std::string& uri, std::source_location location = std::source_location::current()) {
  return Error(ErrorId::BINDING_WASM_MEM_ALLOC_FAILED_BUFFER, {{"bufferUri", uri}}, location);
}

// Nothing when a buffer may grow from `current` to `length` bytes: within
// "buffers/maxSize", or not growing at all (a buffer may always shrink, and
// keep what it holds).
std::optional<Error> checkGrowth(core::ServiceRegistry& services, std::uint64_t current, std::uint64_t length,
                                 std::source_location location = std::source_location::current()) {
  auto* main = services.getService<entities::MainEntitiesService>();
  if (length <= current || main == nullptr) return std::nullopt;
  return settings::checkSettingLimit(settings::getSettings(main->registry).buffers.maxSize, "buffers/maxSize",
                                     "Buffer length", std::int64_t(length), location);
}

// Asks for blocks of memory for buffers of `length` bytes to be kept ready,
// as many as "buffers/readyBlocks" says, after an upload grew a buffer to
// that length.
void keepReadyForUploads(core::ServiceRegistry& services, std::uint64_t length) {
  auto* main = services.getService<entities::MainEntitiesService>();
  if (main == nullptr) return;
  const int ready = settings::getSettings(main->registry).buffers.readyBlocks;
  if (ready > 0) utils::keepBlocksReady(std::size_t(length), std::size_t(ready));
}

// Runs the edit under the buffer's lock; false when memory ran out (the
// buffer is then as it was).
bool editBuffer(core::ServiceRegistry& services, std::uint32_t id, const std::function<void(BufferBytes&)>& edit) {
  bool allocated = true;
  services.get<BufferRegistry>().writeBuffer(id, [&](BufferBytes& bytes) {
    try {
      edit(bytes);
    } catch (const std::bad_alloc&) {
      allocated = false;
    } catch (const std::length_error&) {
      allocated = false;
    }
  });
  return allocated;
}

// Bytes shared with the holder of `owner`.
types::Data shareBytes(std::shared_ptr<const BufferBytes> owner, std::size_t offset, std::uint32_t length) {
  types::Data data;
  if (length == 0) return data;
  auto* first = reinterpret_cast<std::byte*>(const_cast<std::uint8_t*>(owner->data() + offset));
  data.bytes = std::shared_ptr<std::byte[]>(std::const_pointer_cast<BufferBytes>(std::move(owner)), first);
  data.size = length;
  return data;
}

}  // namespace

std::optional<Error> checkBufferCount(core::ServiceRegistry& services, std::size_t count,
                                      std::source_location location) {
  auto* main = services.getService<entities::MainEntitiesService>();
  if (main == nullptr) return std::nullopt;
  return settings::checkArchivedFileCount(settings::getSettings(main->registry),
                                          fmt::format("The number of archive entries of {} buffers", count), count,
                                          location);
}

Result<std::string> createBufferUri(core::ServiceRegistry& services) {
  auto& buffers = services.get<BufferRegistry>();
  if (auto refused = checkBufferCount(services, buffers.bufferCount() + 1)) return std::move(*refused);
  return bufferUri(buffers.createBuffer());
}

void invalidateBuffer(core::ServiceRegistry& services, std::uint32_t id) {
  std::set<std::string> uris{bufferUri(id)};
  if (services.has<ResourceRegistry>()) {
    auto& resources = services.get<ResourceRegistry>();
    for (const auto& [uri, resource] : resources.entries()) {
      if (parseBufferUri(uri) == id) uris.insert(uri);
    }
    for (const std::string& uri : uris) resources.removeResource(uri);
  }
  for (const std::string& uri : uris) compute::evictMediaCaches(services, uri);
}

Result<void> destroyBuffer(core::ServiceRegistry& services, const std::string& uri) {
  auto id = readUri(uri);
  if (!id.hasValue()) return id.error();
  services.get<BufferRegistry>().destroyBuffer(*id);
  invalidateBuffer(services, *id);
  return {};
}

Result<void> setBufferData(core::ServiceRegistry& services, const std::string& uri, std::uint32_t offset,
                           const types::Data& bytes) {
  auto id = readUri(uri);
  if (!id.hasValue()) return id.error();
  auto size = existingSize(services, uri, *id);
  if (!size.hasValue()) return size.error();
  const std::uint64_t end = std::uint64_t(offset) + bytes.size;
  if (end > kLargestLength) {
    return makeError(ErrorId::BLOCK_BUFFER_LENGTH_OUT_OF_RANGE,
                     {{"length", std::int64_t(bytes.size)}, {"offset", std::int64_t(offset)},
                      {"max", std::int64_t(kLargestLength)}});
  }
  if (auto refused = checkGrowth(services, size.value(), end)) return std::move(*refused);
  const bool written = editBuffer(services, *id, [&](BufferBytes& buffer) {
    // The memory first (if that fails, the buffer is as it was); a gap before
    // `offset` reads as zeros, and what goes past the end is left unset until
    // it is copied, not zeroed first. The storage of a large buffer is a kept
    // block that an earlier one of its size freed, its pages already there,
    // and its copy is split across a few threads: 131 MB held the host's
    // thread 21 to 31 ms in one piece into fresh memory. Where none serves,
    // the new block is on the small pages the system has at hand, which a
    // virtual machine's host need not back first as it does fresh huge ones.
    if (buffer.size() < end) buffer.reserve(std::size_t(end), utils::FreshPages::AtHand);
    if (buffer.size() < offset) buffer.resize(offset, 0);
    if (buffer.size() < end) buffer.resizeUnset(std::size_t(end));
    utils::copyInParallel(buffer.data() + offset, bytes.bytes.get(), bytes.size);
  });
  if (!written) return allocationFailed(uri);
  if (end > size.value()) keepReadyForUploads(services, end);
  invalidateBuffer(services, *id);
  return {};
}

Result<types::Data> getBufferData(core::ServiceRegistry& services, const std::string& uri, std::uint32_t offset,
                                  std::uint32_t length) {
  auto id = readUri(uri);
  if (!id.hasValue()) return id.error();
  auto found = findExisting(services, uri, *id);
  if (!found.hasValue()) return found.error();
  std::shared_ptr<const BufferBytes> bytes = std::move(found).value();
  const auto size = std::int64_t(bytes->size());
  if (std::int64_t(offset) >= size) {
    return makeError(ErrorId::BLOCK_BUFFER_OFFSET_OUT_OF_RANGE, {{"offset", std::int64_t(offset)}, {"max", size}});
  }
  if (std::int64_t(offset) + std::int64_t(length) > size) {
    return makeError(ErrorId::BLOCK_BUFFER_LENGTH_OUT_OF_RANGE,
                     {{"length", std::int64_t(length)}, {"offset", std::int64_t(offset)}, {"max", size}});
  }
  return shareBytes(std::move(bytes), offset, length);
}

Result<void> setBufferLength(core::ServiceRegistry& services, const std::string& uri, std::uint32_t length) {
  auto id = readUri(uri);
  if (!id.hasValue()) return id.error();
  auto size = existingSize(services, uri, *id);
  if (!size.hasValue()) return size.error();
  if (auto refused = checkGrowth(services, size.value(), length)) return std::move(*refused);
  if (!editBuffer(services, *id, [&](BufferBytes& buffer) { buffer.resize(length, 0); })) return allocationFailed(uri);
  invalidateBuffer(services, *id);
  return {};
}

Result<std::uint32_t> getBufferLength(core::ServiceRegistry& services, const std::string& uri) {
  auto id = readUri(uri);
  if (!id.hasValue()) return id.error();
  auto found = findExisting(services, uri, *id);
  if (!found.hasValue()) return found.error();
  return std::uint32_t(std::min<std::uint64_t>(found.value()->size(), kLargestLength));
}

std::vector<BufferCopy> cloneBuffers(core::ServiceRegistry& services) {
  std::vector<BufferCopy> copies;
  for (BufferSnapshot& snapshot : services.get<BufferRegistry>().cloneBuffers()) {
    auto owner = std::make_shared<const BufferBytes>(std::move(snapshot.bytes));
    const auto size = std::uint32_t(std::min<std::uint64_t>(owner->size(), kLargestLength));
    copies.emplace_back(bufferUri(snapshot.id), shareBytes(std::move(owner), 0, size));
  }
  return copies;
}

Result<void> restoreBuffers(core::ServiceRegistry& services, const std::vector<BufferCopy>& buffers) {
  std::set<std::uint32_t> ids;
  for (const auto& [uri, data] : buffers) {
    auto id = readUri(uri);
    if (!id.hasValue()) return id.error();
    ids.insert(*id);
  }
  if (auto refused = checkBufferCount(services, ids.size())) return std::move(*refused);
  std::vector<BufferSnapshot> snapshots;
  snapshots.reserve(buffers.size());
  for (const auto& [uri, data] : buffers) {
    auto id = readUri(uri);
    const auto* first = reinterpret_cast<const std::uint8_t*>(data.bytes.get());
    snapshots.push_back({*id, first != nullptr ? BufferBytes(first, first + data.size) : BufferBytes()});
  }
  auto& registry = services.get<BufferRegistry>();
  const std::vector<std::uint32_t> existing = registry.bufferIds();
  std::set<std::uint32_t> touched(existing.begin(), existing.end());
  for (const BufferSnapshot& snapshot : snapshots) touched.insert(snapshot.id);
  registry.restoreBuffers(snapshots);
  for (const std::uint32_t id : touched) invalidateBuffer(services, id);
  return {};
}

}  // namespace qor::resource
