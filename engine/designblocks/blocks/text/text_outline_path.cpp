#include "engine/designblocks/blocks/text/text_outline_path.h"

#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/text/text_automatic_font_size.h"
#include "engine/designblocks/blocks/text/text_block_layout.h"
#include "engine/designblocks/blocks/text/text_hidden_lines.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/components.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/text/text_glyph_outlines.h"

namespace qor::designblocks {

std::optional<gfx::Path> getTextOutlinePath(core::ServiceRegistry& services, ecs::Entity block) {
  const auto& reg = services.get<entities::SceneEntitiesService>().registry;
  if (!reg.valid(block)) return std::nullopt;
  const auto* props = reg.tryGet<Text>(block);
  const auto* frame = reg.tryGet<DesignBlockFrame>(block);
  if (props == nullptr || frame == nullptr || !reg.allOf<ResolvedTextData>(block)) return std::nullopt;
  // Glyphs on a path are not where the lines put them.
  if (props->baselinePath) return std::nullopt;
  const TextShapingResult result = shapeTextBlock(services, block, true, frame->dimensions.x, frame->dimensions.y,
                                                  textFontScaleOf(services, block));
  return text::textOutlinePath(result.shaped, textShowsHiddenLines(services, block));
}

}  // namespace qor::designblocks
