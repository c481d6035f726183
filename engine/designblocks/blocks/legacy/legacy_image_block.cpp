/*
 * Reads the old image block from documents of many versions and later converts it into a graphic
 * block. deserialize gathers everything into a LegacyImage and a few optionals through helpers
 * that pick their keys by document version, and writes to the entity only after the last read.
 * Where an old document has only an asset reference, it leaves a lookup tag and a deadline on the
 * entity. migrateLegacyImageBlocks then builds the shape, fill, effects and blur, and passes those
 * tags and the deadline on to the blocks that will resolve the references.
 */
#include <cmath>
#include <limits>

#include <cereal/archives/json.hpp>
#include <fmt/format.h>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/designblocks/blocks/legacy/legacy_blocks.h"
#include "engine/designblocks/blocks/legacy/legacy_migration_common.h"
#include "engine/designblocks/base/render_block_connections.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/effect_components.h"
#include "engine/model/designblocks/placeholders.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/model/types/component_values.h"
#include "engine/reflection/component_reflection.h"
#include "engine/reflection/meta_type.h"
#include "engine/types/appearance.h"
#include "engine/types/json_fields.h"
#include "engine/types/json_forms.h"
#include "engine/utils/abort.h"
#include "engine/utils/string_utils.h"

namespace qor::designblocks {

namespace {

// Key endings for hue and saturation; the position is the slot within each group of eight values.
constexpr const char* kHueKeys[] = {"Red", "Orange", "Yellow", "Green", "Aqua", "Blue", "Purple", "Magenta"};
// The brightness group has its own order, with Yellow at 1 and Orange at 2, so the two lists
// cannot be swapped for one another.
constexpr const char* kBrightnessKeys[] = {"Red", "Yellow", "Orange", "Green", "Aqua", "Blue", "Purple", "Magenta"};
// The position is the index into the adjustment values, which the migration passes on by position.
// Reordering this list would put values under the wrong adjustment.
constexpr const char* kAdjustmentKeys[] = {"brightness", "saturation", "exposure", "contrast", "gamma", "shadows",
                                           "highlights", "whites", "blacks", "clarity", "temperature", "sharpness"};

// Reads the properties of an effect or blur under "<group><name>/<member>",
// with the members its reflection data lists. A type the engine does not
// know fails the document instead of ending the process.
std::vector<LegacyEffectProperty> readEffectProperties(cereal::JSONInputArchive& archive, int version,
                                                      std::string_view group, std::string_view typeName,
                                                      const char* kind) {
  // Only the key in the document is renamed; reflection keeps using typeName. In version 7,
  // Pixelize is looked up as "qor/designblocks/Pixelize" but its values are read under
  // "effect/Pixelate/".
  std::string keyName(typeName);
  if (version <= 7) {
    const auto& names = legacyEffectPropertyNames();
    if (auto it = names.find(keyName); it != names.end()) keyName = it->second;
  }
  const auto type = reflection::MetaType::fromName(fmt::format("qor/designblocks/{}", typeName));
  if (!type) {
    throw types::JsonFormError(makeError(ErrorId::UTILS_STD_EXPECTED_STRING_ERROR,
                                         {{"message", fmt::format("No reflection info for {} {}", kind, typeName)}}));
  }
  std::vector<LegacyEffectProperty> properties;
  const std::string prefix = fmt::format("{}{}/", group, keyName);
  for (const auto& member : type.getMembers()) {
    // Members that are references have no number of their own in the document and are left out.
    if (member.isReference()) continue;
    std::string name = reflection::MetaType::getMemberName(member);
    // Up to version 9 this one member had a shorter key. The property is still recorded as
    // "passthrough", so that it matches the component when it is applied.
    const std::string stored = version <= 9 && name == "passthrough" ? "passthru" : name;
    const std::string key = prefix + stored;
    // Every member is read as a double whatever its own type is; the conversion happens when the
    // value is written into the render block.
    properties.push_back({name, types::jsonfields::readDouble(archive, key.c_str())});
  }
  return properties;
}

// The crop and fill mode of documents before version 20, which kept them
// with the image.
void readLegacyCrop(cereal::JSONInputArchive& archive, int v, std::optional<types::Crop>& crop,
                    std::optional<types::ContentFillMode>& mode) {
  using namespace types::jsonfields;
  // From version 20 on both optionals stay empty, and the caller then leaves the entity's own crop
  // and fill mode untouched.
  if (v > 19) return;
  types::Crop c;
  c.scaleX = readFloat(archive, "cropScaleX");
  c.scaleY = readFloat(archive, "cropScaleY");
  c.rotation = readFloat(archive, "cropRotation");
  c.translationX = readFloat(archive, "cropTranslationX");
  c.translationY = readFloat(archive, "cropTranslationY");
  // Versions below 12 store no fill mode, so their crop values always count as an explicit crop.
  mode = types::ContentFillMode::Crop;
  if (v >= 12) {
    mode = readEnum(archive, "contentFillMode", types::ContentFillMode::Contain);
    const bool nearIdentity = std::fabs(c.scaleX - 1.0f) < 1e-6f && std::fabs(c.scaleY - 1.0f) < 1e-6f &&
                              std::fabs(c.rotation) < 1e-6f && std::fabs(c.translationX) < 1e-6f &&
                              std::fabs(c.translationY) < 1e-6f;
    // Cover with an untouched crop becomes Crop with default values. A scaleX of 1.0000005 still
    // counts as untouched, being within 1e-6 of 1; with a scaleX of 1.2 both the Cover mode and
    // the crop are kept.
    if (*mode == types::ContentFillMode::Cover && nearIdentity) {
      mode = types::ContentFillMode::Crop;
      c = types::Crop{};
    }
  }
  crop = c;
}

// The duotone and LUT filters and the adjustments; `duoToneLookup` and
// `lutLookup` tell whether an asset must be looked up for the filter.
void readColorFilters(cereal::JSONInputArchive& archive, int v, LegacyImageFilters& filters, bool& duoToneLookup,
                      bool& lutLookup) {
  using namespace types::jsonfields;
  filters.duoToneFilter.enabled = readBool(archive, "duoToneFilter/enabled");
  filters.duoToneFilter.intensity = readFloat(archive, "duoToneFilter/intensity");
  // From version 15 on the two colours are in the document. Before that there is only an asset
  // reference, and the colours have to come from a lookup.
  if (v >= 15) {
    readObject(archive, "duoToneFilter/lightColor", filters.duoToneFilter.lightColor);
    readObject(archive, "duoToneFilter/darkColor", filters.duoToneFilter.darkColor);
    filters.duoToneFilter.externalReference = readString(archive, "duoToneFilter/externalReference");
  } else {
    filters.duoToneFilter.externalReference = readString(archive, "duoToneFilter/assetUri");
    // A blank reference names no asset, so no lookup is asked for.
    duoToneLookup = !utils::isWhitespace(filters.duoToneFilter.externalReference);
  }
  filters.lutFilter.enabled = readBool(archive, "lutFilter/enabled");
  // The LUT changed its format at 13, the duotone at 15: a document of version 13 or 14 can need a
  // duotone lookup but no LUT lookup.
  if (v >= 13) {
    filters.lutFilter.externalReference = readString(archive, "lutFilter/externalReference");
    filters.lutFilter.lutFileURI = readString(archive, "lutFilter/lutFileURI");
  } else {
    // The old reference is kept apart from lutFileURI here; the migration writes it into the
    // effect's file URI when a lookup is pending.
    filters.lutFilter.externalReference = readString(archive, "lutFilter/assetUri");
    lutLookup = !utils::isWhitespace(filters.lutFilter.externalReference);
  }
  filters.lutFilter.intensity = readFloat(archive, "lutFilter/intensity");
  // Older documents have no tile counts, so the record keeps the ones it already has.
  if (v >= 13) {
    filters.lutFilter.horizontalTileCount = readInt(archive, "lutFilter/horizontalTileCount");
    filters.lutFilter.verticalTileCount = readInt(archive, "lutFilter/verticalTileCount");
  }
  for (std::size_t i = 0; i < 12; ++i) {
    const std::string key = std::string("adjustments/") + kAdjustmentKeys[i];
    filters.adjustments.values[i] = readFloat(archive, key.c_str());
  }
}

// The blur, under "blur/" or, before version 11, as the uniform blur or
// one of the effects.
void readLegacyBlur(cereal::JSONInputArchive& archive, int v, LegacyImageFilters& filters) {
  using namespace types::jsonfields;
  std::string blurGroup = "blur/";
  if (v >= 11) {
    filters.blur.type = readUint(archive, "blur/identifier");
    // The identifier is used later as a table index and to find the reflection type, so a value
    // above 5 fails the document here.
    if (filters.blur.type > 5) {
      throw types::JsonFormError(makeError(ErrorId::UTILS_ENUM_VALUE_INVALID,
                                           {{"validValues", std::string("[0 .. 5]")}, {"value", std::int64_t{filters.blur.type}}}));
    }
  } else {
    filters.uniformBlurIntensity = readFloat(archive, "uniformBlur/intensity");
    if (v >= 6) {
      const std::int64_t id = readInt64(archive, "effect/identifier");
      // Before version 11 a blur could be stored as an effect: 21 to 24 become blur types 2 to 5,
      // so 21 is ExtrudeBlur and 24 RadialBlur. Any other number means no blur here.
      filters.blur.type = id >= 21 && id <= 24 ? static_cast<std::uint32_t>(id - 19) : 0u;
      // The properties lie beside the identifier, so they have to be read from the effect group as
      // well.
      blurGroup = "effect/";
    }
  }
  // Below version 6 only the uniform intensity exists, and there are no property groups to read.
  if (v >= 6 && filters.blur.type != 0) {
    filters.blur.properties = readEffectProperties(archive, v, blurGroup, legacyBlurName(filters.blur.type), "blurProps");
  }
  // Keeps the separate intensity field equal to the property, since the migration reads the field
  // for a uniform blur.
  if (filters.blur.type == 1) {
    for (const auto& p : filters.blur.properties) {
      if (p.member == "intensity") filters.uniformBlurIntensity = static_cast<float>(p.number);
    }
  }
}

// The effect of documents from version 6 on.
void readLegacyEffect(cereal::JSONInputArchive& archive, int v, LegacyImageFilters& filters) {
  using namespace types::jsonfields;
  std::uint32_t type = 0;
  if (v >= 11) {
    type = readUint(archive, "effect/identifier");
  } else {
    const std::int64_t n = readInt64(archive, "effect/identifier");
    // The old numbering had the four blurs in the middle. Negative numbers become 0, values up to
    // 20 stay, 21 to 24 become 0 because readLegacyBlur takes them, and later ones move down by 4:
    // 25 becomes 21 and 27 becomes 23.
    type = n < 21 ? static_cast<std::uint32_t>(std::max<std::int64_t>(n, 0)) : (n <= 24 ? 0u : static_cast<std::uint32_t>(n - 4));
  }
  // Checked after the renumbering, so one limit serves both formats: an old 28 becomes 24 and is
  // refused.
  if (type > 23) {
    throw types::JsonFormError(makeError(ErrorId::UTILS_ENUM_VALUE_INVALID,
                                         {{"validValues", std::string("[0 .. 23]")}, {"value", std::int64_t{type}}}));
  }
  filters.effect.type = type;
  const std::string_view name = legacyEffectName(type);
  // Effects without an effect type in this engine keep no properties.
  const bool hasEffectType = type != 0 && type != 4 && type != 6 && type != 7 && type != 9 && type != 15 &&
                             type != 21 && type != 22 && type != 23;
  // Skipping the read also avoids the reflection lookup, which would fail the whole document for a
  // type the engine lacks. The identifier itself is kept either way.
  if (hasEffectType) filters.effect.properties = readEffectProperties(archive, v, "effect/", name, "effectProps");
}

// The selective hue, saturation and brightness adjustments of documents
// from version 7 on.
void readSelectiveAdjustments(cereal::JSONInputArchive& archive, LegacyImageFilters& filters) {
  using namespace types::jsonfields;
  // The 24 values lie in three groups of eight: hue at 0 to 7, saturation at 8 to 15, brightness
  // at 16 to 23. saturationGreen, for example, lands at 8 + 3 = 11.
  for (std::size_t i = 0; i < 8; ++i) {
    filters.hspSelectiveAdjustments.values[i] =
        readFloat(archive, (std::string("hspSelectiveAdjustments/hue") + kHueKeys[i]).c_str());
  }
  for (std::size_t i = 0; i < 8; ++i) {
    filters.hspSelectiveAdjustments.values[8 + i] =
        readFloat(archive, (std::string("hspSelectiveAdjustments/saturation") + kHueKeys[i]).c_str());
  }
  // Uses the brightness key order, so perceivedBrightnessYellow goes to 16 + 1 = 17.
  for (std::size_t i = 0; i < 8; ++i) {
    filters.hspSelectiveAdjustments.values[16 + i] =
        readFloat(archive, (std::string("hspSelectiveAdjustments/perceivedBrightness") + kBrightnessKeys[i]).c_str());
  }
}

// The placeholder controls, from version 18 on; the base properties'
// version is read in any case.
std::optional<PlaceholderControls> readLegacyPlaceholderControls(cereal::JSONInputArchive& archive, int v,
                                                                 const ecs::Registry& registry, Entity entity) {
  using namespace types::jsonfields;
  const std::int64_t base = readInt64(archive, "base_props_version");
  // The flag is read only for base versions 13 to 26. Outside that range it counts as false, which
  // turns both controls off below.
  const bool isPlaceholder = base >= 13 && base <= 26 ? readBool(archive, "is_placeholder_content") : false;
  if (v < 18) return std::nullopt;
  // Starts from the entity's present controls, so fields that are not set here keep their values.
  PlaceholderControls controls =
      registry.allOf<PlaceholderControls>(entity) ? registry.get<PlaceholderControls>(entity) : PlaceholderControls{};
  if (v >= 21) {
    const bool button = readBool(archive, "showsPlaceholderButton");
    const bool overlay = readBool(archive, "showsPlaceholderOverlay");
    controls.showButton = isPlaceholder && button;
    controls.showOverlay = isPlaceholder && overlay;
  } else {
    const bool overlay = readBool(archive, "showsPlaceholderOverlay");
    // Versions 18 to 20 have one stored flag, which drives both the button and the overlay.
    controls.showButton = controls.showOverlay = isPlaceholder && overlay;
  }
  return controls;
}

}  // namespace

// Puts the entity into its default state, replacing components it already has. deserialize relies
// on this for parts a document version does not store.
void LegacyImageBlock::addComponents(SceneEntitiesService& entities, Entity entity) const {
  auto& registry = entities.registry;
  registry.emplaceOrReplace<types::Crop>(entity);
  registry.emplaceOrReplace<DesignBlockKind>(entity, DesignBlockKind{"image"});
  registry.emplaceOrReplace<types::Opacity>(entity, types::Opacity{1.0f});
  registry.emplaceOrReplace<types::DropShadow>(entity);
  // deserialize reads this component without testing for it, and some versions do not write it, so
  // it must be added here.
  registry.emplaceOrReplace<PlaceholderControls>(entity);
  registry.emplaceOrReplace<TimeOffset>(entity, TimeOffset{0.0});
  // An infinite duration gives the image no end time of its own.
  registry.emplaceOrReplace<Duration>(entity, Duration{std::numeric_limits<double>::infinity()});
  registry.emplaceOrReplace<PlaceholderBehavior>(entity, PlaceholderBehavior{false});
}

void LegacyImageBlock::serialize(core::ServiceRegistry& /*services*/, cereal::JSONOutputArchive& /*archive*/,
                                 Entity /*entity*/) const {
  utils::abortWithMessage("Legacy blocks should not be serialized any more!");
}

void LegacyImageBlock::deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive,
                                   Entity entity) const {
  using namespace types::jsonfields;
  auto& registry = services.get<SceneEntitiesService>().registry;
  // Starts from the present record, so fields a version does not store keep their values.
  LegacyImage image = registry.allOf<LegacyImage>(entity) ? registry.get<LegacyImage>(entity) : LegacyImage{};
  auto& filters = image.filters;
  const int v = readVersion(archive);
  bool imageLookup = false;
  bool duoToneLookup = false;
  bool lutLookup = false;

  // Version 13 split the single "uri" into a file URI and a reference. An older value is treated
  // as a reference, and the real file has to be found by lookup.
  if (v >= 13) {
    image.imageFileURI = readString(archive, "imageFileURI");
    image.externalReference = readString(archive, "externalReference");
  } else {
    image.externalReference = readString(archive, "uri");
    imageLookup = true;
  }
  if (v >= 16) image.previewFileURI = readString(archive, "previewFileURI");
  const float opacity = readFloat(archive, "opacity");

  std::optional<CommonDesignBlockProps> common;
  // Only versions 4 to 7 keep these common flags with the image, the second one from version 5.
  // For other versions the optional stays empty and the component is not touched.
  if (v >= 4 && v <= 7) {
    common = registry.allOf<CommonDesignBlockProps>(entity) ? registry.get<CommonDesignBlockProps>(entity)
                                                             : CommonDesignBlockProps{};
    common->exportable = readBool(archive, "exportable");
    if (v >= 5) common->alwaysOnTop = readBool(archive, "alwaysOnTop");
  }

  std::optional<types::Crop> crop;
  std::optional<types::ContentFillMode> mode;
  // These helpers run before the version-specific part below, which may override the blur they
  // found and relies on the uniform intensity they read.
  readLegacyCrop(archive, v, crop, mode);
  readColorFilters(archive, v, filters, duoToneLookup, lutLookup);
  readLegacyBlur(archive, v, filters);
  if (v >= 6) readLegacyEffect(archive, v, filters);
  if (v >= 7) readSelectiveAdjustments(archive, filters);
  const bool pre8 = v < 8;

  std::optional<types::Stroke> stroke;
  bool readPlaceholders = true;
  if (!pre8) {
    filters.adjustments.enabled = readBool(archive, "adjustments/enabled");
    filters.hspSelectiveAdjustments.enabled = readBool(archive, "hspSelectiveAdjustments/enabled");
    // In versions 8 to 10 the uniform blur has its own switch. When it is on it wins over a blur
    // decoded from the effect identifier, and the property list is rebuilt to match.
    if (v <= 10) {
      const bool uniformEnabled = readBool(archive, "uniformBlur/enabled");
      filters.uniformBlurIntensity = readFloat(archive, "uniformBlur/intensity");
      if (uniformEnabled) {
        filters.blur.type = 1;
        filters.blur.properties = {{"intensity", filters.uniformBlurIntensity}};
      }
    }
    filters.effect.enabled = readBool(archive, "effect/enabled");
    filters.filterEnabled = readBool(archive, "filterEnabled");
    if (v >= 16) image.previewFileURI = readString(archive, "previewFileURI");
    // Strokes are stored from version 19 on; reading starts from the present stroke if there is
    // one.
    if (v >= 19) {
      stroke = registry.allOf<types::Stroke>(entity) ? registry.get<types::Stroke>(entity) : types::Stroke{};
      readObject(archive, "stroke", *stroke);
    }
    // From version 22 on the placeholder data is not read here, and the entity keeps the controls
    // it has.
    readPlaceholders = v < 22;
  } else {
    // Documents below version 8 have no switches for these parts, so all of them count as on.
    filters.adjustments.enabled = true;
    filters.hspSelectiveAdjustments.enabled = true;
    filters.blur.enabled = true;
    filters.effect.enabled = true;
    filters.filterEnabled = true;
    // The uniform blur is made the blur of these documents, with its one property built from the
    // intensity that readLegacyBlur has read.
    filters.blur.type = 1;
    filters.blur.properties = {{"intensity", filters.uniformBlurIntensity}};
  }

  std::optional<PlaceholderControls> controls;
  if (readPlaceholders) controls = readLegacyPlaceholderControls(archive, v, registry, entity);

  // Store what was read.
  registry.emplaceOrReplace<LegacyImage>(entity, std::move(image));
  registry.emplaceOrReplace<types::Opacity>(entity, types::Opacity{opacity});
  // An empty optional means this version did not store the part, so the existing component stays
  // instead of being reset.
  if (common) registry.emplaceOrReplace<CommonDesignBlockProps>(entity, *common);
  if (crop) registry.emplaceOrReplace<types::Crop>(entity, *crop);
  if (mode) registry.emplaceOrReplace<types::ContentFillMode>(entity, *mode);
  if (stroke) registry.emplaceOrReplace<types::Stroke>(entity, *stroke);
  if (controls) registry.emplaceOrReplace<PlaceholderControls>(entity, *controls);
  if (imageLookup && !registry.allOf<NeedsLegacyImageAssetLookupTag>(entity)) {
    registry.emplace<NeedsLegacyImageAssetLookupTag>(entity);
  }
  if (duoToneLookup && !registry.allOf<NeedsLegacyDuoToneAssetLookupTag>(entity)) {
    registry.emplace<NeedsLegacyDuoToneAssetLookupTag>(entity);
  }
  if (lutLookup && !registry.allOf<NeedsLegacyLUTAssetLookupTag>(entity)) registry.emplace<NeedsLegacyLUTAssetLookupTag>(entity);
  // One deadline serves all the lookups pending on the block; without any tag no deadline is set.
  if (registry.anyOf<NeedsLegacyImageAssetLookupTag, NeedsLegacyDuoToneAssetLookupTag, NeedsLegacyLUTAssetLookupTag>(entity)) {
    registry.emplaceOrReplace<assets::LegacyAssetLookupTimeout>(entity,
                                                                assets::LegacyAssetLookupTimeout{legacyLookupDeadline(services)});
  }
  const auto* behavior = std::as_const(registry).tryGet<PlaceholderBehavior>(entity);
  const auto& finalControls = std::as_const(registry).get<PlaceholderControls>(entity);
  // The behaviour is switched on only when both controls are shown. It is not switched off here,
  // so an enabled behaviour stays enabled.
  if (behavior != nullptr && finalControls.showOverlay && finalControls.showButton) {
    registry.patch<PlaceholderBehavior>(entity, [](PlaceholderBehavior& b) { b.enabled = true; });
  }
}

