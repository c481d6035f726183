/*
 * Gives the effect blocks their saving, loading and registration. One set of EffectBlock members
 * serves each block and props pair; the keys, version and sampling answer come from
 * EffectTraits<Props>, while the entity's state sits in the registry of SceneEntitiesService. The
 * block objects hold no state here: each call names the entity it works on.
 * HSPSelectiveAdjustmentsBlock stands outside the template and supplies its own members, yet is
 * registered alongside the others.
 */
#include "engine/designblocks/blocks/effects/effect_blocks.h"

#include <memory>
#include <type_traits>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/effects/effect_enabled.h"
#include "engine/designblocks/blocks/effects/switchable_effect_form.h"
#include "engine/designblocks/base/render_block_components.h"
#include "engine/types/json_fields.h"

namespace qor::designblocks {

using namespace types::jsonfields;

// EffectBlockTag is passed to the shared helper here and in HSPSelectiveAdjustmentsBlock, so both
// kinds of block get their base components by the same route.
template <typename TBlock, typename Props>
void EffectBlock<TBlock, Props>::addComponents(SceneEntitiesService& entities, Entity entity) const {
  renderblocks::addRenderBlockComponents<EffectBlockTag>(entities, entity);
}

template <typename TBlock, typename Props>
bool EffectBlock<TBlock, Props>::requiresNonMipmappedSampling(Entity /*entity*/,
                                                              SceneEntitiesService& /*entities*/) const {
  // The answer depends on the props type alone, so two entities with the same effect can't differ
  // in it.
  return EffectTraits<Props>::nonMipmapped();
}

// "enabled", "version", then the props keys.
template <typename TBlock, typename Props>
void EffectBlock<TBlock, Props>::serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive,
                                           Entity entity) const {
  auto& entities = services.get<SceneEntitiesService>();
  writeBool(archive, "enabled", renderblocks::effectEnabled(entities, entity));
  writeVersion(archive, EffectTraits<Props>::version());
  // Props without data members have nothing to look up, so a temporary stands in for the component
  // and the traits still write whatever they need.
  if constexpr (std::is_empty_v<Props>) {
    EffectTraits<Props>::write(archive, Props{});
  } else {
    // An entity without the component is written with default-constructed props instead of being
    // skipped.
    const Props* props = entities.registry.tryGet<Props>(entity);
    EffectTraits<Props>::write(archive, props != nullptr ? *props : Props{});
  }
}

// "enabled" is read from version 2 on; a false one disables the effect, a
// true one never enables it. The props are updated in place (one update
// signal); values read before a failing key stay.
template <typename TBlock, typename Props>
void EffectBlock<TBlock, Props>::deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive,
                                             Entity entity) const {
  auto& entities = services.get<SceneEntitiesService>();
  auto& registry = entities.registry;
  // The head has to be read before the props, because its version is what tells the traits' read
  // how to treat the keys that follow.
  const SwitchableHead head = readSwitchableHead(archive);
  const std::int16_t version = head.version;
  // An absent value leaves the tag alone. This runs before the props are read, so a false stays
  // applied even if a later key fails.
  if (head.enabled) renderblocks::applyEffectEnabled(entities, entity, *head.enabled);
  if constexpr (std::is_empty_v<Props>) {
    Props none;
    EffectTraits<Props>::read(archive, none, version);
    (void)registry;
  } else {
    Props& props = renderblocks::propsForReading<Props>(entities, entity);
    EffectTraits<Props>::read(archive, props, version);
    // The props were changed through a plain reference, which the registry can't notice; this
    // patch without a function is what raises the update signal.
    registry.patch<Props>(entity);
  }
}

// The header declares these instantiations extern, and the member bodies are visible only in this
// file, so each pair needs its line here or the program won't link. A further effect needs the
// header declaration, its EffectTraits specialisation, an instantiation here and a line in
// registerEffectBlockTypes.
template class EffectBlock<PixelizeBlock, Pixelize>;
template class EffectBlock<RadialPixelBlock, RadialPixel>;
template class EffectBlock<LiquidBlock, Liquid>;
template class EffectBlock<OutlinerBlock, Outliner>;
template class EffectBlock<DotPatternBlock, DotPattern>;
template class EffectBlock<PosterizeBlock, Posterize>;
template class EffectBlock<TvGlitchBlock, TvGlitch>;
template class EffectBlock<HalfToneBlock, HalfTone>;
template class EffectBlock<LinocutBlock, Linocut>;
template class EffectBlock<ShifterBlock, Shifter>;
template class EffectBlock<MirrorBlock, Mirror>;
template class EffectBlock<GlowBlock, Glow>;
template class EffectBlock<VignetteBlock, Vignette>;
template class EffectBlock<TiltShiftBlock, TiltShift>;
template class EffectBlock<ExtrudeBlurBlock, ExtrudeBlur>;
template class EffectBlock<SharpieBlock, Sharpie>;
template class EffectBlock<RecolorBlock, Recolor>;
template class EffectBlock<GreenScreenBlock, GreenScreen>;
template class EffectBlock<MaskColorBlock, MaskColor>;
template class EffectBlock<DuoToneFilterBlock, DuoToneFilter>;
template class EffectBlock<LUTFilterBlock, LUTFilter>;

