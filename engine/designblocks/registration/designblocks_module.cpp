/*
 * Sets up the design-block part of an engine and carries out the command that changes a scene's
 * layout. initialize adds the services, then the block types, then the reflection data once per
 * process, and last the command, whose body is changeLayout. The block type and command registries
 * are fetched and not created here, so both must be among the services beforehand. changeLayout
 * makes all its checks before its first write, then adjusts the stacks, then stores the layout,
 * and gives one answer on every path.
 */
#include "engine/designblocks/registration/designblocks_module.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets/asset_registry.h"
#include "engine/commands/command_registry.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/designblocks/actions/stack_creation.h"
#include "engine/designblocks/blocks/design/page_duration_tracker.h"
#include "engine/designblocks/blocks/design/page_number_tracker.h"
#include "engine/designblocks/blocks/design/timeline_blocks.h"
#include "engine/designblocks/base/block_state_service.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/designblocks/registration/block_type_registration.h"
#include "engine/designblocks/registration/designblocks_reflection.h"
#include "engine/designblocks/blocks/text/text_reflection.h"
#include "engine/designblocks/blocks/effects/effect_reflection.h"
#include "engine/designblocks/systems/design_blocks_system.h"
#include "engine/designblocks/systems/design_blocks_walk_tracker.h"
#include "engine/designblocks/playback/playback_frame_tracker.h"
#include "engine/designblocks/systems/page_work_tracker.h"
#include "engine/designblocks/systems/post_layout_change_tracker.h"
#include "engine/designblocks/systems/post_layout_system.h"
#include "engine/designblocks/systems/property_sync_system.h"
#include "engine/designblocks/systems/text_change_tracker.h"
#include "engine/entities/entities_service.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"
#include "engine/reflection/meta_type.h"
#include "engine/result/error.h"