void LegacyImageBlock::iterateResources(SceneEntitiesService& entities, Entity entity,
                                        const std::function<void(const std::string&)>& read,
                                        const std::function<void(std::string&)>& rewrite) const {
  auto& registry = entities.registry;
  const auto* props = std::as_const(registry).tryGet<LegacyImage>(entity);
  // After the migration the entity has no LegacyImage any more, and there is nothing to visit.
  if (props == nullptr) return;
  if (read) {
    read(props->imageFileURI);
    read(props->previewFileURI);
    read(props->filters.lutFilter.lutFileURI);
  }
  if (rewrite) {
    // The callback edits a copy, which then replaces the component in one step, so the stored
    // record is never seen half rewritten.
    LegacyImage next = *props;
    rewrite(next.imageFileURI);
    rewrite(next.previewFileURI);
    rewrite(next.filters.lutFilter.lutFileURI);
    registry.replace<LegacyImage>(entity, std::move(next));
  }
}

void migrateLegacyImageBlocks(core::ServiceRegistry& services, SceneEntitiesService& entities) {
  auto& registry = entities.registry;
  services.get<DesignBlocksRegistry>().get("//velmar.qor/graphic");
  // The entities are collected first because the loop removes LegacyImage, which would change the
  // storage while it is being walked.
  std::vector<Entity> blocks;
  if (auto* storage = registry.findStorage<LegacyImage>()) {
    for (const Entity e : *storage) blocks.push_back(e);
  }
  for (const Entity block : blocks) {
    // Has to be a copy: the component is removed on the next line, but its values are needed until
    // the end of the loop body.
    const LegacyImage image = registry.get<LegacyImage>(block);
    registry.remove<LegacyImage>(block);
    retypeAsGraphic(services, entities, block);
    // The old block was picture and frame in one. Now a rectangle gives the outline and an image
    // fill holds the picture, both attached to the same block.
    const Entity fill = DesignBlockActions::createBlock(services, "//velmar.qor/fill/image");
    const Entity shape = DesignBlockActions::createBlock(services, "//velmar.qor/shape/rect");
    attachShape(registry, block, shape);
    attachFill(registry, block, fill);
    registry.patch<ImageFill>(fill, [&](ImageFill& props) {
      props.imageFileURI = image.imageFileURI;
      props.previewFileURI = image.previewFileURI;
      props.externalReference = image.externalReference;
    });

    RenderBlockCreationContext context = DesignBlockUtils::createContextForRenderBlockCreation(services, block);
    // Makes sure both components exist, since the plain get and replace calls below need them.
    registry.getOrEmplace<DesignBlockEffectsStack>(block);
    registry.getOrEmplace<Blur>(block);
    // Works on copies, because creating render blocks changes the registry while the list and the
    // blur are being filled. Both are written back afterwards, with effects already present kept
    // in front.
    std::vector<Entity> effects = registry.get<DesignBlockEffectsStack>(block).effects;
    Blur blur = registry.get<Blur>(block);
    migrateLegacyImageFilters(block, services, entities, context, image.filters, effects, blur);
    registry.replace<Blur>(block, blur);
    registry.replace<DesignBlockEffectsStack>(block, DesignBlockEffectsStack{effects});

    const auto* timeout = std::as_const(registry).tryGet<assets::LegacyAssetLookupTimeout>(block);
    // The deadline is copied out because the same component type is added to other entities below,
    // which could move the storage the pointer refers to.
    const std::optional<assets::LegacyAssetLookupTimeout> deadline =
        timeout != nullptr ? std::optional(*timeout) : std::nullopt;
    // The fill now holds the image reference, so the pending image lookup moves to it.
    if (registry.allOf<NeedsLegacyImageAssetLookupTag>(block)) {
      registry.getOrEmplace<NeedsLegacyImageAssetLookupTag>(fill);
    }
    if (deadline) registry.emplaceOrReplace<assets::LegacyAssetLookupTimeout>(fill, *deadline);
    // The LUT and duotone effects resolve their own references: the effect
    // blocks take the tags and the old references.
    for (const Entity effect : effects) {
      // Effects are recognised by their type key. A filter that was switched off has no effect
      // block here, so its pending lookup ends when the tags are removed below.
      const auto* type = std::as_const(registry).tryGet<DesignBlockType>(effect);
      if (type == nullptr) continue;
      if (registry.allOf<NeedsLegacyLUTAssetLookupTag>(block) && type->key == "//velmar.qor/effect/lut_filter") {
        registry.getOrEmplace<NeedsLegacyLUTAssetLookupTag>(effect);
        if (deadline) registry.emplaceOrReplace<assets::LegacyAssetLookupTimeout>(effect, *deadline);
        // The LUT's lookup resolves the reference held in its file URI.
        (void)reflection::ComponentReflectionUtils::setComponentValue(
            entities, effect, "qor/designblocks/LUTFilter", "lutFileURI",
            reflection::MetaAny(std::string(image.filters.lutFilter.externalReference)));
      }
      // Works as for the LUT, but the reference goes into a field of its own, since this filter
      // has colours and no file URI.
      if (registry.allOf<NeedsLegacyDuoToneAssetLookupTag>(block) && type->key == "//velmar.qor/effect/duotone_filter") {
        registry.getOrEmplace<NeedsLegacyDuoToneAssetLookupTag>(effect);
        if (deadline) registry.emplaceOrReplace<assets::LegacyAssetLookupTimeout>(effect, *deadline);
        // The duotone's lookup resolves the old asset reference.
        if (registry.allOf<DuoToneFilter>(effect)) {
          registry.patch<DuoToneFilter>(effect, [&](DuoToneFilter& duoTone) {
            duoTone.legacyAssetReference = image.filters.duoToneFilter.externalReference;
          });
        }
      }
    }
    // Must come last, as the loop above still tests these tags on the block. Removing them leaves
    // the lookups to the fill and effect blocks alone.
    registry.remove<NeedsLegacyImageAssetLookupTag, NeedsLegacyLUTAssetLookupTag, NeedsLegacyDuoToneAssetLookupTag,
                    assets::LegacyAssetLookupTimeout>(block);
  }
}

}  // namespace qor::designblocks
