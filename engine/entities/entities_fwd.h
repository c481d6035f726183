// Forward declarations of the entity services, for headers that only name
// them.
#pragma once

namespace qor::entities {
struct TSceneRegistry;
struct TMainRegistry;
template <typename Tag>
class EntitiesService;
using SceneEntitiesService = EntitiesService<TSceneRegistry>;
using MainEntitiesService = EntitiesService<TMainRegistry>;
}  // namespace qor::entities
