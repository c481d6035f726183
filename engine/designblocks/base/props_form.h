// The document form of a block type's props, through the type's write and
// read of the props record: what a type's serialize and deserialize share.
#pragma once

#include <type_traits>
#include <utility>

#include "engine/ecs/entity.h"
#include "engine/entities/entities_service.h"
#include "engine/utils/archive_fwd.h"

namespace qor::designblocks {

// Writes the block's props, or the default ones when it has none; field-less
// props are never looked up.
template <typename TProps>
void writePropsForm(entities::SceneEntitiesService& entities, ecs::Entity entity, cereal::JSONOutputArchive& archive,
                    void (*write)(cereal::JSONOutputArchive&, const TProps&)) {
  if constexpr (std::is_empty_v<TProps>) {
    write(archive, TProps{});
  } else {
    const TProps* props = entities.registry.tryGet<TProps>(entity);
    write(archive, props != nullptr ? *props : TProps{});
  }
}

// Reads into a copy of the block's props (the default ones when it has none)
// and returns it; the block's own props stay as they were, also when the
// read throws. Field-less props are never looked up.
template <typename TProps>
TProps readPropsForm(entities::SceneEntitiesService& entities, ecs::Entity entity, cereal::JSONInputArchive& archive,
                     void (*read)(cereal::JSONInputArchive&, TProps&)) {
  TProps props{};
  if constexpr (!std::is_empty_v<TProps>) {
    if (const TProps* stored = entities.registry.tryGet<TProps>(entity)) props = *stored;
  }
  read(archive, props);
  return props;
}

// Reads as readPropsForm does and replaces the block's props with what it
// read, as an update of them (or adds them); field-less props are only read.
template <typename TProps>
void readPropsFormAsUpdate(entities::SceneEntitiesService& entities, ecs::Entity entity,
                           cereal::JSONInputArchive& archive, void (*read)(cereal::JSONInputArchive&, TProps&)) {
  TProps props = readPropsForm(entities, entity, archive, read);
  if constexpr (!std::is_empty_v<TProps>) entities.registry.emplaceOrReplace<TProps>(entity, std::move(props));
}

}  // namespace qor::designblocks
