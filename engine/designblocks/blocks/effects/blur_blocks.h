// The four blur block types (uniform, linear, mirrored, radial) and the
// blur a design block's Blur component asks for: a Gaussian blur of the
// whole image, or a blurred and a sharp copy mixed through a linear or
// radial mask.
#pragma once

#include <optional>

#include <glm/vec2.hpp>

#include "engine/designblocks/base/design_block.h"
#include "engine/gfx/effects/masked_blur.h"
#include "engine/model/designblocks/effect_components.h"

namespace qor::designblocks {

#define QOR_BLUR_BLOCK(Name)                                                                                   \
  class Name##Block final : public DesignBlock<Name##Block, Name> {                                            \
   public:                                                                                                     \
    void addComponents(SceneEntitiesService& entities, Entity entity) const override;                         \
    void serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive,                       \
                   Entity entity) const override;                                                              \
    void deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive,                      \
                     Entity entity) const override;                                                            \
  }

QOR_BLUR_BLOCK(UniformBlur);
QOR_BLUR_BLOCK(LinearBlur);
QOR_BLUR_BLOCK(MirroredBlur);
QOR_BLUR_BLOCK(RadialBlur);

#undef QOR_BLUR_BLOCK

// Registers the four under "//velmar.qor/blur/<uniform|linear|mirrored|radial>".
void registerBlurBlockTypes(DesignBlocksRegistry& registry);

// The blur a block asks for: the sigma and how much of the blurred copy
// shows at a point (0 sharp, 1 blurred); the uniform blur is blurred
// everywhere.
using BlurPlan = gfx::MaskedBlur;

// The blur of the block's Blur component (enabled, live block, one of the
// four props) for an image of `size` pixels; nothing when there is none or
// the numbers cannot give one (non-finite or zero sizes, a zero-length
// line, a sigma below 0.5).
//   uniform: sigma = intensity * 100 * 0.28;
//   others: sigma = blurRadius * 0.28, the share running 0 to 1 from p1 to
//   p2 (linear), over gradientSize on each side of a sharp band of width
//   size around the line p1-p2 (mirrored), or from radius to radius +
//   gradientRadius around (x, y) (radial); points are fractions of size.
std::optional<BlurPlan> blurPlanOf(const SceneEntitiesService& entities, Entity block, glm::vec2 size);

// The image with the plan applied: the Gaussian blur (edges mirrored,
// sigma capped at twice the image's larger side) mixed with the sharp
// image by the blurred share.
gfx::EffectImage applyBlurPlan(const BlurPlan& plan, const gfx::EffectImage& image);

}  // namespace qor::designblocks
