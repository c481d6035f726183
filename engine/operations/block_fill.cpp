/*
 * Reads and changes a block's fill, which sits either in the block's own FillColor or in a
 * separate fill block that its Fill record points to. Where both could answer, FillColor is looked
 * at first. The setters confirm that the block has a fill and that its scope allows the change
 * before they write anything. Switching the fill and recolouring a fill block can also be recorded
 * as synced properties, with a callback that repeats the write on another block.
 */
#include "engine/operations/block_fill.h"

#include <optional>
#include <string>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/appearance_actions.h"
#include "engine/designblocks/blocks/text/caption_fill_sync.h"
#include "engine/designblocks/base/synced_properties.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/solid_color_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/text/text_editing_components.h"
#include "engine/model/types/component_values.h"
#include "engine/operations/block_checks.h"

namespace qor::operations {

namespace {

using entities::SceneEntitiesService;

// Compared as a whole string with the keys that typeKeyOf returns, so it has to match the solid
// colour's type key character for character.
constexpr const char* kColorFillKey = "//velmar.qor/fill/color";

// An unknown block and a block without a fill both come out as false, so callers report one and
// the same error id for the two.
bool hasFill(const SceneEntitiesService& entities, ecs::Entity block) {
  const auto support = supportsFill(entities, block);
  return support.hasValue() && support.value();
}

// The match is exact. A further gradient type has to be added here, or swapping it with a solid
// colour would ask for "fill/changeType".
bool isGradientKey(const std::string& key) {
  return key == "//velmar.qor/fill/gradient/linear" || key == "//velmar.qor/fill/gradient/radial" ||
         key == "//velmar.qor/fill/gradient/conical";
}

// Changing between a gradient and a solid colour keeps the kind of fill;
// every other change of type needs the scope to change it.
bool needsTypeChangeScope(const std::string& from, const std::string& to) {
  // Equal keys leave first, so one image fill can replace another without the extra scope. From
  // linear to radial none of the three early returns applies: the keys differ and neither is the
  // solid colour, so the scope is needed, as it is from a colour to an image.
  if (from == to) return false;
  if (isGradientKey(from) && to == kColorFillKey) return false;
  if (from == kColorFillKey && isGradientKey(to)) return false;
  return true;
}

// Writes the flag where the block keeps one: its own colour or its fill
// record.
void writeFillEnabled(ecs::Registry& registry, ecs::Entity block, bool enabled) {
  // FillColor wins if a block has both, in the same order in which isFillEnabled reads them. A
  // block with neither is left alone without an error.
  if (registry.allOf<types::FillColor>(block)) {
    registry.patch<types::FillColor>(block, [enabled](types::FillColor& value) { value.enabled = enabled; });
  } else if (registry.allOf<designblocks::Fill>(block)) {
    // The flag belongs to the referencing block and not to the fill block, so two blocks that
    // share a fill block are switched separately.
    registry.patch<designblocks::Fill>(block, [enabled](designblocks::Fill& value) { value.enabled = enabled; });
  }
}

// The fill block of a block with a fill record whose fill is a live solid
// colour; null otherwise.
ecs::Entity solidColorFillOf(const ecs::Registry& registry, ecs::Entity block) {
  const auto* fill = registry.tryGet<designblocks::Fill>(block);
  // The reference may be null or point to a destroyed fill block, so validity is tested before the
  // component is looked up.
  if (fill == nullptr || !registry.valid(fill->value) || !registry.allOf<designblocks::SolidColor>(fill->value)) {
    return ecs::nullEntity;
  }
  return fill->value;
}

// The solid-colour fill block of a block without a colour of its own, or
// the error of a fill of another kind.
Result<ecs::Entity> solidColorFillBlock(const SceneEntitiesService& entities, ecs::Entity block, ErrorId wrongType) {
  const auto* fill = entities.registry.tryGet<designblocks::Fill>(block);
  const ecs::Entity fillBlock = fill ? fill->value : ecs::nullEntity;
  // A block without a Fill record arrives here as the null entity and takes the same check as a
  // reference to a fill block. Unlike solidColorFillOf, this goes by the type key and tells the
  // caller why there is no result.
  if (scene::unknownBlockError(entities, fillBlock) || typeKeyOf(entities.registry, fillBlock) != kColorFillKey) {
    return Error(wrongType);
  }
  // The key fits but the component with the value is absent. Stopping here lets the callers patch
  // or get SolidColor without testing for it again.
  if (!entities.registry.allOf<designblocks::SolidColor>(fillBlock)) return Error(ErrorId::BLOCK_FILL_NO_SOLID_COLOR);
  return fillBlock;
}

}  // namespace

Result<bool> supportsFill(const SceneEntitiesService& entities, ecs::Entity block) {
  if (auto error = scene::unknownBlockError(entities, block)) return std::move(*error);
  // Either component is enough. A Fill record counts even if the fill block it names is gone.
  return entities.registry.anyOf<designblocks::Fill, types::FillColor>(block);
}

Result<void> setFillEnabled(core::ServiceRegistry& services, ecs::Entity block, bool enabled, bool recordSync) {
  auto& entities = services.get<SceneEntitiesService>();
  if (!hasFill(entities, block)) return Error(ErrorId::BLOCK_FILL_UNSUPPORTED);
  if (auto error = checkScope(services, block, "fill/change")) return std::move(*error);
  writeFillEnabled(entities.registry, block, enabled);
  // The block itself has been written by now; with recordSync false the change simply stays on
  // this block.
  if (recordSync && entities.registry.allOf<designblocks::SyncedProperties>(block)) {
    // The callback holds the flag by value and takes the registry from the services it is given,
    // so it does not depend on the locals of this call.
    designblocks::DesignBlockUtils::markSyncedPropertyDirty(
        entities, block, "fill/enabled", [enabled](core::ServiceRegistry& target, ecs::Entity other) {
          writeFillEnabled(target.get<SceneEntitiesService>().registry, other, enabled);
        });
  }
  return {};
}

Result<bool> isFillEnabled(core::ServiceRegistry& services, ecs::Entity block) {
  const auto& entities = services.get<SceneEntitiesService>();
  if (!hasFill(entities, block)) return Error(ErrorId::BLOCK_FILL_MISSING);
  if (const auto* color = entities.registry.tryGet<types::FillColor>(block)) return color->enabled;
  // The plain get needs no test: hasFill found one of the two components, and the line above ruled
  // out FillColor.
  return entities.registry.get<designblocks::Fill>(block).enabled;
}

// A known block without a fill answers false here, where isFillEnabled would return an error.
Result<bool> hasFillColor(core::ServiceRegistry& services, ecs::Entity block) {
  const auto& entities = services.get<SceneEntitiesService>();
  if (auto error = scene::unknownBlockError(entities, block)) return std::move(*error);
  if (entities.registry.allOf<types::FillColor>(block)) return true;
  return solidColorFillOf(entities.registry, block) != ecs::nullEntity;
}

Result<void> setFillOverprint(core::ServiceRegistry& services, ecs::Entity block, bool overprint) {
  auto& entities = services.get<SceneEntitiesService>();
  if (!hasFill(entities, block)) return Error(ErrorId::BLOCK_FILL_MISSING);
  if (auto error = checkScope(services, block, "fill/change")) return std::move(*error);
  const auto* current = entities.registry.tryGet<designblocks::OverprintProps>(block);
  // One component holds the flags of fill and stroke and is replaced whole, so the stroke's flag
  // is carried over. With fill false and stroke true, switching the fill on gives true and true;
  // without an earlier component the stroke starts as false.
  const designblocks::OverprintProps updated{overprint, current ? current->stroke : false};
  entities.registry.emplaceOrReplace<designblocks::OverprintProps>(block, updated);
  return {};
}

Result<bool> getFillOverprint(core::ServiceRegistry& services, ecs::Entity block) {
  const auto& entities = services.get<SceneEntitiesService>();
  if (!hasFill(entities, block)) return Error(ErrorId::BLOCK_FILL_MISSING);
  const auto* props = entities.registry.tryGet<designblocks::OverprintProps>(block);
  return props ? props->fill : false;
}

Result<ecs::Entity> getFill(core::ServiceRegistry& services, ecs::Entity block) {
  const auto& entities = services.get<SceneEntitiesService>();
  if (!hasFill(entities, block)) return Error(ErrorId::BLOCK_FILL_MISSING);
  const auto* fill = entities.registry.tryGet<designblocks::Fill>(block);
  // The null entity is a successful answer, and a stored reference is returned without a test that
  // its block is still live, so callers have to check before using it.
  return fill ? fill->value : ecs::nullEntity;
}

Result<void> setFill(core::ServiceRegistry& services, ecs::Entity block, ecs::Entity fill) {
  auto& entities = services.get<SceneEntitiesService>();
  ecs::Registry& registry = entities.registry;
  // hasFill also accepts a block that only has its own FillColor. Such a block has no record that
  // could point to another fill block, hence the second test.
  if (!hasFill(entities, block) || !registry.allOf<designblocks::Fill>(block)) {
    return Error(ErrorId::BLOCK_FILL_MISSING);
  }
  if (!registry.valid(fill) || !registry.allOf<designblocks::FillBlockTag>(fill)) {
    return Error(ErrorId::BLOCK_FILL_NOT_VALID);
  }
  if (registry.allOf<designblocks::Text>(block) && !registry.allOf<designblocks::SolidColor>(fill)) {
    return Error(ErrorId::BLOCK_FILL_TEXT_SOLID_COLOR_ONLY);
  }
  if (auto error = checkScope(services, block, "fill/change")) return std::move(*error);
  // Read before the record is switched over, because the type comparison and the crop step below
  // depend on the former fill.
  const ecs::Entity previous = registry.get<designblocks::Fill>(block).value;
  const bool hadFill = registry.valid(previous);
  // Without a live former fill there is no type to compare, so a first fill needs only
  // "fill/change".
  if (hadFill && needsTypeChangeScope(typeKeyOf(registry, previous), typeKeyOf(registry, fill))) {
    if (auto error = checkScope(services, block, "fill/changeType")) return std::move(*error);
  }

  // All checks passed: from here on the block changes.
  if (hadFill && !registry.allOf<editor::CroppableTag>(fill) && !registry.allOf<editor::CroppableTag>(block)) {
    registry.remove<types::Crop>(block);
  }
  // A fill that already has synced properties keeps them as they are.
  if (registry.allOf<designblocks::Caption>(block) && !registry.allOf<designblocks::SyncedProperties>(fill)) {
    registry.emplace<designblocks::SyncedProperties>(fill, designblocks::captionFillSync());
  }
  designblocks::DesignBlockActions::setFill(entities, block, fill);
  return {};
}

Result<void> setFillSolidColor(core::ServiceRegistry& services, ecs::Entity block, const types::Color& color) {
  auto& entities = services.get<SceneEntitiesService>();
  if (!hasFill(entities, block)) return Error(ErrorId::BLOCK_FILL_MISSING);
  if (auto error = checkScope(services, block, "fill/change")) return std::move(*error);
  ecs::Registry& registry = entities.registry;
  // The colour is the block's own, so no fill block is touched, and this branch returns before the
  // sync step below.
  if (registry.allOf<types::FillColor>(block)) {
    registry.patch<types::FillColor>(block, [&color](types::FillColor& value) { value.value = color; });
    // An empty text is typed in its own colour, which its document keeps:
    // a style pending for typing takes the new colour too.
    using text::SelectedTextEditingStyle;
    const auto* props = registry.tryGet<designblocks::Text>(block);
    if (props != nullptr && props->text.empty() && registry.allOf<SelectedTextEditingStyle>(block)) {
      registry.patch<SelectedTextEditingStyle>(block, [&color](SelectedTextEditingStyle& style) { style.color = color; });
    }
    return {};
  }
  auto fill = solidColorFillBlock(entities, block, ErrorId::BLOCK_FILL_SET_SOLID_COLOR_WRONG_TYPE);
  if (!fill) return std::move(fill).error();
  // The value lives in the fill block, so every block that references the same one changes colour
  // with it.
  registry.patch<designblocks::SolidColor>(*fill, [&color](designblocks::SolidColor& value) { value.value = color; });
  if (registry.allOf<designblocks::SyncedProperties>(block)) {
    designblocks::DesignBlockUtils::markSyncedPropertyDirty(
        entities, block, "fill/color/value", [color](core::ServiceRegistry& target, ecs::Entity other) {
          auto& targetRegistry = target.get<SceneEntitiesService>().registry;
          // A block whose fill is not a solid colour keeps its fill.
          const ecs::Entity targetFill = solidColorFillOf(targetRegistry, other);
          if (targetFill == ecs::nullEntity) return;
          targetRegistry.patch<designblocks::SolidColor>(
              targetFill, [&color](designblocks::SolidColor& value) { value.value = color; });
        });
  }
  return {};
}

Result<types::Color> getFillSolidColor(core::ServiceRegistry& services, ecs::Entity block) {
  const auto& entities = services.get<SceneEntitiesService>();
  if (!hasFill(entities, block)) return Error(ErrorId::BLOCK_FILL_MISSING);
  if (const auto* own = entities.registry.tryGet<types::FillColor>(block)) return own->value;
  auto fill = solidColorFillBlock(entities, block, ErrorId::BLOCK_FILL_GET_SOLID_COLOR_WRONG_TYPE);
  if (!fill) return std::move(fill).error();
  // solidColorFillBlock has already made sure that the component is there.
  return entities.registry.get<designblocks::SolidColor>(*fill).value;
}

}  // namespace qor::operations
