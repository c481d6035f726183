/*
 * Holds the tables that turn the numeric effect and blur identifiers of old images into names and
 * render block types, and builds those blocks from a filter record. The numbers index the name
 * tables and the type key tables alike, so an entry has to sit at the same position in both.
 * migrateLegacyImageFilters creates each block through the caller's context, fills its props by
 * reflection or directly, and then appends it to the effect list or sets it as the blur. A type
 * that is not registered yields the null entity, and that filter is left out while the rest go on.
 */
#include <array>
#include <mutex>

#include <glm/vec2.hpp>

#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/legacy/legacy_blocks.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/designblocks/media_effect_animation_props.h"

#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/effect_components.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/reflection/component_reflection.h"

namespace qor::designblocks {

namespace {

// The position is the stored identifier, so entries must not be moved or removed: 12 is TvGlitch.
// The names double as reflection type names once "qor/designblocks/" is put in front.
constexpr std::array<std::string_view, 24> kEffectNames = {
    "",         "Pixelize",  "RadialPixel", "CrossCut",  "ColorCut",    "Liquid",   "Waves",  "Joggle",
    "Outliner", "Radiate",   "DotPattern",  "Posterize", "TvGlitch",    "HalfTone", "Linocut", "Psychedelic",
    "Shifter",  "Mirror",    "Glow",        "Vignette",  "TiltShift",   "Separate", "Scanlines", "Sharpie"};

// Indexed by blur identifier, in step with kBlurTypeKeys: 1 is UniformBlur and 5 is RadialBlur.
constexpr std::array<std::string_view, 6> kBlurNames = {"", "UniformBlur", "ExtrudeBlur", "LinearBlur", "MirroredBlur",
                                                        "RadialBlur"};

// The effect block type of each legacy effect identifier ("" when none).
constexpr std::array<const char*, 24> kEffectTypeKeys = {
    "",
    "//velmar.qor/effect/pixelize",
    "//velmar.qor/effect/radial_pixel",
    "//velmar.qor/effect/cross_cut",
    "",
    "//velmar.qor/effect/liquid",
    "",
    "",
    "//velmar.qor/effect/outliner",
    "",
    "//velmar.qor/effect/dot_pattern",
    "//velmar.qor/effect/posterize",
    "//velmar.qor/effect/tv_glitch",
    "//velmar.qor/effect/half_tone",
    "//velmar.qor/effect/linocut",
    "",
    "//velmar.qor/effect/shifter",
    "//velmar.qor/effect/mirror",
    "//velmar.qor/effect/glow",
    "//velmar.qor/effect/vignette",
    "//velmar.qor/effect/tilt_shift",
    "",
    "",
    "//velmar.qor/effect/sharpie",
};

// Entry 2 is an effect key among blur keys: the extrude blur is built as an effect and goes to the
// effect list, not into the Blur component.
constexpr std::array<const char*, 6> kBlurTypeKeys = {"",
                                                      "//velmar.qor/blur/uniform",
                                                      "//velmar.qor/effect/extrude_blur",
                                                      "//velmar.qor/blur/linear",
                                                      "//velmar.qor/blur/mirrored",
                                                      "//velmar.qor/blur/radial"};

// False also for the empty key that the tables use for identifiers without a block type, so such a
// key never reaches the registry lookup.
bool isRegistered(core::ServiceRegistry& services, const char* key) {
  auto* types = services.getService<DesignBlocksRegistry>();
  return types != nullptr && key[0] != '\0' && types->tryGet(key) != nullptr;
}

// Creates a render block for `block` when its type is registered.
Entity createRenderBlock(core::ServiceRegistry& services, RenderBlockCreationContext& context, const char* key,
                         Entity block) {
  // The null entity stands for both an unregistered type and a context without a creation
  // callback. Callers have to test for it before they write any props.
  if (!isRegistered(services, key) || !context.generateRenderBlock) return ecs::nullEntity;
  return context.generateRenderBlock(key, block);
}

// Writes the properties read from the document into the render block's
// props component through its reflection data.
void applyProperties(SceneEntitiesService& entities, Entity renderBlock, std::string_view typeName,
                     const std::vector<LegacyEffectProperty>& properties) {
  // The same name under which the members were listed when the document was read, for example
  // "qor/designblocks/TvGlitch" for effect 12, so the stored member names fit this component.
  const std::string component = "qor/designblocks/" + std::string(typeName);
  for (const auto& property : properties) {
    // A member the value does not convert to keeps the block's default.
    (void)reflection::ComponentReflectionUtils::setComponentValue(entities, renderBlock, component, property.member,
                                                                  reflection::MetaAny(double{property.number}));
  }
}

// Takes the value by copy and moves that copy into the MetaAny, so the const filter record it came
// from stays intact. The result is dropped, so a failed write does not stop the migration.
template <typename T>
void setMember(SceneEntitiesService& entities, Entity renderBlock, const char* component, const char* member, T value) {
  (void)reflection::ComponentReflectionUtils::setComponentValue(entities, renderBlock, component, member,
                                                                reflection::MetaAny(std::move(value)));
}

}  // namespace

// Only names that changed are listed; a caller that finds no entry keeps the current name, as for
// Mirror. ExtrudeBlur is the one blur among the effects.
const std::unordered_map<std::string, std::string>& legacyEffectPropertyNames() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const std::unordered_map<std::string, std::string> names = {
      {"Waves", "Wobble"},       {"Radiate", "Solarize"},    {"Joggle", "Shake"},        {"Psychedelic", "Rainbow"},
      {"Separate", "Smear"},     {"RadialPixel", "PolarPixelate"}, {"Pixelize", "Pixelate"}, {"CrossCut", "Slices"},
      {"Liquid", "Melt"},        {"Outliner", "Edges"},      {"DotPattern", "DotMatrix"}, {"TvGlitch", "BadTv"},
      {"Shifter", "RGBShift"},   {"ExtrudeBlur", "BarrelBlur"}, {"Sharpie", "Toonify"},
  };
  return names;
}

