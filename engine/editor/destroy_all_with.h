// Destroying every entity that carries a tag.
#pragma once

#include "engine/entities/entities_service.h"

namespace qor::editor {

// Destroys every entity carrying Tag, each announced first.
template <typename Tag>
void destroyAllWith(entities::SceneEntitiesService& entities) {
  const auto* storage = entities.registry.findStorage<Tag>();
  if (storage != nullptr && !storage->empty()) entities.destroyEntities(*storage);
}

}  // namespace qor::editor
