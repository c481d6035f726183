/*
 * Walks the design blocks of the scene registry to collect, rewrite or read out the resources
 * behind their URIs. allSceneBlocks supplies the block list; the media and relocation paths go
 * through forEachBlockType, which hands over each block with its type, while
 * findTransientResources follows the resource graph instead. streamResourceData runs that same
 * search first and accepts a URI from its result only. Shared state lives in the services: the
 * resource registry, the media caches, the asset registry and the entity registries.
 */
#include "engine/archives/scene_resources.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <unordered_set>

#include "engine/archives/archive_resources.h"
#include "engine/assets/asset_registry.h"
#include "engine/assets/local_asset_source.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/resources/media_cache_eviction.h"
#include "engine/resources/resource_registry.h"
#include "engine/settings/settings_access.h"
#include "engine/types/uri.h"
#include "engine/utils/string_utils.h"

namespace qor::scene::archival {

namespace {

bool startsWith(const std::string& text, std::string_view prefix) {
  return text.size() >= prefix.size() && std::string_view(text).substr(0, prefix.size()) == prefix;
}

void forEachBlockType(core::ServiceRegistry& services,
                      const std::function<void(ecs::Entity, const std::string&, designblocks::IDesignBlock&)>& visit) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  auto& types = services.get<designblocks::DesignBlocksRegistry>();
  // The list is a copy made before the first visit, and so is the key, so a visitor may rewrite
  // URIs without disturbing the walk.
  for (const ecs::Entity block : allSceneBlocks(entities)) {
    const std::string key = entities.registry.get<designblocks::DesignBlockType>(block).key;
    visit(block, key, types.get(key));
  }
}

// The entry when the URI's resource is ready (asking starts its load).
void addWhenReady(core::ServiceRegistry& services, const std::string& uri,
                  std::vector<TransientResourceEntry>& entries) {
  const resource::Resource found = services.get<resource::ResourceRegistry>().getResource(
      services, uri, resource::ResourceLifetime::Referenced, false);
  // A resource that is not ready yet is left out without an error, so a later call can list more
  // than an earlier one.
  if (found.state != resource::ResourceState::Ready) return;
  const std::uint64_t size = found.data ? found.data->getSize() : 0;
  entries.push_back(TransientResourceEntry{uri, static_cast<std::uint32_t>(size)});
}

}  // namespace

std::vector<ecs::Entity> allSceneBlocks(const entities::SceneEntitiesService& entities) {
  std::vector<ecs::Entity> blocks;
  const auto* storage = entities.registry.findStorage<designblocks::DesignBlockType>();
  if (storage == nullptr) return blocks;
  // The test comes before the decrement, so the unsigned index never wraps inside the body: 3
  // components are visited as 2, 1, 0 and an empty storage not at all.
  for (std::size_t i = storage->size(); i-- > 0;) {
    const ecs::Entity block = storage->at(i);
    if (!entities.registry.allOf<designblocks::GeneratedDesignBlockTag>(block)) blocks.push_back(block);
  }
  return blocks;
}

std::vector<TransientResourceEntry> findTransientResources(core::ServiceRegistry& services) {
  std::vector<TransientResourceEntry> entries;
  auto& entities = services.get<entities::SceneEntitiesService>();
  const std::vector<ecs::Entity> blocks = allSceneBlocks(entities);
  iterateResourcesInGraph(
      services, blocks,
      [&](const std::string& uri) {
        if (!utils::isWhitespace(uri) && !startsWith(uri, "http")) addWhenReady(services, uri, entries);
      },
      {}, std::nullopt);
  // These settings come from the main registry, not from the scene registry that holds the blocks.
  // The copy must outlive the loop below, which keeps pointers into it.
  const settings::QORSettings current = settings::getSettings(services.get<entities::MainEntitiesService>().registry);
  for (const std::string* uri : {&current.defaultEmojiFontFileUri, &current.defaultFontFileUri, &current.fallbackFontUri}) {
    if (!utils::isWhitespace(*uri) && !startsWith(*uri, "http") && !startsWith(*uri, "bundle")) addWhenReady(services, *uri, entries);
  }
  // Several blocks may name one URI, and unique drops equal neighbours only, hence the sort by
  // both compared fields. Found as (b, 5), (a, 3), (b, 5), the entries end as (a, 3), (b, 5); one
  // URI with two different sizes would stay twice.
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    return a.uri != b.uri ? a.uri < b.uri : a.size < b.size;
  });
  entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
  return entries;
}

