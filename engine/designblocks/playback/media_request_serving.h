// What the systems serving media requests on entities (audio samples,
// video frames) share: ending a request with its callback taken out first,
// serving each requesting entity while it still requests, and the rule
// that a request ends when its entity is given another source.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/ecs/registry.h"

namespace qor::editor {

// Removes the `Request` of `entity` and returns its callback, so that the
// callback runs with the request already gone.
template <typename Request>
auto takeRequestCallback(ecs::Registry& registry, ecs::Entity entity) {
  auto callback = std::move(registry.get<Request>(entity).callback);
  registry.remove<Request>(entity);
  return callback;
}

// Calls `serve` for every entity that has all of `Components` when the
// pass starts and still has them when its turn comes: a callback may
// change the scene, so every entity is looked at anew.
template <typename... Components, typename Serve>
void serveEachRequest(ecs::Registry& registry, Serve&& serve) {
  std::vector<ecs::Entity> entities;
  for (const ecs::Entity entity : registry.view<Components...>()) entities.push_back(entity);
  for (const ecs::Entity entity : entities) {
    if (registry.valid(entity) && registry.allOf<Components...>(entity)) serve(entity);
  }
}

// Whether a request that opened the source `opened` (null while it has
// opened none) has since been given the source `uri`: it ends rather than
// mixing two sources.
inline bool givenAnotherSource(const std::string* opened, const std::string& uri) {
  return opened != nullptr && *opened != uri;
}

}  // namespace qor::editor
