/*
 * Frees loaded resources in two ways: by dropping those the scene no longer refers to, and by
 * dropping the least recently used until a memory budget is met. Both sweeps pass over loads still
 * pending, and both also clear the media caches for each URI they remove. The first sweep spares
 * Persistent entries, while the budget sweep takes entries of either lifetime.
 */
#include "engine/resources/resource_eviction.h"

#include <algorithm>

#include "engine/core/service_registry.h"
#include "engine/ecs/registry.h"
#include "engine/entities/scene_passes.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/resources/media_cache_eviction.h"
#include "engine/resources/resource_registry.h"

namespace qor::resource {

namespace {

// The list must be sorted by the integral value of its entities, or the binary search misses pages
// that are in it.
bool isVisiblePage(const std::vector<ecs::Entity>& visiblePages, ecs::Entity page) {
  return std::binary_search(visiblePages.begin(), visiblePages.end(), page,
                            [](ecs::Entity a, ecs::Entity b) { return ecs::toIntegral(a) < ecs::toIntegral(b); });
}

}  // namespace

bool blockCountsForEviction(ecs::Registry& scene, ecs::Entity block, const std::vector<ecs::Entity>* visiblePages) {
  if (visiblePages == nullptr) return true;
  // A page is tested by its own entity before any PageRef is looked at.
  if (scene.allOf<designblocks::PageTag>(block)) return isVisiblePage(*visiblePages, block);
  const auto* page = scene.tryGet<designblocks::PageRef>(block);
  if (page == nullptr || page->value == ecs::nullEntity) return true;
  return isVisiblePage(*visiblePages, page->value);
}

void ResourceRegistry::evictUnreferencedResources(core::ServiceRegistry& services) {
  // Only loaded resources that live while referenced can go: without one,
  // the scene need not be walked.
  const bool anyCandidate = std::any_of(entries_.begin(), entries_.end(), [](const auto& entry) {
    return entry.second.state != ResourceState::Pending && entry.second.lifetime == ResourceLifetime::Referenced;
  });
  if (!anyCandidate) return;
  // What the scene references is the scene passes' to tell; without them
  // (an engine assembled from parts) nothing goes.
  auto* passes = services.getService<entities::ScenePasses>();
  if (passes == nullptr) return;
  auto referenced = passes->referencedResources(services);
  // No answer from the passes skips the sweep; an answer holding an empty set lets it remove every
  // finished Referenced entry.
  if (referenced) evictUnreferencedResources(services, *referenced);
}

void ResourceRegistry::evictUnreferencedResources(core::ServiceRegistry& services,
                                                  const std::unordered_set<std::string>& referenced) {
  // The URIs are copied out because the keys die with their entries, and the caches are cleared
  // only after the walk over the map has ended.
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

// Sums the finished entries and removes them by ascending access stamp until the sum fits. With a
// budget of 100 and sizes 60, 50 and 30 stamped 5, 2 and 9, the sum is 140; removing the 50 leaves
// 90, and the other two stay.
void ResourceRegistry::evictToMemoryBudget(core::ServiceRegistry& services, std::uint64_t budget) {
  struct Candidate {
    std::string uri;
    std::uint64_t lastAccess;
    std::uint64_t size;
  };
  std::vector<Candidate> candidates;
  std::uint64_t total = 0;
  for (const auto& [uri, resource] : entries_) {
    // A pending load is neither counted nor removed.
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
