#include "engine/resources/resource_eviction.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/model/design_block.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/components.h"
#include "engine/resources/media_cache_eviction.h"
#include "engine/resources/resource_registry.h"
#include "engine/resources/viewport_culling_service.h"

namespace qor::resource {

namespace {

bool isBlank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
}

using ResourceReader = std::function<void(const std::string&)>;
using ResourceRewriter = std::function<void(std::string&)>;

// The visible pages when culling is in effect; null when every block counts.
const std::vector<ecs::Entity>* visiblePagesOf(core::ServiceRegistry& services) {
  const auto* culling = services.getService<viewport::ViewportCullingService>();
  if (culling == nullptr || culling->allVisible) return nullptr;
  return &culling->visibleEntities;
}

bool isVisiblePage(const std::vector<ecs::Entity>& visiblePages, ecs::Entity page) {
  return std::binary_search(visiblePages.begin(), visiblePages.end(), page,
                            [](ecs::Entity a, ecs::Entity b) { return ecs::toIntegral(a) < ecs::toIntegral(b); });
}

}  // namespace

bool blockCountsForEviction(ecs::Registry& scene, ecs::Entity block, const std::vector<ecs::Entity>* visiblePages) {
  if (visiblePages == nullptr) return true;
  if (scene.allOf<designblocks::PageTag>(block)) return isVisiblePage(*visiblePages, block);
  const auto* page = scene.tryGet<designblocks::PageRef>(block);
  if (page == nullptr || page->value == ecs::nullEntity) return true;
  return isVisiblePage(*visiblePages, page->value);
}

std::optional<std::unordered_set<std::string>> collectReferencedResources(core::ServiceRegistry& services) {
  auto& scene = services.get<entities::SceneEntitiesService>();
  auto& types = services.get<designblocks::DesignBlocksRegistry>();
  const std::vector<ecs::Entity>* visiblePages = visiblePagesOf(services);
  std::unordered_set<std::string> referenced;
  const ResourceReader reader = [&referenced](const std::string& uri) {
    if (!isBlank(uri)) referenced.insert(uri);
  };
  const ResourceRewriter noRewrite;
  auto* blocks = scene.registry.findStorage<designblocks::DesignBlockType>();
  if (blocks == nullptr) return referenced;
  // The blocks are listed first: a block type may touch the scene's storages.
  std::vector<ecs::Entity> counted;
  counted.reserve(blocks->size());
  for (std::size_t pos = blocks->size(); pos > 0; --pos) {
    const ecs::Entity block = blocks->at(pos - 1);
    if (blockCountsForEviction(scene.registry, block, visiblePages)) counted.push_back(block);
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

void ResourceRegistry::evictUnreferencedResources(core::ServiceRegistry& services) {
  // Only loaded resources that live while referenced can go: without one,
  // the scene need not be walked.
  const bool anyCandidate = std::any_of(entries_.begin(), entries_.end(), [](const auto& entry) {
    return entry.second.state != ResourceState::Pending && entry.second.lifetime == ResourceLifetime::Referenced;
  });
  if (!anyCandidate) return;
  auto referenced = collectReferencedResources(services);
  if (referenced) evictUnreferencedResources(services, *referenced);
}

void ResourceRegistry::evictUnreferencedResources(core::ServiceRegistry& services,
                                                  const std::unordered_set<std::string>& referenced) {
  std::vector<std::string> evicted;
  std::erase_if(entries_, [&](const auto& entry) {
    const Resource& resource = entry.second;
    const bool unused = resource.state != ResourceState::Pending &&
                        resource.lifetime == ResourceLifetime::Referenced && !referenced.contains(entry.first);
    if (unused) evicted.push_back(entry.first);
    return unused;
  });
  // What was decoded from them goes with them.
  for (const std::string& uri : evicted) compute::evictMediaCaches(services, uri);
}

void ResourceRegistry::evictToMemoryBudget(core::ServiceRegistry& services, std::uint64_t budget) {
  struct Candidate {
    std::string uri;
    std::uint64_t lastAccess;
    std::uint64_t size;
  };
  std::vector<Candidate> candidates;
  std::uint64_t total = 0;
  for (const auto& [uri, resource] : entries_) {
    if (resource.state == ResourceState::Pending) continue;
    const std::uint64_t size = getResourceSize(resource);
    candidates.push_back({uri, resource.lastAccess, size});
    total += size;
  }
  if (total <= budget) return;
  std::sort(candidates.begin(), candidates.end(),
            [](const Candidate& a, const Candidate& b) { return a.lastAccess < b.lastAccess; });
  for (const auto& candidate : candidates) {
    if (total <= budget) break;
    entries_.erase(candidate.uri);
    compute::evictMediaCaches(services, candidate.uri);
    total -= candidate.size;
  }
}

}  // namespace qor::resource
