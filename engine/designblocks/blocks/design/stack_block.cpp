/*
 * Prepares the children of a stack for the flexbox layout and stores the stack's settings. On the
 * depth axis update pins the children to the origin and ends there; on the other axes it puts them
 * in the flow, generates spacers between them and sets the flex direction. The spacer size comes
 * from effectiveStackSpacing, fed with the zoom and pixel ratio of the scene's camera and the
 * world scale of the stack. Positions are rewritten only where they do not fit yet, so children
 * already in place are left alone.
 */
#include <algorithm>
#include <cmath>

#include <cereal/archives/json.hpp>
#include <glm/geometric.hpp>
#include <utility>

#include "engine/assets/asset_registry.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/design/timeline_blocks.h"
#include "engine/designblocks/blocks/fills/fill_blocks.h"
#include "engine/designblocks/base/block_state_service.h"
#include "engine/designblocks/base/design_block_utils.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"
#include "engine/types/json_fields.h"

namespace qor::designblocks {

namespace {

constexpr const char* kSpacerTypeKey = "//velmar.qor/frame";

using layout::LayoutUnit;
using layout::LayoutValue;
using layout::Position;
using layout::PositionType;

// Lets update skip children that are already pinned. Only left, top and the type are compared;
// right and bottom have no say.
bool isPinnedAtOrigin(const Position& p) {
  return p.left.unit == LayoutUnit::DesignUnit && p.left.value == 0.0f && p.top.unit == LayoutUnit::DesignUnit &&
         p.top.value == 0.0f && p.type == PositionType::Absolute;
}

Position pinnedAtOrigin() {
  Position p;
  p.left = LayoutValue::designUnits(0.0f);
  p.top = LayoutValue::designUnits(0.0f);
  p.right = LayoutValue{LayoutUnit::Undefined, 0.0f};
  p.bottom = LayoutValue{LayoutUnit::Undefined, 0.0f};
  p.type = PositionType::Absolute;
  return p;
}

// Leaves all four edges undefined, so that the place of the block comes from the flex layout and
// no old offset shifts it.
Position inTheFlow() {
  Position p;
  p.left = p.top = p.right = p.bottom = LayoutValue{LayoutUnit::Undefined, 0.0f};
  p.type = PositionType::Relative;
  return p;
}

// The horizontal world scale of a block (its x axis in world space).
float worldScaleOf(const ecs::Registry& registry, Entity entity) {
  const auto* world = std::as_const(registry).tryGet<scene::LocalToWorld>(entity);
  if (world == nullptr) return 1.0f;
  // The length of the axis ignores rotation and mirroring: an x axis of (0, 2, 0) or (-2, 0, 0)
  // gives 2 either way.
  return glm::length(glm::vec3(world->value[0]));
}

}  // namespace

// With spacing 10, pixel ratio 2, zoom 4 and world scale 1 the result is 10 * 2 / 4 = 5: the
// closer the zoom, the smaller the spacing in stack units, which keeps it the same on screen.
float effectiveStackSpacing(const Stack& stack, bool editorRendering, float zoomLevel, float pixelRatio,
                            float worldScale) {
  const float spacing = stack.spacing;
  if (!editorRendering || !stack.spacingInScreenspace) return spacing;
  const float converted = spacing * pixelRatio / (zoomLevel * worldScale);
  // The finite test alone is not enough: a negative zoom and a negative scale multiply to a
  // positive number and would give a finite but meaningless spacing, hence the sign tests. A zero
  // divisor gives infinity or NaN above and ends up here as the plain spacing.
  return std::isfinite(converted) && zoomLevel > 0.0f && pixelRatio > 0.0f && worldScale > 0.0f ? converted : spacing;
}

// Takes the layout as a plain number; one that matches no case leaves the switch like Free does
// and gives nothing.
std::optional<types::StackAxis> stackAxisForSceneLayout(std::uint32_t sceneLayout) {
  switch (static_cast<types::SceneLayout>(sceneLayout)) {
    case types::SceneLayout::VerticalStack:
      return types::StackAxis::Vertical;
    case types::SceneLayout::HorizontalStack:
      return types::StackAxis::Horizontal;
    case types::SceneLayout::DepthStack:
      return types::StackAxis::Depth;
    case types::SceneLayout::Free:
      break;
  }
  return std::nullopt;
}

Entity StackBlock::initializeEntity(const std::string& typeKey, core::ServiceRegistry& services,
                                    const core::EditorRole& role, Entity entity, bool withRenderBlocks) const {
  DesignBlockBase::initializeEntity(typeKey, services, role, entity, withRenderBlocks);
  // Has to follow the base call, so that a blend mode set up there is gone as well.
  services.get<SceneEntitiesService>().registry.remove<types::BlendMode>(entity);
  return entity;
}

void StackBlock::addComponents(SceneEntitiesService& entities, Entity entity) const {
  auto& registry = entities.registry;
  registry.emplaceOrReplace<DesignBlockKind>(entity, DesignBlockKind{"stack"});
  registry.getOrEmplace<ControlsChildLayoutTag>(entity);
}

void StackBlock::update(core::ServiceRegistry& services, Entity entity, DesignBlockContext& context) const {
  auto& entities = services.get<SceneEntitiesService>();
  auto& registry = entities.registry;
  const auto* found = std::as_const(registry).tryGet<Stack>(entity);
  if (found == nullptr) return;
  // A copy, because the writes and the block generation below may move the stored components and
  // leave the pointer dangling.
  const Stack stack = *found;
  // Taken before any spacer is made, and without generated children, so that only the stack's own
  // children are repositioned here.
  const std::vector<Entity> own = DesignBlockUtils::getNonGeneratedChildren(entity, entities);

  if (stack.axis == types::StackAxis::Depth) {
    for (const Entity child : own) {
      const auto* position = std::as_const(registry).tryGet<Position>(child);
      if (position == nullptr || !isPinnedAtOrigin(*position)) registry.emplaceOrReplace<Position>(child, pinnedAtOrigin());
    }
    // A direction left from an earlier row or column must not outlive the switch to depth.
    registry.remove<layout::FlexDirection>(entity);
    return;
  }

  for (const Entity child : own) {
    const auto* position = std::as_const(registry).tryGet<Position>(child);
    // Only the type counts: a child that is already relative keeps its offsets, while one pinned
    // by the depth axis is put back in the flow.
    if (position == nullptr || position->type != PositionType::Relative) {
      registry.emplaceOrReplace<Position>(child, inTheFlow());
    }
  }

  if (!own.empty() && stack.spacing > 0.0f) {
    // A scene without a camera counts as zoom 1 and pixel ratio 1.
    float zoom = 1.0f;
    float ratio = 1.0f;
    const Entity camera = DesignBlockUtils::findCameraOfScene(entities, DesignBlockUtils::findRootScene(entities));
    if (camera != ecs::nullEntity) {
      if (const auto* props = std::as_const(registry).tryGet<Camera>(camera)) {
        zoom = props->zoomLevel;
        ratio = props->pixelRatio;
      }
    }
    const float spacing =
        effectiveStackSpacing(stack, engineRenderMode(services) == 0, zoom, ratio, worldScaleOf(registry, entity));
    auto* children = registry.tryGet<scene::Children>(entity);
    if (children != nullptr && children->value.size() >= 2 && context.generateDesignBlock) {
      // Each insertion moves the next child one place up, hence the step of two and the size read
      // anew each round. A, B, C becomes A, s, B, C at i = 1 and A, s, B, s, C at i = 3; at i = 5
      // the loop ends with no spacer after the last child. Every entry counts as a child, so the
      // list must hold no spacers from an earlier pass.
      for (std::size_t i = 1; i < registry.get<scene::Children>(entity).value.size(); i += 2) {
        const Entity spacer = context.generateDesignBlock(kSpacerTypeKey);
        // The spacers made so far stay; the remaining gaps go without.
        if (spacer == ecs::nullEntity || !registry.valid(spacer)) break;
        registry.emplaceOrReplace<SpacerTag>(spacer);
        // Equal on both sides, so the same spacer serves a row and a column.
        registry.emplaceOrReplace<layout::Size>(spacer, layout::Size(spacing, spacing));
        registry.emplaceOrReplace<Position>(spacer, inTheFlow());
        registry.emplaceOrReplace<DisableSelectionTag>(spacer);
        // Fetched again after the generation, which may have moved the list.
        auto& list = registry.get<scene::Children>(entity).value;
        // Generation may already have listed the spacer; it goes at i.
        std::erase(list, spacer);
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(i, list.size())), spacer);
        registry.emplaceOrReplace<scene::Parent>(spacer, scene::Parent{entity});
      }
      // The list was changed in place through a reference; this patch marks it as updated once,
      // after all the insertions.
      registry.patch<scene::Children>(entity);
    }
  }

  const auto direction = stack.axis == types::StackAxis::Vertical ? layout::FlexDirection::Column : layout::FlexDirection::Row;
  registry.emplaceOrReplace<layout::FlexDirection>(entity, direction);
}

