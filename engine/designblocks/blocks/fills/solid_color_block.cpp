/*
 * Stores a single colour as a fill, saves and loads it, and works out what colour is really
 * painted when a colour mask is being drawn. A fill without a SolidColor component is treated as
 * having the default colour on both save and load.
 */
#include "engine/designblocks/blocks/fills/solid_color_block.h"

#include <cereal/archives/json.hpp>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/solid_color_props.h"
#include "engine/types/json_fields.h"
#include "engine/types/json_forms.h"

namespace qor::designblocks {

using namespace types::jsonfields;

void SolidColorBlock::addComponents(SceneEntitiesService& entities, Entity fill) const {
  auto& reg = entities.registry;
  reg.getOrEmplace<RenderBlockTag>(fill);
  reg.getOrEmplace<FillBlockTag>(fill);
  reg.emplaceOrReplace<RenderBlockConnections>(fill);
}

void SolidColorBlock::serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive,
                                Entity fill) const {
  const auto& reg = services.get<SceneEntitiesService>().registry;
  const auto* props = std::as_const(reg).tryGet<SolidColor>(fill);
  writeVersion(archive, 1);
  archive(cereal::make_nvp("value", props != nullptr ? props->value : SolidColor{}.value));
}

void SolidColorBlock::deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive,
                                  Entity fill) const {
  auto& reg = services.get<SceneEntitiesService>().registry;
  readVersion(archive);
  // The colour is read into a copy and stored last, so a failed read does not alter the fill.
  SolidColor props = reg.allOf<SolidColor>(fill) ? reg.get<SolidColor>(fill) : SolidColor{};
  readObject(archive, "value", props.value);
  reg.emplaceOrReplace<SolidColor>(fill, std::move(props));
}

SolidFillPaint resolveSolidFillPaint(const types::Color& value, const std::optional<types::Color>& maskedColor) {
  SolidFillPaint paint;
  paint.masked = maskedColor && value == *maskedColor;
  paint.color = paint.masked ? types::makeSRGBColor(1.0f, 1.0f, 1.0f, 1.0f) : value;
  // Tested on the colour after masking: a value with alpha 0 that equals maskedColor becomes
  // opaque white, giving masked true and transparent false. In other colour spaces a w of 0 does
  // not count as transparent.
  paint.transparent = paint.color.colorSpace == types::ColorSpace::sRGB && paint.color.components.w == 0.0f;
  return paint;
}

}  // namespace qor::designblocks
