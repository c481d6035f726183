// The solid colour fill: the render block that paints the inside of its
// owner's outline with one colour.
#pragma once

#include <optional>

#include "engine/designblocks/base/design_block.h"
#include "engine/model/designblocks/solid_color_props.h"
#include "engine/types/color.h"

namespace qor::designblocks {

class SolidColorBlock final : public DesignBlock<SolidColorBlock, SolidColor> {
 public:
  void addComponents(SceneEntitiesService& entities, Entity fill) const override;
  void serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive, Entity fill) const override;
  void deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive, Entity fill) const override;
};

// The colour a solid fill paints with after colour masking, and what the
// fill drawing needs to know about it.
struct SolidFillPaint {
  types::Color color;
  // The masking pass replaced the colour (drawn without anti-aliasing).
  bool masked = false;
  // An sRGB colour of alpha 0: nothing is painted.
  bool transparent = false;
};

// `maskedColor`: the colour the masking pass of a colour-mask export paints
// white, if one runs.
SolidFillPaint resolveSolidFillPaint(const types::Color& value, const std::optional<types::Color>& maskedColor);

}  // namespace qor::designblocks
