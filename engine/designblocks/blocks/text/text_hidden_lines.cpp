/*
 * Decides whether lines outside the frame are shown: the clip setting is asked first, then the
 * block's editing tags, then the engine setting.
 */
#include "engine/designblocks/blocks/text/text_hidden_lines.h"

#include <utility>

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/settings/settings_access.h"

namespace qor::designblocks {

bool textShowsHiddenLines(core::ServiceRegistry& services, ecs::Entity block) {
  const auto& reg = services.get<entities::SceneEntitiesService>().registry;
  const auto* resolved = std::as_const(reg).tryGet<ResolvedTextData>(block);
  const auto* props = std::as_const(reg).tryGet<Text>(block);
  // The resolved value wins over the block's own. A block with neither counts as clipping.
  const bool clips = resolved != nullptr ? resolved->clipLinesOutsideOfFrame
                                         : props == nullptr || props->clipLinesOutsideOfFrame;
  if (!clips) return true;
  if (!reg.allOf<editor::TextIsBeingEditedTag>(block)) return false;
  auto* main = services.getService<entities::MainEntitiesService>();
  // Without the main entities service the setting counts as off, so text being edited shows its
  // hidden lines even during a transform.
  const bool handlesInTextMode =
      main != nullptr && settings::getSettings(main->registry).features.textEditModeTransformHandlesEnabled;
  return !(handlesInTextMode && reg.allOf<editor::TransformIsBeingEditedTag>(block));
}

}  // namespace qor::designblocks
