/*
 * Brings the fill render block into line with the block's own FillColor, then reads the drawing
 * colour back from the fill block, which alone decides when there is no FillColor.
 */
#include "engine/designblocks/blocks/text/text_fill_color.h"

#include <utility>

#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/solid_color_props.h"

namespace qor::designblocks {

types::FillColor resolveTextFillColor(entities::SceneEntitiesService& entities, ecs::Entity block) {
  auto& reg = entities.registry;
  const auto* own = std::as_const(reg).tryGet<types::FillColor>(block);
  const auto* fill = std::as_const(reg).tryGet<Fill>(block);
  if (own != nullptr && fill != nullptr && reg.valid(fill->value) && reg.allOf<SolidColor>(fill->value)) {
    // Copied first: `own` points into the registry, and patching notifies listeners.
    const types::FillColor wanted = *own;
    // Without this comparison every call would send update notifications.
    if (reg.get<SolidColor>(fill->value).value != wanted.value || fill->enabled != wanted.enabled) {
      reg.patch<SolidColor>(fill->value, [&](SolidColor& solid) { solid.value = wanted.value; });
      reg.patch<Fill>(block, [&](Fill& f) { f.enabled = wanted.enabled; });
    }
  }
  // Looked up again, as the patches may have changed what the earlier pointer showed.
  fill = reg.tryGet<Fill>(block);
  if (fill == nullptr || !fill->enabled) {
    return {types::makeSRGBColor(0.0f, 0.0f, 0.0f, 0.0f), false};
  }
  if (reg.valid(fill->value)) {
    if (const auto* solid = std::as_const(reg).tryGet<SolidColor>(fill->value)) return {solid->value, true};
  }
  return {types::makeSRGBColor(0.0f, 0.0f, 0.0f, 1.0f), true};
}

}  // namespace qor::designblocks