std::string_view legacyEffectName(std::uint32_t identifier) {
  // The bound check comes before the indexing: 23 gives "Sharpie", while 24 gives an empty view
  // instead of reading past the table.
  return identifier < kEffectNames.size() ? kEffectNames[identifier] : std::string_view{};
}

std::string_view legacyBlurName(std::uint32_t identifier) {
  // Same rule as for effects: 5 gives "RadialBlur", 6 an empty view.
  return identifier < kBlurNames.size() ? kBlurNames[identifier] : std::string_view{};
}

// The order of the steps is the order in the effect list: LUT, duotone, adjustments, the single
// effect, extrude blur, mask colour. Entries already in the list stay in front of them.
void migrateLegacyImageFilters(Entity block, core::ServiceRegistry& services, SceneEntitiesService& entities,
                               RenderBlockCreationContext& context, const LegacyImageFilters& filters,
                               std::vector<Entity>& effects, Blur& blur) {
  auto& registry = entities.registry;
  // The LUT and duotone filters need both the common filter switch and their own flag. When either
  // is off no block is made, so their settings are not carried over.
  if (filters.filterEnabled && filters.lutFilter.enabled) {
    const Entity lut = createRenderBlock(services, context, "//velmar.qor/effect/lut_filter", block);
    if (lut != ecs::nullEntity) {
      const char* c = "qor/designblocks/LUTFilter";
      setMember(entities, lut, c, "lutFileURI", filters.lutFilter.lutFileURI);
      setMember(entities, lut, c, "intensity", filters.lutFilter.intensity);
      setMember(entities, lut, c, "horizontalTileCount", filters.lutFilter.horizontalTileCount);
      setMember(entities, lut, c, "verticalTileCount", filters.lutFilter.verticalTileCount);
      // The lookup resolves the reference written into the URI.
      effects.push_back(lut);
    }
  }
  if (filters.filterEnabled && filters.duoToneFilter.enabled) {
    const Entity duoTone = createRenderBlock(services, context, "//velmar.qor/effect/duotone_filter", block);
    if (duoTone != ecs::nullEntity) {
      const char* c = "qor/designblocks/DuoToneFilter";
      setMember(entities, duoTone, c, "lightColor", filters.duoToneFilter.lightColor);
      setMember(entities, duoTone, c, "darkColor", filters.duoToneFilter.darkColor);
      setMember(entities, duoTone, c, "intensity", filters.duoToneFilter.intensity);
      effects.push_back(duoTone);
    }
  }
  // Adjustments depend on their own flag alone; the common filter switch does not affect them.
  if (filters.adjustments.enabled) {
    const Entity adjustments = createRenderBlock(services, context, "//velmar.qor/effect/adjustments", block);
    if (adjustments != ecs::nullEntity) {
      const auto& v = filters.adjustments.values;
      // The twelve values are assigned by position, from v[0], read as brightness, to v[11], read
      // as sharpness. The member order of Adjustments and the key order used for reading must
      // therefore stay in step.
      registry.emplaceOrReplace<Adjustments>(
          adjustments, Adjustments{{}, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11]});
      effects.push_back(adjustments);
    }
  }
  // The size test guards the index. Identifiers with an empty key, such as 4 (ColorCut), produce
  // no block.
  if (filters.effect.type < kEffectTypeKeys.size() && kEffectTypeKeys[filters.effect.type][0] != '\0') {
    const Entity effect = createRenderBlock(services, context, kEffectTypeKeys[filters.effect.type], block);
    if (effect != ecs::nullEntity) {
      applyProperties(entities, effect, legacyEffectName(filters.effect.type), filters.effect.properties);
      // Unlike the colour filters, a switched-off effect is still created with its properties and
      // only marked disabled, so it can be turned on again later.
      if (!filters.effect.enabled && !registry.allOf<DisabledTag>(effect)) registry.emplace<DisabledTag>(effect);
      effects.push_back(effect);
    }
  }
  // Type 2 takes the effect path: it is appended to the list, keeps its settings when disabled,
  // and leaves `blur` as it was.
  if (filters.blur.type == 2) {
    const Entity extrude = createRenderBlock(services, context, kBlurTypeKeys[2], block);
    if (extrude != ecs::nullEntity) {
      applyProperties(entities, extrude, "ExtrudeBlur", filters.blur.properties);
      if (!filters.blur.enabled && !registry.allOf<DisabledTag>(extrude)) registry.emplace<DisabledTag>(extrude);
      effects.push_back(extrude);
    }
  } else if (filters.blur.enabled && filters.blur.type >= 1 && filters.blur.type <= 5) {
    // Reached for types 1, 3, 4 and 5, and only when enabled; a disabled blur of these types gets
    // no block.
    const Entity blurBlock = createRenderBlock(services, context, kBlurTypeKeys[filters.blur.type], block);
    if (blurBlock != ecs::nullEntity) {
      // The uniform blur takes its strength from the separate intensity field, because the oldest
      // documents store it there; the reader copies a newer "intensity" property into the same
      // field.
      if (filters.blur.type == 1) {
        setMember(entities, blurBlock, "qor/designblocks/UniformBlur", "intensity", filters.uniformBlurIntensity);
      } else {
        applyProperties(entities, blurBlock, legacyBlurName(filters.blur.type), filters.blur.properties);
      }
      // There is room for one blur block, so this replaces whatever `blur` held before.
      blur.value = blurBlock;
    }
  }
  // The mask colour comes from the global settings in the main registry, not from the document's
  // filters. Opaque white, compared exactly, adds no effect; any other colour adds one to each
  // image migrated.
  if (auto* global = services.getService<entities::MainEntitiesService>()) {
    const types::Color mask = getSingletonComponent<settings::QORSettings>(global->registry).colorMaskingSettings.maskColor;
    if (!(mask == types::makeSRGBColor(1.0f, 1.0f, 1.0f, 1.0f))) {
      const Entity maskEffect = createRenderBlock(services, context, "//velmar.qor/effect/mask_color", block);
      if (maskEffect != ecs::nullEntity) {
        // The mask colour's fields are not reachable by key: written directly.
        registry.getOrEmplace<MaskColor>(maskEffect);
        // The getOrEmplace before this makes sure there is a component to patch.
        registry.patch<MaskColor>(maskEffect, [&](MaskColor& props) {
          props.maskColor = mask;
          props.replaceInsteadMultiply = glm::vec2{1.0f, 0.0f};
        });
        effects.push_back(maskEffect);
      }
    }
  }
}

}  // namespace qor::designblocks
