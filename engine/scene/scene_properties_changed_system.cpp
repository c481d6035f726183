/*
 * Compares each scene's properties with the copy stored at the previous run, rescales text when
 * the resolution of a pixel scene has changed, then stores the new copy. The copy lives on the
 * scene entity as PreviousSceneProps, so the system itself holds no state.
 */
#include "engine/scene/scene_properties_changed_system.h"

#include <cmath>
#include <vector>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/text/text_font_size_scaling.h"
#include "engine/designblocks/base/design_block_utils.h"
#include "engine/entities/entities_service.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/types/component_values.h"

namespace qor::scene {

namespace {

bool positiveAndFinite(float value) { return std::isfinite(value) && value > 0.0f; }

}  // namespace

void ScenePropertiesChangedSystem::update(core::ServiceRegistry& services) const {
  auto& entities = services.get<entities::SceneEntitiesService>();
  auto& registry = entities.registry;
  const auto* scenes = registry.findStorage<SceneTag>();
  if (!scenes) return;
  // The entities are copied first, so the loop does not depend on the storage while components are
  // being written.
  const std::vector<ecs::Entity> all(scenes->packed().begin(), scenes->packed().end());
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    const ecs::Entity scene = *it;
    if (!registry.valid(scene)) continue;
    const auto* props = std::as_const(registry).tryGet<designblocks::SceneProps>(scene);
    if (!props) continue;
    // The values are copied out before any text is scaled, so the pointer to the properties is not
    // needed after the registry has been written to.
    const designblocks::PreviousSceneProps current{props->designUnit, props->dpi, props->pixelScaleFactor};
    const auto* previous = std::as_const(registry).tryGet<designblocks::PreviousSceneProps>(scene);
    // Only a change between two usable resolutions rescales: a DPI of zero,
    // below zero, infinite or NaN on either side would give a factor that
    // destroys the sizes.
    if (previous && current.designUnit == types::DesignUnit::Pixel && previous->dpi != current.dpi &&
        positiveAndFinite(previous->dpi) && positiveAndFinite(current.dpi)) {
      // Going from 300 to 150 DPI gives a factor of 2, and going back gives 0.5, which restores
      // the sizes.
      const float factor = previous->dpi / current.dpi;
      std::vector<ecs::Entity> blocks;
      designblocks::DesignBlockUtils::collectChildren(scene, entities, true, false, blocks);
      for (const ecs::Entity block : blocks) designblocks::scaleTextFontSize(entities, block, factor);
    }
    // Recorded on every pass, even when nothing was rescaled. A scene seen for the first time only
    // gets its baseline, and a DPI change made in another unit is not caught up on after a switch
    // to pixels.
    registry.emplaceOrReplace<designblocks::PreviousSceneProps>(scene, current);
  }
}

}  // namespace qor::scene
