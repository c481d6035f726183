// The resource URIs the blocks of a scene hold: the transient resources
// (loaded, not fetched over HTTP) with their bytes, the media URIs, and
// moving a resource to another URI.
//
// "All blocks" are the design blocks of the scene registry and their render
// blocks, without the blocks the engine generates.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/entities/entities_fwd.h"
#include "engine/result/result.h"
#include "engine/types/data.h"

namespace qor::scene::archival {

// All blocks, newest first (as a view over the block type component walks
// them).
std::vector<ecs::Entity> allSceneBlocks(const entities::SceneEntitiesService& entities);

struct TransientResourceEntry {
  std::string uri;
  std::uint32_t size = 0;
  bool operator==(const TransientResourceEntry&) const = default;
};

// The URIs of all blocks (and the document typefaces their texts name) and
// of the font settings, without blank ones and those beginning with "http"
// (settings: also "bundle"), whose resource is ready; asking starts the
// load of a URI the registry does not hold. Sorted by URI, then size.
std::vector<TransientResourceEntry> findTransientResources(core::ServiceRegistry& services);

// The distinct "http://", "https://" and "file://" URIs of image fills,
// video fills and audio blocks, in no particular order.
std::vector<std::string> findMediaUris(core::ServiceRegistry& services);

// Parses both texts (their errors change nothing), then drops both from
// the resource registry and the media caches, moves the document
// typefaces' URIs (announcing the source as updated) and every block's.
Result<void> relocateResource(core::ServiceRegistry& services, const std::string& currentUri,
                              const std::string& relocatedUri);

// The bytes of one transient resource in chunks of `chunkSize` bytes (0:
// one chunk) until `onChunk` answers false; each chunk's bytes are valid
// during its call only. A blank URI gives "FETCH.URI_INVALID", one not
// among the transient resources "ASSET.RESOURCE_NOT_FOUND_AT_URI", a
// resource without bytes "ASSET.RESOURCE_DATA_NOT_AVAILABLE", a chunk that
// cannot be allocated "UTILS.FILE_ALLOC_FAILED".
Result<void> streamResourceData(core::ServiceRegistry& services, const std::string& uri, std::uint32_t chunkSize,
                                const std::function<bool(types::Data)>& onChunk);

}  // namespace qor::scene::archival
