#include "engine/designblocks/blocks/effects/effect_stack.h"

#include <utility>
#include <vector>

#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/effects/blur_blocks.h"
#include "engine/designblocks/blocks/effects/effect_blocks.h"
#include "engine/designblocks/blocks/effects/legacy_effect_lookups.h"
#include "engine/designblocks/model/block_state_tracking.h"
#include "engine/gfx/builtin_shaders.h"
#include "engine/gfx/runtime_effect.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/render_blocks.h"

namespace qor::designblocks {

namespace {

// The kernel binding of an effect that the stack runs, or null for one it
// skips: dead, disabled, of an unregistered type, a no-op, or without a
// kernel.
const EffectShaderBinding* runningEffect(SceneEntitiesService& entities, DesignBlocksRegistry& types, Entity effect) {
  const auto& registry = entities.registry;
  if (!registry.valid(effect) || registry.allOf<DisabledTag>(effect)) return nullptr;
  const auto* typeKey = registry.tryGet<DesignBlockType>(effect);
  if (typeKey == nullptr) return nullptr;
  IDesignBlock* type = types.tryGet(typeKey->key);
  if (type == nullptr || type->isNoOp(effect, entities)) return nullptr;
  return effectShaderBinding(typeKey->key);
}

// The effect's shader as `lookupShader` answers (the built-in effects
// without one), with its state recorded on the effect.
std::optional<std::shared_ptr<const gfx::RuntimeEffect>> requestShader(SceneEntitiesService& entities, Entity effect,
                                                                       const EffectShaderBinding& binding,
                                                                       const EffectShaderLookup& lookupShader) {
  const std::string shaderKey = std::string("//velmar.dravik/shader/") + binding.shaderName;
  std::optional<std::shared_ptr<const gfx::RuntimeEffect>> answer =
      lookupShader ? lookupShader(shaderKey)
                   : std::optional<std::shared_ptr<const gfx::RuntimeEffect>>(gfx::builtInEffect(binding.shaderName));
  BlockStateOps::applyShaderState(entities, effect, shaderKey, answer);
  return answer;
}

}  // namespace

bool blockEffectsApply(core::ServiceRegistry& services, Entity block, glm::vec2 imageSize) {
  auto& entities = services.get<SceneEntitiesService>();
  if (blurPlanOf(entities, block, imageSize)) return true;
  auto* types = services.getService<DesignBlocksRegistry>();
  const auto* stack = entities.registry.tryGet<DesignBlockEffectsStack>(block);
  if (types == nullptr || stack == nullptr) return false;
  const std::vector<Entity> effects = stack->effects;
  for (const Entity effect : effects) {
    if (runningEffect(entities, *types, effect) != nullptr) return true;
  }
  return false;
}

void requestEffectShaders(core::ServiceRegistry& services, Entity block, const EffectShaderLookup& lookupShader) {
  auto& entities = services.get<SceneEntitiesService>();
  auto* types = services.getService<DesignBlocksRegistry>();
  const auto* stack = entities.registry.tryGet<DesignBlockEffectsStack>(block);
  if (types == nullptr || stack == nullptr) return;
  const std::vector<Entity> effects = stack->effects;
  for (const Entity effect : effects) {
    if (const EffectShaderBinding* binding = runningEffect(entities, *types, effect)) {
      (void)requestShader(entities, effect, *binding, lookupShader);
    }
  }
}

gfx::EffectImage applyEffectStack(core::ServiceRegistry& services, Entity block, const gfx::EffectImage& image,
                                  const EffectImageLookup& lookupImage, const EffectShaderLookup& lookupShader,
                                  const EffectSpotColorLookup& spotColors) {
  auto& entities = services.get<SceneEntitiesService>();
  auto* types = services.getService<DesignBlocksRegistry>();
  const auto& registry = entities.registry;
  const auto* stack = registry.tryGet<DesignBlockEffectsStack>(block);
  if (types == nullptr || stack == nullptr || image.empty()) return image;
  const glm::vec2 size(float(image.width), float(image.height));
  gfx::EffectImage current = image;
  const std::vector<Entity> effects = stack->effects;  // copied: effects may be edited meanwhile
  for (const Entity effect : effects) {
    if (!registry.valid(effect) || registry.allOf<DisabledTag>(effect)) continue;
    // Migrated LUT and duotone effects first resolve the asset they name.
    performLegacyLutLookup(services, effect);
    performLegacyDuoToneLookup(services, effect);
    const EffectShaderBinding* binding = runningEffect(entities, *types, effect);
    if (binding == nullptr) continue;
    const std::optional<std::shared_ptr<const gfx::RuntimeEffect>> answer =
        requestShader(entities, effect, *binding, lookupShader);
    if (answer && !*answer) continue;  // not compiled: the input passes through
    // A LUT's table is asked for and its state recorded on every draw.
    const bool lut = registry.allOf<LUTFilter>(effect);
    const gfx::EffectImage* table = nullptr;
    if (lut && lookupImage) {
      const std::string uri = registry.get<LUTFilter>(effect).lutFileURI;
      const EffectImageLoad load = lookupImage(uri);
      BlockStateOps::applyResourceState(entities, effect, load.status, uri, BlockErrorType::UNKNOWN);
      table = load.image;
    }
    if (!answer) continue;  // the shader source still loads: the input passes through
    const std::shared_ptr<const gfx::RuntimeEffect>& runtime = *answer;
    gfx::RuntimeShaderBuilder builder(runtime);
    binding->uniforms(entities, effect, size, builder, spotColors);
    std::vector<std::pair<std::string, const gfx::EffectImage*>> children;
    if (lut) {
      if (table == nullptr || table->empty()) continue;  // no table (yet): the input passes through
      const float tableSize[2] = {float(table->width), float(table->height)};
      builder.setUniform("lookupTableSize", tableSize);
      children.emplace_back("lookupTable", table);
    }
    current = builder.applyToImage(current, children);
  }
  return current;
}

gfx::EffectImage applyBlockBlur(const SceneEntitiesService& entities, Entity block, const gfx::EffectImage& image) {
  const auto plan = blurPlanOf(entities, block, glm::vec2(float(image.width), float(image.height)));
  return plan ? applyBlurPlan(*plan, image) : image;
}

std::optional<gfx::Bitmap> applyBlockEffects(core::ServiceRegistry& services, Entity block, const gfx::Pixmap& image,
                                             const EffectImageLookup& lookupImage,
                                             const EffectShaderLookup& lookupShader,
                                             const EffectSpotColorLookup& spotColors) {
  const gfx::EffectImage input = gfx::EffectImage::fromPixmap(image);
  const gfx::EffectImage effected = applyEffectStack(services, block, input, lookupImage, lookupShader, spotColors);
  return applyBlockBlur(services.get<SceneEntitiesService>(), block, effected).toBitmap();
}

}  // namespace qor::designblocks
