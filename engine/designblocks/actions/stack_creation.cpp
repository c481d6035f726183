/*
 * Builds a stack in one call: the block is created from its type key, made unselectable, given a
 * default Size and put under its parent, and only then are the axis and spacing written in a
 * single patch. The layout value is translated to an axis first, so a layout without an axis still
 * gives a stack with the spacing asked for.
 */
#include "engine/designblocks/actions/stack_creation.h"

#include <optional>

#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/layout/layout_components.h"
#include "engine/types/enums.h"

namespace qor::designblocks {
namespace {

constexpr const char* kStackTypeKey = "//velmar.qor/stack";

// The stack axis of a stack layout; none for the free layout.
std::optional<types::StackAxis> axisOf(types::SceneLayout layout) {
  // Any value not listed here, Free included, gives no axis.
  switch (layout) {
    case types::SceneLayout::VerticalStack: return types::StackAxis::Vertical;
    case types::SceneLayout::HorizontalStack: return types::StackAxis::Horizontal;
    case types::SceneLayout::DepthStack: return types::StackAxis::Depth;
    default: return std::nullopt;
  }
}

}  // namespace

ecs::Entity createStack(core::ServiceRegistry& services, ecs::Entity parent, types::SceneLayout layout,
                        bool spacingInScreenspace, float spacing) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  auto& reg = entities.registry;
  // The patch below adds no Stack itself, so it relies on the created block already having one.
  const ecs::Entity stack = DesignBlockActions::createBlock(services, kStackTypeKey);
  reg.getOrEmplace<DisableSelectionTag>(stack);
  reg.emplaceOrReplace<layout::Size>(stack, layout::Size{});
  (void)DesignBlockActions::addToParent(entities, stack, parent);
  const std::optional<types::StackAxis> axis = axisOf(layout);
  reg.patch<Stack>(stack, [&](Stack& s) {
    // Without an axis, as for Free, the one the block was created with stays.
    if (axis) s.axis = *axis;
    s.spacing = spacing;
    s.spacingInScreenspace = spacingInScreenspace;
  });
  return stack;
}

}  // namespace qor::designblocks