namespace qor::designblocks {

namespace {

using reflection::MetaType;

constexpr const char* kStackKey = "//velmar.qor/stack";
constexpr const char* kPageKey = "//velmar.qor/page";
// Indexed by argument position and used for the text of the type error. The order must match the
// pointers collected in changeLayout and the types listed in registerChangeLayoutCommand.
constexpr const char* kArgumentTypeNames[] = {"qor::entities::Entity", "qor::types::SceneLayout", "float", "bool"};

// A caller may pass an empty callback; the outcome, error or not, is then dropped.
void answer(const commands::CallbackFn& callback, const Result<ecs::MetaAny>& outcome) {
  if (callback) callback(outcome);
}

// Everything but Free counts as stacked, so a layout added to the enum later would be treated as
// stacked without a change here.
bool isStacked(types::SceneLayout layout) { return layout != types::SceneLayout::Free; }

bool hasTypeKey(const ecs::Registry& registry, Entity entity, const char* key) {
  const auto* type = std::as_const(registry).tryGet<DesignBlockType>(entity);
  // An entity without a type component is simply no match, which lets callers pass any child
  // unchecked.
  return type != nullptr && type->key == key;
}

// The direct children of `parent` whose type key is `key`, in child order.
std::vector<Entity> childrenOfType(const ecs::Registry& registry, Entity parent, const char* key) {
  std::vector<Entity> found;
  const auto* children = std::as_const(registry).tryGet<scene::Children>(parent);
  if (children == nullptr) return found;
  for (Entity child : children->value) {
    if (hasTypeKey(registry, child, key)) found.push_back(child);
  }
  return found;
}

// Writes the stack's axis (when the layout is a stacked one) and spacing,
// announcing the change.
void writeStackProps(ecs::Registry& registry, Entity stack, types::SceneLayout layout, float spacing,
                     bool spacingInScreenspace) {
  // Makes sure the component exists before patch changes it, so a stack entity without one gets
  // one.
  registry.getOrEmplace<Stack>(stack);
  registry.patch<Stack>(stack, [&](Stack& props) {
    // If the layout has no axis of its own, the stack keeps the axis it had, while the spacing
    // below is still written.
    if (auto axis = stackAxisForSceneLayout(static_cast<std::uint32_t>(layout))) props.axis = *axis;
    props.spacing = spacing;
    props.spacingInScreenspace = spacingInScreenspace;
  });
}

}  // namespace

void DesignBlocksModule::initialize(core::ServiceRegistry& services) {
  services.add(std::make_unique<DesignBlockStateService>());
  services.add(std::make_unique<PostLayoutChangeTracker>());
  services.add(std::make_unique<DesignBlocksWalkTracker>());
  services.add(std::make_unique<PageDurationTracker>());
  services.add(std::make_unique<PageNumberTracker>());
  services.add(std::make_unique<PageWorkTracker>());
  services.add(std::make_unique<PlaybackFrameTracker>());
  services.add(std::make_unique<TextChangeTracker>());
  // Fetched, not added: the registry comes from earlier start-up, and the types already in it are
  // visited by the forEach below as well.
  auto& types = services.get<DesignBlocksRegistry>();
  // Stands outside the once-only block because each engine has its own registry to fill. It must
  // come before that block, since forEach reaches only types already registered.
  registerDesignBlocksModuleBlockTypes(types);
  // The reflection records belong to the process, and registering them
  // again changes nothing: its first engine registers them, the groups
  // first, then what the block types keep with their classes.
  static std::once_flag reflectionRegistered;
  // The lambda may hold a reference to the local registry because call_once runs it before
  // returning. An engine starting at the same time on another thread waits here until the first
  // has finished, so neither goes on with half the records.
  std::call_once(reflectionRegistered, [&types] {
    registerDesignBlocksReflection();
    types.forEach([](IDesignBlock& type) { type.registerPropsReflection(); });
  });
  registerChangeLayoutCommand(services);
}

// Has no guard of its own; the once flag in initialize is what keeps it to a single run there.
void registerDesignBlocksReflection() {
  registerCommonBlockReflection();
  registerEffectReflection();
  registerShapeAndPageReflection();
  registerTextReflection();
  registerTrackPathAndGroupReflection();
}

void registerChangeLayoutCommand(core::ServiceRegistry& services) {
  auto& registry = services.get<commands::CommandRegistry>();
  // The position of each type is the position at which changeLayout reads that argument, so the
  // two have to change together.
  std::vector<MetaType> argumentTypes{MetaType::fromType<Entity>(), MetaType::fromType<types::SceneLayout>(),
                                      MetaType::fromType<float>(), MetaType::fromType<bool>()};
  registry.add(std::string(kChangeLayoutCommand),
               std::make_unique<commands::Command>(std::move(argumentTypes), MetaType::fromType<void>(),
                                                   &changeLayout));
}

void changeLayout(core::ServiceRegistry& services, const commands::Arguments& arguments,
                  commands::CallbackFn callback) {
  // The command path checks count and types before the body runs; a direct
  // call with anything else is refused all the same.
  if (arguments.size() != 4) {
    answer(callback, makeError(ErrorId::EDITOR_COMMAND_WRONG_ARG_COUNT,
                               {{"received", static_cast<std::int64_t>(arguments.size())},
                                {"command", std::string(kChangeLayoutCommand)},
                                {"expected", std::int64_t{4}}}));
    return;
  }
  const Entity* sceneArgument = arguments[0].tryCast<Entity>();
  const auto* layoutArgument = arguments[1].tryCast<types::SceneLayout>();
  const float* spacingArgument = arguments[2].tryCast<float>();
  const bool* screenSpaceArgument = arguments[3].tryCast<bool>();
  // The casts give null for an argument of another type, and collecting the pointers lets one loop
  // check them in order. Only the first mismatch is reported: an int given as the spacing leaves
  // given[2] null, so the error names index 2 and expects "float".
  const void* given[] = {sceneArgument, layoutArgument, spacingArgument, screenSpaceArgument};
  for (std::size_t index = 0; index < 4; ++index) {
    if (given[index] != nullptr) continue;
    answer(callback, makeError(ErrorId::EDITOR_COMMAND_ARG_TYPE_MISMATCH,
                               {{"index", static_cast<std::int64_t>(index)},
                                {"command", std::string(kChangeLayoutCommand)},
                                {"expectedType", std::string(kArgumentTypeNames[index])},
                                {"actualType", std::string(arguments[index].type().name())}}));
    return;
  }
  const Entity sceneBlock = *sceneArgument;
  const types::SceneLayout layout = *layoutArgument;
  const float spacing = *spacingArgument;
  const bool spacingInScreenspace = *screenSpaceArgument;

  auto& registry = services.get<SceneEntitiesService>().registry;
  // A stale or destroyed entity is caught before its components are looked up, and gets a
  // different error from a living entity that is no scene.
  if (!registry.valid(sceneBlock)) {
    answer(callback, makeError(ErrorId::SCENE_ENTITY_INVALID));
    return;
  }
  const auto* props = std::as_const(registry).tryGet<SceneProps>(sceneBlock);
  if (props == nullptr) {
    answer(callback, makeError(ErrorId::SCENE_ENTITY_NOT_A_SCENE));
    return;
  }
  // Copied out of the component, so the decisions below do not depend on the pointer while
  // entities and components are being changed.
  const types::SceneLayout current = props->layout;
  if (isStacked(current) && !isStacked(layout)) {
    answer(callback, makeError(ErrorId::BLOCK_AUTO_TO_FREE_LAYOUT_UNSUPPORTED));
    return;
  }

  if (!isStacked(current) && isStacked(layout)) {
    // The pages are collected before the stack is created, into a list of their own. Moving a page
    // changes the scene's children, and walking those directly would mean iterating over a list
    // while it changes. A scene without pages still gets a stack, which stays empty.
    const std::vector<Entity> pages = childrenOfType(registry, sceneBlock, kPageKey);
    const Entity stack = createStack(services, sceneBlock, layout, spacingInScreenspace, spacing);
    // The result of each move is discarded, so the answer to the command does not depend on it.
    for (Entity page : pages) (void)DesignBlockActions::addToParent(services.get<SceneEntitiesService>(), page, stack);
  } else if (isStacked(current) && isStacked(layout)) {
    // Only stacks directly below the scene are updated. With several, all get the same axis and
    // spacing; with none, just the scene's layout changes.
    for (Entity stack : childrenOfType(registry, sceneBlock, kStackKey)) {
      writeStackProps(registry, stack, layout, spacing, spacingInScreenspace);
    }
  }
  // Written last, so whoever is told of the new layout finds the stacks already in place. A change
  // from free to free skips both branches above and comes straight here, leaving the spacing
  // arguments unused.
  registry.patch<SceneProps>(sceneBlock, [layout](SceneProps& scene) { scene.layout = layout; });
  answer(callback, ecs::MetaAny());
}

}  // namespace qor::designblocks
