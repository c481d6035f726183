// Applying an animation asset to one block: the asset's meta entry "type"
// names the animation type (or "none" to empty the slot), "mode" the slot
// ("in", "out" or "loop").
#pragma once

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/entities/entities_service.h"
#include "engine/model/assets/asset_records.h"
#include "engine/result/result.h"

namespace qor::assetapply {

// Creates an animation of the type and puts it in the slot, destroying the
// one it replaces when nothing else uses it; in and out animations start
// with the easing their presets show. A Ken Burns animation on a croppable
// block covers the frame with the content zoomed to 1.3. Type "none"
// destroys the slot's animation (an empty slot stays empty). Answers the
// new animation, null for a removal. Refused, with nothing changed: a
// missing type or mode, a camera, scene or render block, an unknown mode,
// "none" on a block that never had animations, an unregistered type, a text
// animation on a block that is not a text. The block must be live.
Result<ecs::Entity> applyAnimationAssetToEntity(core::ServiceRegistry& services, entities::SceneEntitiesService& scene,
                                                const assets::FindAssetResult& asset, ecs::Entity block);

}  // namespace qor::assetapply
