/*
 * Asks the scope check once for each of the five interactions, then narrows the answers for pages
 * by the page settings. Unlike the transform capabilities, it takes no account of the parent's
 * layout or the position type.
 */
#include "engine/designblocks/base/allowed_interactions.h"

#include "engine/designblocks/base/scope_permissions.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/settings/qor_settings.h"

namespace qor::designblocks::DesignBlockUtils {

AllowedInteractions getAllowedInteractions(const entities::SceneEntitiesService& entities,
                                           const settings::QORSettings& settings, ecs::Entity block) {
  const auto& reg = entities.registry;
  // An entity that is not alive is answered like a locked one, with everything false.
  if (!reg.valid(block) || reg.allOf<TransformLockedTag>(block)) return {};
  const auto scope = [&](const char* key) { return isAllowedByScope(entities, settings, key, block); };
  // The values are matched to the fields by position, so their order must follow the struct's
  // declaration.
  AllowedInteractions allowed{scope("layer/crop"), scope("layer/move"), scope("layer/resize"),
                              scope("layer/rotate"), scope("layer/flip")};
  if (reg.allOf<PageTag>(block)) {
    // A setting can only take a permission away, never grant one that the scope refused.
    allowed.crop = allowed.crop && settings.page.allowCropInteraction;
    allowed.move = allowed.move && settings.page.allowMoveInteraction;
    allowed.resize = allowed.resize && settings.page.allowResizeInteraction;
    allowed.rotate = allowed.rotate && settings.page.allowRotateInteraction;
  }
  return allowed;
}

}  // namespace qor::designblocks::DesignBlockUtils
