// Fills: a block either references a fill render block through its Fill
// record (graphic blocks, pages) or keeps a colour in its own FillColor
// record (text blocks). Fill blocks are shared: replacing one disconnects it
// from the block and never destroys it.
#include "api/qor_fill.h"

#include <array>
#include <cstdint>
#include <optional>
#include <source_location>
#include <string>

#include "api/qor.h"
#include "api/qor_helpers.h"
#include "engine/assets/asset_registry.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/appearance_actions.h"
#include "engine/designblocks/blocks/text/caption_fill_sync.h"
#include "engine/designblocks/model/synced_properties.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/components.h"
#include "engine/model/designblocks/solid_color_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"
#include "engine/reflection/meta_type.h"
#include "engine/types/value_types.h"

namespace qor {

namespace {

// The type key of a fill block that holds one solid colour. The colour accessors below refuse a
// fill block of another type, and needsTypeChangeScope treats this key and the gradient keys as
// the same kind of fill.
constexpr const char* kColorFillKey = "//velmar.qor/fill/color";
// The property key under which setFillSolidColor marks a changed colour for synced blocks.
// Enabling and disabling uses its own key, so the two changes are marked independently.
constexpr const char* kFillColorSyncKey = "fill/color/value";


// Folds the error for an invalid block into false. The methods that start with this test therefore
// answer an invalid block with their own fill error, such as BLOCK_FILL_MISSING, and not with the
// error isInvalid would give.
bool hasFill(QOR& api, Block block) {
  const auto support = api.supportsFill(block);
  return support.hasValue() && support.value();
}

// Matches the three gradient keys exactly. The empty string that setFill passes for a fill block
// without a type is not a gradient.
bool isGradientKey(const std::string& key) {
  return key == "//velmar.qor/fill/gradient/linear" || key == "//velmar.qor/fill/gradient/radial" ||
         key == "//velmar.qor/fill/gradient/conical";
}

// Changing between a gradient and a solid colour keeps the kind of fill;
// every other change of type needs the scope to change it.
bool needsTypeChangeScope(const std::string& from, const std::string& to) {
  // Replacing a fill with one of the same type needs no further scope. This also covers two fill
  // blocks that both lack a type, since setFill then compares two empty strings.
  if (from == to) return false;
  // Linear gradient to colour returns false here, and colour to radial gradient returns false on
  // the next line. Linear to radial matches neither and falls through to true, so swapping one
  // gradient type for another does need the scope.
  if (isGradientKey(from) && to == kColorFillKey) return false;
  if (from == kColorFillKey && isGradientKey(to)) return false;
  return true;
}

// The type key of the fill block, or nothing when the fill block is not a
// valid block.
std::optional<std::string> fillTypeOf(const entities::SceneEntitiesService& entities, Block fill) {
  // Has to come before the get below, which expects a live entity carrying a DesignBlockType. It
  // also catches the null entity that getFill returns for a block without a Fill record.
  if (isInvalid(entities, fill)) return std::nullopt;
  return entities.registry.get<designblocks::DesignBlockType>(toEntity(fill)).key;
}

}  // namespace

// ---- fills -----------------------------------------------------------------

QORResult<bool> QOR::supportsFill(Block block) {
  // Either record is enough: Fill for a block that references a fill block, FillColor for one that
  // keeps its own colour. Callers that need one of the two in particular must still test for it,
  // as setFill does.
  const auto& entities = getServices().get<entities::SceneEntitiesService>();
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  return entities.registry.anyOf<designblocks::Fill, types::FillColor>(toEntity(block));
}

QORResult<void> QOR::setFillEnabled(Block block, bool enabled) {
  // Support is tested before permission, so a block without a fill gets the unsupported error
  // whatever its scopes are. Passing this test also means that one of the two records exists,
  // which the branches below rely on.
  if (!hasFill(*this, block)) return Error(ErrorId::BLOCK_FILL_UNSUPPORTED);
  if (auto error = checkPermission(*this, block, "fill/change")) return std::move(*error);
  ecs::Registry& registry = getServices().get<entities::SceneEntitiesService>().registry;
  const ecs::Entity entity = toEntity(block);
  // FillColor takes precedence when a block has both records. isFillEnabled looks them up in the
  // same order, so it reads back the flag written here.
  if (registry.allOf<types::FillColor>(entity)) {
    registry.patch<types::FillColor>(entity, [enabled](types::FillColor& value) { value.enabled = enabled; });
  } else {
    registry.patch<designblocks::Fill>(entity, [enabled](designblocks::Fill& value) { value.enabled = enabled; });
  }
  return {};
}

// Unlike hasFill, this passes the error for an invalid block on to the caller. It looks for the
// SolidColor component and not at the type key, whereas getFillSolidColor asks for both.
QORResult<bool> QOR::hasFillColor(Block block) {
  const auto& entities = getServices().get<entities::SceneEntitiesService>();
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  const ecs::Registry& registry = entities.registry;
  const ecs::Entity entity = toEntity(block);
  if (registry.allOf<types::FillColor>(entity)) return true;
  const auto* fill = registry.tryGet<designblocks::Fill>(entity);
  // The Fill record can hold a null or destroyed entity, so validity is tested before the
  // component lookup. Such a block has no fill colour, which is an answer of false and not an
  // error.
  return fill != nullptr && registry.valid(fill->value) && registry.allOf<designblocks::SolidColor>(fill->value);
}

// setFillEnabled makes the checks and changes this block; the step added here is marking the flag
// for synced blocks. Calling setFillEnabled directly changes the block without that mark.
QORResult<void> QOR::setFillColorEnabled(Block block, bool enabled) {
  QOR_TRY_VOID(setFillEnabled(block, enabled));
  auto& entities = getServices().get<entities::SceneEntitiesService>();
  if (entities.registry.allOf<designblocks::SyncedProperties>(toEntity(block))) {
    // The callback captures the flag by value and takes the registry from the services it is
    // handed, so it holds no reference to anything local to this call.
    designblocks::DesignBlockUtils::markSyncedPropertyDirty(
        entities, toEntity(block), "fill/enabled", [enabled](core::ServiceRegistry& services, ecs::Entity target) {
          // The synced block takes the flag where it keeps one.
          auto& registry = services.get<entities::SceneEntitiesService>().registry;
          // The target may store its flag in the other kind of record than the source block does,
          // so the choice is made again for it. A target with neither record is left unchanged.
          if (registry.allOf<types::FillColor>(target)) {
            registry.patch<types::FillColor>(target, [enabled](types::FillColor& value) { value.enabled = enabled; });
          } else if (registry.allOf<designblocks::Fill>(target)) {
            registry.patch<designblocks::Fill>(target, [enabled](designblocks::Fill& value) { value.enabled = enabled; });
          }
        });
  }
  return {};
}

QORResult<bool> QOR::isFillEnabled(Block block) {
  if (!hasFill(*this, block)) return Error(ErrorId::BLOCK_FILL_MISSING);
  const ecs::Registry& registry = getServices().get<entities::SceneEntitiesService>().registry;
  const ecs::Entity entity = toEntity(block);
  if (const auto* color = registry.tryGet<types::FillColor>(entity)) return color->enabled;
  // hasFill has established that one of the two records exists, and FillColor was just ruled out,
  // so Fill must be present for this get.
  return registry.get<designblocks::Fill>(entity).enabled;
}

QORResult<void> QOR::setFillOverprint(Block block, bool overprint) {
  if (!hasFill(*this, block)) return Error(ErrorId::BLOCK_FILL_MISSING);
  if (auto error = checkPermission(*this, block, "fill/change")) return std::move(*error);
  ecs::Registry& registry = getServices().get<entities::SceneEntitiesService>().registry;
  const ecs::Entity entity = toEntity(block);
  // OverprintProps holds the fill and the stroke flag together and is replaced as a whole, so the
  // stroke flag has to be carried over. With {fill false, stroke true} stored, setting true writes
  // {true, true}; with no record it writes {true, false}.
  const auto* current = registry.tryGet<designblocks::OverprintProps>(entity);
  const designblocks::OverprintProps updated{overprint, current ? current->stroke : false};
  registry.emplaceOrReplace<designblocks::OverprintProps>(entity, updated);
  return {};
}

QORResult<bool> QOR::getFillOverprint(Block block) {
  if (!hasFill(*this, block)) return Error(ErrorId::BLOCK_FILL_MISSING);
  const ecs::Registry& registry = getServices().get<entities::SceneEntitiesService>().registry;
  const auto* props = registry.tryGet<designblocks::OverprintProps>(toEntity(block));
  // A block that never had overprint set has no record, which reads as false.
  return props ? props->fill : false;
}

QORResult<Block> QOR::getFill(Block block) {
  if (!hasFill(*this, block)) return Error(ErrorId::BLOCK_FILL_MISSING);
  const ecs::Registry& registry = getServices().get<entities::SceneEntitiesService>().registry;
  const auto* fill = registry.tryGet<designblocks::Fill>(toEntity(block));
  // A block that keeps its own FillColor passes the check above but has no Fill record. It gets
  // the null entity as a successful result, so callers must test the returned block before using
  // it.
  return static_cast<Block>(fill ? fill->value : ecs::nullEntity);
}

QORResult<void> QOR::setFill(Block block, Block fill) {
  if (!hasFill(*this, block)) return Error(ErrorId::BLOCK_FILL_MISSING);
  auto& entities = getServices().get<entities::SceneEntitiesService>();
  ecs::Registry& registry = entities.registry;
  const ecs::Entity entity = toEntity(block);
  const ecs::Entity fillEntity = toEntity(fill);
  // hasFill also accepts blocks with only a FillColor. Those have no reference that could be
  // replaced, so they are turned away here with the same error.
  if (!registry.allOf<designblocks::Fill>(entity)) return Error(ErrorId::BLOCK_FILL_MISSING);
  // Being a valid block is not enough: the tag keeps a page or graphic from being attached as a
  // fill. Validity comes first because the tag lookup needs a live entity.
  if (!registry.valid(fillEntity) || !registry.allOf<designblocks::FillBlockTag>(fillEntity)) {
    return Error(ErrorId::BLOCK_FILL_NOT_VALID);
  }
  if (registry.allOf<designblocks::Text>(entity) && !registry.allOf<designblocks::SolidColor>(fillEntity)) {
    return Error(ErrorId::BLOCK_FILL_TEXT_SOLID_COLOR_ONLY);
  }
  if (auto error = checkPermission(*this, block, "fill/change")) return std::move(*error);

  // The current reference may be null or point to a destroyed block. Attaching a fill then counts
  // as a first fill: it needs no type-change scope and leaves the block's crop alone.
  const ecs::Entity previous = registry.get<designblocks::Fill>(entity).value;
  const bool hadFill = registry.valid(previous);
  if (hadFill) {
    const auto* previousType = registry.tryGet<designblocks::DesignBlockType>(previous);
    const auto* newType = registry.tryGet<designblocks::DesignBlockType>(fillEntity);
    // A fill block without a type gives an empty key. Against a known type that counts as a change
    // and asks for the extra scope.
    const std::string from = previousType ? previousType->key : std::string();
    const std::string to = newType ? newType->key : std::string();
    if (needsTypeChangeScope(from, to)) {
      // This scope is asked for on top of "fill/change", which was already granted above. It still
      // comes before the first change, so a refusal leaves the crop and the fill as they were.
      if (auto error = checkPermission(*this, block, "fill/changeType")) return std::move(*error);
    }
  }

  // All checks passed: from here on the block changes.
  if (hadFill && !registry.allOf<editor::CroppableTag>(fillEntity) && !registry.allOf<editor::CroppableTag>(entity)) {
    // The crop was made for the previous fill. It is dropped when neither the new fill nor the
    // block itself is croppable; one croppable side is enough to keep it.
    registry.remove<types::Crop>(entity);
  }
  // A caption's fill block needs its own sync record, and it is added before the fill is attached.
  // A fill block that already has such a record keeps it unchanged.
  if (registry.allOf<designblocks::Caption>(entity) && !registry.allOf<designblocks::SyncedProperties>(fillEntity)) {
    registry.emplace<designblocks::SyncedProperties>(fillEntity, designblocks::captionFillSync());
  }
  designblocks::DesignBlockActions::setFill(entities, entity, fillEntity);
  return {};
}

QORResult<void> QOR::setNativePixelBuffer(Block block, void* /*buffer*/) {
  // Every call fails and changes nothing. The block is still checked first, so a bad id is
  // reported as such, with the id in the error, before the general failure below.
  const ecs::Registry& registry = getServices().get<entities::SceneEntitiesService>().registry;
  if (!registry.valid(toEntity(block))) {
    return Error(ErrorId::BLOCK_ID_INVALID, {{"block", static_cast<std::int64_t>(block)}});
  }
  // This platform has no native pixel buffers to attach.
  return Error(ErrorId::UTILS_STD_EXPECTED_STRING_ERROR, {{"message", std::string("Not implemented!")}});
}

// ---- solid colour fills ---------------------------------------------------

QORResult<void> setFillSolidColor(QOR& engine, Block block, types::Color color) {
  // Works on the two ways a block can hold a colour: its own FillColor record is changed in place,
  // otherwise the change goes to the referenced fill block. The colour may be in any colour space
  // here; the method of the same name on QOR builds an sRGB one.
  if (!hasFill(engine, block)) return Error(ErrorId::BLOCK_FILL_MISSING);
  if (auto error = checkPermission(engine, block, "fill/change")) return std::move(*error);
  auto& entities = engine.getServices().get<entities::SceneEntitiesService>();
  ecs::Registry& registry = entities.registry;
  const ecs::Entity entity = toEntity(block);
  if (registry.allOf<types::FillColor>(entity)) {
    registry.patch<types::FillColor>(entity, [&color](types::FillColor& value) { value.value = color; });
    return {};
  }
  // getFill fails only when hasFill does, which was tested at the top, so value() has a result to
  // return. That result can still be the null entity, which fillTypeOf turns into an empty
  // optional.
  const Block fill = engine.getFill(block).value();
  const auto type = fillTypeOf(entities, fill);
  if (!type || *type != kColorFillKey) return Error(ErrorId::BLOCK_FILL_SET_SOLID_COLOR_WRONG_TYPE);
  // The type test above has also ruled out a null or destroyed fill block, so this lookup gets a
  // live entity. The key and the component are separate conditions with separate errors.
  if (!registry.allOf<designblocks::SolidColor>(toEntity(fill))) return Error(ErrorId::BLOCK_FILL_NO_SOLID_COLOR);
  // The colour is changed on the fill block itself, so every block that references this fill block
  // shows the new colour.
  registry.patch<designblocks::SolidColor>(toEntity(fill),
                                           [&color](designblocks::SolidColor& value) { value.value = color; });
  if (registry.allOf<designblocks::SyncedProperties>(entity)) {
    designblocks::DesignBlockUtils::markSyncedPropertyDirty(
        entities, entity, kFillColorSyncKey, [color](core::ServiceRegistry& services, ecs::Entity target) {
          auto& targetRegistry = services.get<entities::SceneEntitiesService>().registry;
          // The target is resolved from scratch: it has its own Fill record and fill block, and
          // may have neither. Its type key is not compared; having a SolidColor component is what
          // counts.
          const auto* targetFill = targetRegistry.tryGet<designblocks::Fill>(target);
          if (targetFill == nullptr) return;
          const ecs::Entity targetFillBlock = targetFill->value;
          // A block whose fill is not a solid colour keeps its fill.
          if (!targetRegistry.valid(targetFillBlock) ||
              !targetRegistry.allOf<designblocks::SolidColor>(targetFillBlock)) {
            return;
          }
          targetRegistry.patch<designblocks::SolidColor>(
              targetFillBlock, [&color](designblocks::SolidColor& value) { value.value = color; });
        });
  }
  return {};
}

QORResult<types::Color> getFillSolidColor(QOR& engine, Block block) {
  // Takes the same two paths as the setter and returns the colour in the space it is stored in,
  // without conversion.
  if (!hasFill(engine, block)) return Error(ErrorId::BLOCK_FILL_MISSING);
  const auto& entities = engine.getServices().get<entities::SceneEntitiesService>();
  const ecs::Registry& registry = entities.registry;
  if (const auto* own = registry.tryGet<types::FillColor>(toEntity(block))) return own->value;
  const Block fill = engine.getFill(block).value();
  const auto type = fillTypeOf(entities, fill);
  if (!type || *type != kColorFillKey) return Error(ErrorId::BLOCK_FILL_GET_SOLID_COLOR_WRONG_TYPE);
  const auto* solid = registry.tryGet<designblocks::SolidColor>(toEntity(fill));
  if (solid == nullptr) return Error(ErrorId::BLOCK_FILL_NO_SOLID_COLOR);
  return solid->value;
}

std::string getColorSpaceName(types::ColorSpace space) {
  // Finds the name by walking the reflected enumerators until one equals the given value. If the
  // enumeration is not registered, or the value is not among its members, the fixed text at the
  // end is returned instead of an error.
  const auto type = reflection::MetaType::fromType<types::ColorSpace>();
  if (type) {
    for (const auto& member : type.getMembers()) {
      // An enumerator belongs to no object, so it is read with an empty instance. Members that
      // yield no value are skipped.
      const reflection::MetaAny value = member.getData().get(reflection::MetaAny{});
      if (!value) continue;
      const auto* enumerator = value.tryCast<types::ColorSpace>();
      if (enumerator != nullptr && *enumerator == space) return reflection::MetaType::getMemberName(member);
    }
  }
  return "Value not reflected.";
}

QORResult<void> QOR::setFillSolidColor(Block block, float r, float g, float b, float a) {
  const types::Color color = types::makeSRGBColor(r, g, b, a);
  // The range is checked before the block, so a component out of range is reported even when the
  // block is invalid as well.
  if (auto error = hasInvalidColorRange(color)) return std::move(*error);
  // The qualification is needed: inside this class the plain name finds the member function first
  // and hides the free function with the same name.
  return qor::setFillSolidColor(*this, block, color);
}

QORResult<std::array<float, 4>> QOR::getFillSolidColor(Block block) {
  auto color = qor::getFillSolidColor(*this, block);
  if (!color.hasValue()) return std::move(color).error();
  const types::Color& value = color.value();
  // The four floats are meaningful as sRGB alone, so a colour stored in another space is refused
  // and not converted. The error names the space that was expected.
  if (value.colorSpace != types::ColorSpace::sRGB) {
    return Error(ErrorId::BLOCK_COLOR_NOT_IN_COLOR_SPACE, {{"colorSpace", getColorSpaceName(types::ColorSpace::sRGB)}});
  }
  return std::array<float, 4>{value.components.x, value.components.y, value.components.z, value.components.w};
}

}  // namespace qor