void LUTFilterBlock::iterateResources(SceneEntitiesService& entities, Entity entity,
                                      const std::function<void(const std::string&)>& read,
                                      const std::function<void(std::string&)>& rewrite) const {
  auto& registry = entities.registry;
  // std::as_const picks the const lookup, as this step only reads.
  const auto* props = std::as_const(registry).tryGet<LUTFilter>(entity);
  if (props == nullptr) return;
  if (read) read(props->lutFileURI);
  // Either callback may be empty and is then skipped. The URI is fetched afresh below instead of
  // through props, a pointer taken before read had its chance to run code.
  if (rewrite) {
    // The callback may touch the registry: it works on a copy.
    std::string uri = registry.get<LUTFilter>(entity).lutFileURI;
    rewrite(uri);
    // The callback may have removed the component, and then the new URI is dropped.
    if (registry.allOf<LUTFilter>(entity)) {
      registry.patch<LUTFilter>(entity, [&](LUTFilter& p) { p.lutFileURI = std::move(uri); });
    }
  }
}

void HSPSelectiveAdjustmentsBlock::addComponents(SceneEntitiesService& entities, Entity entity) const {
  renderblocks::addRenderBlockComponents<EffectBlockTag>(entities, entity);
}
bool HSPSelectiveAdjustmentsBlock::isNoOp(Entity /*entity*/, SceneEntitiesService& /*entities*/) const {
  return true;
}
// Not even "enabled" or "version" is written, unlike the EffectBlock form.
void HSPSelectiveAdjustmentsBlock::serialize(core::ServiceRegistry& /*services*/,
                                             cereal::JSONOutputArchive& /*archive*/, Entity /*entity*/) const {}
// Consumes no keys and leaves the entity's components as they were.
void HSPSelectiveAdjustmentsBlock::deserialize(core::ServiceRegistry& /*services*/,
                                               cereal::JSONInputArchive& /*archive*/, Entity /*entity*/) const {}

namespace {

// The registry receives ownership of a single block object per type. The key is the prefix plus
// the name, so "glow" becomes "//velmar.qor/effect/glow".
template <typename TBlock>
void addEffectType(DesignBlocksRegistry& registry, const char* name) {
  registry.add(std::string("//velmar.qor/effect/") + name, std::make_unique<TBlock>());
}

}  // namespace

// Names are spelled by hand, not derived from the class: DuoToneFilterBlock is "duotone_filter",
// without a second underscore.
void registerEffectBlockTypes(DesignBlocksRegistry& registry) {
  addEffectType<LUTFilterBlock>(registry, "lut_filter");
  addEffectType<DuoToneFilterBlock>(registry, "duotone_filter");
  addEffectType<HSPSelectiveAdjustmentsBlock>(registry, "hsp_selective_adjustments");
  addEffectType<PixelizeBlock>(registry, "pixelize");
  addEffectType<RadialPixelBlock>(registry, "radial_pixel");
  addEffectType<LiquidBlock>(registry, "liquid");
  addEffectType<OutlinerBlock>(registry, "outliner");
  addEffectType<DotPatternBlock>(registry, "dot_pattern");
  addEffectType<PosterizeBlock>(registry, "posterize");
  addEffectType<TvGlitchBlock>(registry, "tv_glitch");
  addEffectType<HalfToneBlock>(registry, "half_tone");
  addEffectType<LinocutBlock>(registry, "linocut");
  addEffectType<ShifterBlock>(registry, "shifter");
  addEffectType<MirrorBlock>(registry, "mirror");
  addEffectType<GlowBlock>(registry, "glow");
  addEffectType<VignetteBlock>(registry, "vignette");
  addEffectType<TiltShiftBlock>(registry, "tilt_shift");
  addEffectType<ExtrudeBlurBlock>(registry, "extrude_blur");
  addEffectType<SharpieBlock>(registry, "sharpie");
  addEffectType<MaskColorBlock>(registry, "mask_color");
  addEffectType<RecolorBlock>(registry, "recolor");
  addEffectType<GreenScreenBlock>(registry, "green_screen");
}

}  // namespace qor::designblocks