void StackBlock::serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive, Entity entity) const {
  const auto* found = services.get<SceneEntitiesService>().registry.tryGet<Stack>(entity);
  const Stack stack = found != nullptr ? *found : Stack{};
  types::jsonfields::writeVersion(archive, 2);
  types::jsonfields::writeUint(archive, "axis", static_cast<std::uint32_t>(stack.axis));
  types::jsonfields::writeFloat(archive, "spacing", stack.spacing);
  types::jsonfields::writeBool(archive, "spacingInScreenspace", stack.spacingInScreenspace);
}

void StackBlock::deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive, Entity entity) const {
  auto& registry = services.get<SceneEntitiesService>().registry;
  // Edited as a copy and stored at the end, so a read that fails halfway leaves the block's stack
  // unchanged.
  Stack stack = registry.allOf<Stack>(entity) ? registry.get<Stack>(entity) : Stack{};
  const std::int16_t version = types::jsonfields::readVersion(archive);
  stack.axis = types::jsonfields::readEnum(archive, "axis", types::StackAxis::Depth);
  stack.spacing = types::jsonfields::readFloat(archive, "spacing");
  // Version 1 has no such key, and its spacing counts as meant on screen.
  stack.spacingInScreenspace = version >= 2 ? types::jsonfields::readBool(archive, "spacingInScreenspace") : true;
  registry.emplaceOrReplace<Stack>(entity, stack);
}

// Loading ends as initializeEntity does, with no blend mode on the stack.
void StackBlock::postDeserialize(core::ServiceRegistry& services, Entity entity) const {
  services.get<SceneEntitiesService>().registry.remove<types::BlendMode>(entity);
}

}  // namespace qor::designblocks
