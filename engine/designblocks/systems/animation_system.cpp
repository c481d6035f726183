/*
 * Each update first settles whether animations run, comparing the wanted state with the flag kept
 * in EngineState, and only then touches the scene. It wipes all animated results, fills each
 * block's overrides, turns them into copies, and rebuilds transforms once at the end. EngineState
 * and the edit mode live in the main registry, while blocks and their copies live in the scene's
 * registry.
 */
#include "engine/designblocks/systems/animation_system.h"

#include <vector>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/animations/block_animation.h"
#include "engine/designblocks/base/world_transform.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/animated_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"

namespace qor::animation {

namespace {

using designblocks::DesignBlockFrame;

template <typename T>
void writeCopy(ecs::Registry& registry, ecs::Entity block, const T& value) {
  registry.emplaceOrReplace<Animated<T>>(block, Animated<T>(value));
}

// Cleared for the whole registry rather than per block, so a block that lost its animation or is
// skipped this frame keeps no stale copy.
void clearAnimationResults(ecs::Registry& registry) {
  registry.clear<AnimationOverrides>();
  registry.clear<Animated<DesignBlockFrame>>();
  registry.clear<Animated<scene::LocalToParent>>();
  registry.clear<Animated<scene::LocalToWorld>>();
  registry.clear<Animated<scene::EulerRotation>>();
  registry.clear<Animated<scene::Scale>>();
  registry.clear<Animated<types::Opacity>>();
  registry.clear<Animated<types::Crop>>();
}

// Every hierarchy, roots (Children without Parent) first, parents before
// their children. The walk is bounded by the number of entities, so a
// cycle of children cannot hang it.
void updateAnimatedTransforms(designblocks::SceneEntitiesService& entities) {
  auto& registry = entities.registry;
  std::vector<ecs::Entity> stack;
  for (const ecs::Entity e : registry.view<scene::Children>()) {
    if (!registry.allOf<scene::Parent>(e)) stack.push_back(e);
  }
  std::size_t budget = registry.alive() + 1;
  while (!stack.empty() && budget-- > 0) {
    const ecs::Entity e = stack.back();
    stack.pop_back();
    // A list of children may still name a destroyed entity.
    if (!registry.valid(e)) continue;
    scene::updateAnimatedLocalToWorld(e, entities);
    if (const auto* children = std::as_const(registry).tryGet<scene::Children>(e)) {
      // Pushed in reverse so that the first child is popped first: children A, B, C are visited in
      // that order.
      for (auto it = children->value.rbegin(); it != children->value.rend(); ++it) stack.push_back(*it);
    }
  }
}

}  // namespace

bool writeAnimatedCopies(ecs::Registry& registry, ecs::Entity block) {
  const auto* found = std::as_const(registry).tryGet<AnimationOverrides>(block);
  if (found == nullptr) return false;
  const AnimationOverrides o = *found;
  bool changed = false;
  // Only the overridden axis is replaced: an origin of (10, 20) with positionX 50 gives a copy at
  // (50, 20). A block without a frame gets no copy and does not ask for new transforms.
  if ((o.positionX || o.positionY) && registry.allOf<DesignBlockFrame>(block)) {
    DesignBlockFrame frame = registry.get<DesignBlockFrame>(block);
    if (o.positionX) frame.origin.x = *o.positionX;
    if (o.positionY) frame.origin.y = *o.positionY;
    writeCopy(registry, block, frame);
    changed = true;
  }
  if (o.rotation) {
    // The copy holds the z angle alone; x and y become 0 whatever the block's own rotation says.
    writeCopy(registry, block, scene::EulerRotation{glm::vec3(0.0f, 0.0f, *o.rotation)});
    changed = true;
  }
  if (o.scaleX || o.scaleY) {
    const auto* own = std::as_const(registry).tryGet<scene::Scale>(block);
    // The axes not overridden come from the block's own scale, or are 1 without one: scaleX 2
    // alone then gives (2, 1, 1).
    scene::Scale scale{own != nullptr ? own->value : glm::vec3(1.0f)};
    if (o.scaleX) scale.value.x = *o.scaleX;
    if (o.scaleY) scale.value.y = *o.scaleY;
    writeCopy(registry, block, scale);
    changed = true;
  }
  if (o.opacity) writeCopy(registry, block, types::Opacity{*o.opacity});
  return changed;
}

void AnimationSystem::update(core::ServiceRegistry& services) const {
  auto& entities = services.get<designblocks::SceneEntitiesService>();
  auto* main = services.getService<entities::MainEntitiesService>();
  auto* types = services.getService<designblocks::DesignBlocksRegistry>();
  if (main == nullptr || types == nullptr) return;
  auto& registry = entities.registry;
  // A copy, so the old flag can still be compared after the singleton is patched.
  const EngineState state = getSingletonComponent<EngineState>(main->registry);
  const bool active = blockAnimationsActive(services);
  // Off now and off before: the results were already cleared on the frame that switched off.
  if (!active && !state.blockAnimationsActive) return;
  if (state.blockAnimationsActive != active) {
    const auto& storage = main->registry.storage<EngineState>();
    main->registry.patch<EngineState>(storage.at(storage.size() - 1),
                                      [active](EngineState& s) { s.blockAnimationsActive = active; });
  }
  // Has to come before the return below, as this is what removes the last copies when animations
  // switch off.
  clearAnimationResults(registry);
  if (!active) return;

  const std::string& mode = getSingletonComponent<editor::EditorState>(main->registry).editMode;
  const bool skipSelected = mode == "qor/editMode/crop" || mode == "qor/editMode/text";
  const bool exporting = state.mode == 1;
  // Gathered first, so that no view is being iterated while the loop writes components.
  std::vector<ecs::Entity> blocks;
  for (const ecs::Entity e : registry.view<BlockAnimations>()) blocks.push_back(e);
  bool changed = false;
  for (const ecs::Entity block : blocks) {
    if (!registry.valid(block)) continue;
    if (skipSelected && registry.allOf<selection::SelectedTag>(block)) continue;
    applyBlockAnimations(entities, *types, block, localAnimationTime(registry, block), exporting);
    // The call stands on the right of |=, which does not short-circuit, so copies are written for
    // later blocks too.
    changed |= writeAnimatedCopies(registry, block);
  }
  // Waits for all blocks, because a block's world transform also depends on the copies of its
  // ancestors.
  if (changed) updateAnimatedTransforms(entities);
}

}  // namespace qor::animation
