#include "engine/designblocks/base/referenced_resources.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <vector>

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/resources/resource_eviction.h"
#include "engine/resources/viewport_culling_service.h"

namespace qor::designblocks {

namespace {

bool isBlankUri(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
}

// The visible pages when culling is in effect; null when every block counts.
const std::vector<ecs::Entity>* visiblePagesForEviction(core::ServiceRegistry& services) {
  const auto* culling = services.getService<viewport::ViewportCullingService>();
  if (culling == nullptr || culling->allVisible) return nullptr;
  return &culling->visibleEntities;
}

}  // namespace

std::optional<std::unordered_set<std::string>> collectReferencedResources(core::ServiceRegistry& services) {
  auto& scene = services.get<entities::SceneEntitiesService>();
  auto& types = services.get<DesignBlocksRegistry>();
  const std::vector<ecs::Entity>* visiblePages = visiblePagesForEviction(services);
  std::unordered_set<std::string> referenced;
  const std::function<void(const std::string&)> reader = [&referenced](const std::string& uri) {
    if (!isBlankUri(uri)) referenced.insert(uri);
  };
  const std::function<void(std::string&)> noRewrite;
  auto* blocks = scene.registry.findStorage<DesignBlockType>();
  if (blocks == nullptr) return referenced;
  // The blocks are listed first: a block type may touch the scene's storages.
  std::vector<ecs::Entity> counted;
  counted.reserve(blocks->size());
  for (std::size_t pos = blocks->size(); pos > 0; --pos) {
    const ecs::Entity block = blocks->at(pos - 1);
    if (resource::blockCountsForEviction(scene.registry, block, visiblePages)) counted.push_back(block);
  }
  for (const ecs::Entity block : counted) {
    const auto* type = blocks->tryGet(block);
    if (type == nullptr) continue;
    // A block whose type is unknown may use anything: keep everything
    // rather than end the process over a document's block.
    auto* object = types.tryGet(type->key);
    if (object == nullptr) return std::nullopt;
    object->iterateResources(scene, block, reader, noRewrite);
  }
  return referenced;
}

}  // namespace qor::designblocks
