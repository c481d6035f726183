// The playback times of the blocks that a restoration of the scene reads
// again. A restoration from a kept scene removes only the blocks that
// differ from it and makes them anew from their records, which hold the
// times they had then; every other block keeps its time. So the times are
// read only from the blocks the scene's entity service announces as they
// go, and given back only to the blocks made meanwhile that hold the UUID
// of one of those: a block the restoration left alone is not written again.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/ecs/entity.h"
#include "engine/ecs/registry.h"
#include "engine/ecs/signal.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/entity_events.h"

namespace qor::editor {

class HeardPlaybackTimes {
 public:
  // Listens to the service's announcements and to the entities its registry
  // makes until putBack or the end of the object.
  explicit HeardPlaybackTimes(entities::BaseEntitiesService& scene);
  HeardPlaybackTimes(const HeardPlaybackTimes&) = delete;
  HeardPlaybackTimes& operator=(const HeardPlaybackTimes&) = delete;

  // Whether every entity the registry made is heard: not while its signals
  // are held (the whole scene's times are to be read then).
  bool hearsAll() const { return hearsAll_; }

  // Stops listening; then each block made meanwhile that holds a UUID and a
  // playback time takes the time of the removed block of that UUID (the one
  // of its own entity first) where the two differ.
  void putBack();

 private:
  struct Removed {
    ecs::Entity block = ecs::nullEntity;
    std::string uuid;
    double time = 0.0;
  };

  void heardRemoved(const entities::EntityDestroyedEvent& event);
  void heardMade(ecs::Registry& registry, ecs::Entity made);
  const Removed* removedOf(ecs::Entity block, const std::string& uuid);

  ecs::Registry& registry_;
  bool hearsAll_;
  std::vector<Removed> removed_;
  // Where removed_ holds each entity, and each UUID (made when a block made
  // anew holds another entity than the removed one of its UUID).
  std::unordered_map<ecs::Entity, std::size_t> byBlock_;
  std::unordered_map<std::string_view, std::size_t> byUuid_;
  std::vector<ecs::Entity> made_;
  ecs::ScopedConnection removals_;
  ecs::ScopedConnection makings_;
};

}  // namespace qor::editor
