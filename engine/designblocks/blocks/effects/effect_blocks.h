// The effect block types whose whole behaviour is the shared effect frame:
// the props component, a document form ("enabled", "version", the props
// keys), the uniforms handed to the effect's shader and, for some, a
// sampling or no-op answer. The adjustments and cross-cut effects keep
// their own classes (adjustments_block.h, cross_cut_block.h).
#pragma once

#include <functional>
#include <span>
#include <string>
#include <utility>

#include <glm/vec2.hpp>

#include "engine/designblocks/blocks/effects/effect_spot_colors.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/model/designblocks/effect_components.h"

namespace qor::gfx {
class RuntimeShaderBuilder;
struct EffectImage;
}

namespace qor::designblocks {

// The per-type parts of an effect block; specialised for each props type
// in effect_block_forms.cpp.
template <typename Props>
struct EffectTraits {
  static const char* shaderName();  // e.g. "glow": "//velmar.dravik/shader/glow"
  static int version();
  static void write(cereal::JSONOutputArchive& archive, const Props& props);
  static void read(cereal::JSONInputArchive& archive, Props& props, std::int16_t version);
  // Writes the uniforms by the uniform rule (declared name and size only);
  // colours resolve spot colours through `spots`.
  static void uniforms(gfx::RuntimeShaderBuilder& builder, const Props& props, glm::vec2 imageSize,
                       const EffectSpotColorLookup& spots);
  static bool nonMipmapped();
};

template <typename TBlock, typename Props>
class EffectBlock : public DesignBlock<TBlock, Props> {
 public:
  void addComponents(SceneEntitiesService& entities, Entity entity) const override;
  bool requiresNonMipmappedSampling(Entity entity, SceneEntitiesService& entities) const override;
  void serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive, Entity entity) const override;
  void deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive, Entity entity) const override;
};

#define QOR_EFFECT_BLOCK(Name)                                          \
  class Name##Block;                                                    \
  extern template class EffectBlock<Name##Block, Name>;                 \
  class Name##Block final : public EffectBlock<Name##Block, Name> {}

QOR_EFFECT_BLOCK(Pixelize);
QOR_EFFECT_BLOCK(RadialPixel);
QOR_EFFECT_BLOCK(Liquid);
QOR_EFFECT_BLOCK(Outliner);
QOR_EFFECT_BLOCK(DotPattern);
QOR_EFFECT_BLOCK(Posterize);
QOR_EFFECT_BLOCK(TvGlitch);
QOR_EFFECT_BLOCK(HalfTone);
QOR_EFFECT_BLOCK(Linocut);
QOR_EFFECT_BLOCK(Shifter);
QOR_EFFECT_BLOCK(Mirror);
QOR_EFFECT_BLOCK(Glow);
QOR_EFFECT_BLOCK(Vignette);
QOR_EFFECT_BLOCK(TiltShift);
QOR_EFFECT_BLOCK(ExtrudeBlur);
QOR_EFFECT_BLOCK(Sharpie);
QOR_EFFECT_BLOCK(Recolor);
QOR_EFFECT_BLOCK(GreenScreen);
QOR_EFFECT_BLOCK(MaskColor);
QOR_EFFECT_BLOCK(DuoToneFilter);

#undef QOR_EFFECT_BLOCK

// The LUT filter names its table image by URI: a resource of the block.
class LUTFilterBlock;
extern template class EffectBlock<LUTFilterBlock, LUTFilter>;
class LUTFilterBlock final : public EffectBlock<LUTFilterBlock, LUTFilter> {
 public:
  // `read` gets lutFileURI; `rewrite` may replace it, and LUTFilter then
  // raises one update event, changed or not.
  void iterateResources(SceneEntitiesService& entities, Entity entity,
                        const std::function<void(const std::string&)>& read,
                        const std::function<void(std::string&)>& rewrite) const override;
};

// Held and edited only: always a no-op, and its document form is empty.
class HSPSelectiveAdjustmentsBlock final
    : public DesignBlock<HSPSelectiveAdjustmentsBlock, HSPSelectiveAdjustments> {
 public:
  void addComponents(SceneEntitiesService& entities, Entity entity) const override;
  bool isNoOp(Entity entity, SceneEntitiesService& entities) const override;
  void serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive, Entity entity) const override;
  void deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive, Entity entity) const override;
};

// Registers the effect types above under "//velmar.qor/effect/<name>".
void registerEffectBlockTypes(DesignBlocksRegistry& registry);

// How an effect type runs on an image: its shader's name and the routine
// that writes its uniforms from the effect entity's props (which it must
// have), its spot colours resolved through `spotColors`. Covers every
// effect type with a kernel, the adjustments and the cross cut included;
// nothing for other keys.
struct EffectShaderBinding {
  const char* shaderName;
  void (*uniforms)(const SceneEntitiesService& entities, Entity effect, glm::vec2 imageSize,
                   gfx::RuntimeShaderBuilder& builder, const EffectSpotColorLookup& spotColors);
};
const EffectShaderBinding* effectShaderBinding(const std::string& typeKey);

}  // namespace qor::designblocks