std::vector<std::string> findMediaUris(core::ServiceRegistry& services) {
  std::unordered_set<std::string> uris;
  auto& entities = services.get<entities::SceneEntitiesService>();
  const auto read = [&](const std::string& uri) {
    if (startsWith(uri, "http://") || startsWith(uri, "https://") || startsWith(uri, "file://")) uris.insert(uri);
  };
  forEachBlockType(services, [&](ecs::Entity block, const std::string& key, designblocks::IDesignBlock& type) {
    if (key == "//velmar.qor/fill/image" || key == "//velmar.qor/fill/video" || key == "//velmar.qor/audio") {
      type.iterateResources(entities, block, read, {});
    }
  });
  return {uris.begin(), uris.end()};
}

Result<void> relocateResource(core::ServiceRegistry& services, const std::string& currentUri,
                              const std::string& relocatedUri) {
  // Both texts are parsed for their validity alone; the strings themselves are used below.
  // Checking both ahead of the first removal keeps a bad second URI from leaving a half-done move.
  if (auto parsed = types::URI::fromString(currentUri); !parsed.hasValue()) return parsed.error();
  if (auto parsed = types::URI::fromString(relocatedUri); !parsed.hasValue()) return parsed.error();
  auto& resources = services.get<resource::ResourceRegistry>();
  // The new URI is dropped as well, since an entry already kept under it could hold other content
  // than the resource moved there.
  resources.removeResource(currentUri);
  resources.removeResource(relocatedUri);
  auto& assets = services.get<assets::AssetRegistry>();
  if (assets::LocalAssetSource* typefaces = assets::documentTypefaceSource(assets)) {
    typefaces->relocateResource(currentUri, relocatedUri);
    assets.notifySourceUpdated(std::string(assets::documentTypefacesSourceId));
  }
  compute::evictMediaCaches(services, currentUri);
  compute::evictMediaCaches(services, relocatedUri);
  auto& entities = services.get<entities::SceneEntitiesService>();
  const auto rewrite = [&](std::string& uri) {
    // A block follows only on an exact match of the whole string; a URI that merely contains the
    // old one stays as it is.
    if (uri == currentUri) uri = relocatedUri;
  };
  forEachBlockType(services, [&](ecs::Entity block, const std::string&, designblocks::IDesignBlock& type) {
    type.iterateResources(entities, block, {}, rewrite);
  });
  return {};
}

Result<void> streamResourceData(core::ServiceRegistry& services, const std::string& uri, std::uint32_t chunkSize,
                                const std::function<bool(types::Data)>& onChunk) {
  if (utils::isWhitespace(uri)) return makeError(ErrorId::FETCH_URI_INVALID, {{"uri", uri}});
  // The search covers the whole scene and may start loads of other resources on the way, so its
  // cost does not depend on this one's size.
  const std::vector<TransientResourceEntry> transient = findTransientResources(services);
  if (std::none_of(transient.begin(), transient.end(), [&](const auto& entry) { return entry.uri == uri; })) {
    return makeError(ErrorId::ASSET_RESOURCE_NOT_FOUND_AT_URI, {{"uri", uri}});
  }
  const resource::Resource found = services.get<resource::ResourceRegistry>().getResource(
      services, uri, resource::ResourceLifetime::Referenced, false);
  if (found.state != resource::ResourceState::Ready) {
    return makeError(ErrorId::ASSET_RESOURCE_NOT_READY_AT_URI, {{"uri", uri}});
  }
  if (!found.data) return makeError(ErrorId::ASSET_RESOURCE_DATA_NOT_AVAILABLE, {{"uri", uri}});
  Result<types::Data> data = found.data->getData();
  if (!data.hasValue()) return makeError(ErrorId::ASSET_RESOURCE_DATA_NOT_AVAILABLE, {{"uri", uri}});
  const std::uint32_t total = data->size;
  // An empty resource is a success without a call to onChunk.
  if (total == 0) return {};
  // One scratch array for every chunk, so a large resource is not copied
  // whole; a failed allocation is an error, never a throw.
  const std::uint32_t longest = chunkSize == 0 ? total : std::min(chunkSize, total);
  // Capping by the total keeps a huge chunkSize from allocating more than the resource needs. With
  // 10 bytes and a chunkSize of 4 the array has 4 bytes, and the loop hands out 4, 4 and 2 from
  // offsets 0, 4 and 8.
  std::shared_ptr<std::byte[]> scratch(new (std::nothrow) std::byte[longest]);
  if (!scratch) {
    return makeError(ErrorId::UTILS_FILE_ALLOC_FAILED, {{"size", static_cast<std::int64_t>(longest)}, {"path", uri}});
  }
  for (std::uint32_t offset = 0; offset < total;) {
    const std::uint32_t n = std::min(longest, total - offset);
    std::memcpy(scratch.get(), data->bytes.get() + offset, n);
    types::Data chunk;
    chunk.bytes = scratch;
    chunk.size = n;
    // Stopping early on request counts as success, the same as reaching the end.
    if (!onChunk(std::move(chunk))) return {};
    offset += n;
  }
  return {};
}

}  // namespace qor::scene::archival
