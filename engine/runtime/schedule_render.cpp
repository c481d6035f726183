// Entries 24 to 33: the external pending state to render tag system, the
// render group with its condition and triggers, and the end-of-frame
// systems. The engine draws on demand: the render group runs only while a
// render request exists (a blit, export or pending-done tag) and one of its
// watched changes arrived since it last ran.
#include <memory>
#include <vector>

#include "engine/archives/archival_system.h"
#include "engine/assets/asset_registry.h"
#include "engine/commands/command_systems.h"
#include "engine/compute/compute_context.h"
#include "engine/compute/skia_compute_service.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/base/block_state_service.h"
#include "engine/designblocks/systems/animation_system.h"
#include "engine/designblocks/systems/design_blocks_system.h"
#include "engine/designblocks/systems/post_layout_system.h"
#include "engine/designblocks/systems/property_sync_system.h"
#include "engine/editor/selection/selection_and_hover_visualization_system.h"
#include "engine/editor/text/text_edit_render_prepare_system.h"
#include "engine/entities/component_remove_system.h"
#include "engine/entities/entity_destroy_system.h"
#include "engine/entities/functional_system.h"
#include "engine/entities/system_group.h"
#include "engine/entities/system_update_dependencies.h"
#include "engine/layout/layout_systems.h"
#include "engine/model/animation/animation_kinds.h"
#include "engine/model/animation/block_animation_records.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/compute/blit_components.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/block_state_components.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/placeholders.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/scene/scene_render_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/model/snapping/snapping_components.h"
#include "engine/model/text/text_editing_components.h"
#include "engine/model/types/component_values.h"
#include "engine/render/blit_to_screen_system.h"
#include "engine/render/scene_render_system.h"
#include "engine/resources/resource_watchdog.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/schedule.h"
#include "engine/scene/scene_properties_changed_system.h"
#include "engine/scene/sorting_order_system.h"
#include "engine/selection/auto_select_page.h"
#include "engine/selection/hit_test_result_to_selection.h"
#include "engine/selection/multi_selection_frame.h"
#include "engine/snapping/snapping_cleanup_system.h"
#include "engine/tracking/tracking_service.h"

namespace qor::schedule {

namespace {

using entities::MainEntitiesService;
using entities::SceneEntitiesService;
using entities::SystemGroup;

// A render is requested: the frame is to be presented, a scene is set up for
// export, or a pending block finished loading. The export's mark on the
// scene says so, not a request: the condition is asked before any system
// of the pass runs, and in the ordinary passes an export spans too.
bool renderNeeded(core::ServiceRegistry& services) {
  // One tagged entity anywhere in the scene is enough for any of the three tests. With none of
  // them present the group stays idle, however many of its watched components changed, and those
  // changes wait for the next request.
  auto& scene = services.get<SceneEntitiesService>();
  return registryHas<compute::BlitToScreenTag>(scene) || registryHas<scene::ExportSceneTag>(scene) ||
         registryHas<designblocks::PendingDoneTag>(scene);
}

// Tags every block with an external pending state for rendering, the last
// stored first; a block that carries the tag already is left alone.
void tagExternallyPendingBlocks(SceneEntitiesService& scene) {
  // A null storage means that there is no pending block to tag, so the pass ends here without
  // touching the registry.
  const auto* pending = scene.registry.findStorage<designblocks::ExternalPendingState>();
  if (pending == nullptr) return;
  // The entities are copied out before the loop, so that whatever an emplace below sets off cannot
  // disturb the iteration over the pending storage.
  const std::vector<entities::Entity> blocks(pending->begin(), pending->end());
  for (const entities::Entity block : blocks) {
    // Both checks protect the emplace: an entity of the copied list has to be still alive, and
    // emplace is meant for a component the entity does not have yet.
    if (scene.registry.valid(block) && !scene.registry.allOf<designblocks::NeedsRenderTag>(block)) {
      // The render group watches this tag, so adding it counts as a change. It does not request a
      // render by itself, since the group's condition looks at other tags.
      scene.registry.emplace<designblocks::NeedsRenderTag>(block);
    }
  }
}

// Advances the tracking service's requests.
void updateTracking(core::ServiceRegistry& services) { services.get<tracking::TrackingService>().update(); }

// The group is built in three steps: the condition that asks for a request, the list of changes
// that count, and the systems that do the work. A component type that affects the picture but is
// not listed here would change without a redraw. The result is shared, because the caller stores
// it in the schedule and in another group's ignore list.
std::shared_ptr<SystemGroup> renderGroup(ScheduleContext& context) {
  SceneEntitiesService& scene = context.scene;
  MainEntitiesService& main = context.main;
  auto group = std::make_shared<SystemGroup>("Render System Group");
  // The lambda holds a plain pointer, so the service registry has to outlive the group. The answer
  // is worked out anew at each call, since requests come and go between passes.
  group->condition = [services = &context.services] { return renderNeeded(*services); };

  // Block content, geometry and interaction.
  group->addUpdateDependency<designblocks::NeedsRenderTag>(scene);
  // This tag also satisfies the condition, so a block that finishes loading is request and change
  // in one and gets drawn with no other event.
  group->addUpdateDependency<designblocks::PendingDoneTag>(scene);
  // The dependency is declared on the base type of the block properties, not on a single component
  // type like its neighbours.
  group->addUpdateDependencyForBaseType<designblocks::BaseDesignBlockProps>(scene);
  group->addUpdateDependency<designblocks::CommonDesignBlockProps>(scene);
  group->addUpdateDependency<layout::Position>(scene);
  group->addUpdateDependency<layout::Size>(scene);
  group->addUpdateDependency<scene::EulerRotation>(scene);
  group->addUpdateDependency<scene::Children>(scene);
  group->addUpdateDependency<scene::GizmoParent>(scene);
  group->addUpdateDependency<selection::HoveringTag>(scene);
  group->addUpdateDependency<selection::SelectedTag>(scene);
  group->addUpdateDependency<snapping::FinishSnappingTag>(scene);
  group->addUpdateDependency<editor::HandleTag>(scene);
  group->addUpdateDependency<editor::HoveredHandleTag>(scene);
  group->addUpdateDependency<editor::HandleInvisibleTag>(scene);

  // Edit modes, appearance, placeholders, animations and global state.
  group->addUpdateDependency<editor::CropEditTag>(scene);
  group->addUpdateDependency<editor::CropIsBeingEditedTag>(scene);
  group->addUpdateDependency<editor::TextIsBeingEditedTag>(scene);
  group->addUpdateDependency<editor::TransformIsBeingEditedTag>(scene);
  group->addUpdateDependency<selection::HideHandlesAndOutline>(scene);
  group->addUpdateDependency<designblocks::ClippedTag>(scene);
  group->addUpdateDependency<designblocks::DesignBlockEffectsStack>(scene);
  group->addUpdateDependency<designblocks::Blur>(scene);
  group->addUpdateDependency<designblocks::PlaybackTime>(scene);
  group->addUpdateDependency<text::TextEditingState>(scene);
  context.dependOnTemplateVariables(*group);
  // Settings and engine state live in the main registry, unlike the other types watched here, so
  // these two calls take the main service. Watching them through the scene would miss their
  // changes.
  group->addUpdateDependency<settings::QORSettings>(main);
  // Pausing or resuming the application updates this component, which makes the switch count as a
  // change.
  group->addUpdateDependency<EngineState>(main);
  group->addUpdateDependency<designblocks::DisabledTag>(scene);
  group->addUpdateDependency<designblocks::IsPlaceholderTag>(scene);
  group->addUpdateDependency<designblocks::PlaceholderControls>(scene);
  group->addUpdateDependency<designblocks::PlaceholderBehavior>(scene);
  group->addUpdateDependency<animation::BlockAnimations>(scene);
  group->addUpdateDependency<animation::AnimationEasing>(scene);
  group->addUpdateDependency<animation::TextAnimationProps>(scene);
  group->addUpdateDependency<designblocks::DisableSelectionTag>(scene);
  group->addUpdateDependency<designblocks::DisableHighlightTag>(scene);

  // A new presentation or export request renders even when nothing else
  // changed since the last render.
  group->addUpdateDependency<compute::BlitToScreenTag>(scene);
  group->addUpdateDependency<scene::ExportSceneTag>(scene);

  // The systems are added in working order: animation values, selection visuals and text editing
  // are prepared first, then the scene is drawn, then the result is presented. Putting the blit
  // ahead of the scene render would present the picture of an earlier pass.
  group->addSystem(std::make_unique<animation::AnimationSystem>());
  group->addSystem(std::make_unique<editor::SelectionAndHoverVisualizationSystem>());
  group->addSystem(std::make_unique<editor::TextEditRenderPrepareSystem>());
  group->addSystem(std::make_unique<editor::SceneRenderSystem>());
  group->addSystem(std::make_unique<compute::BlitToScreenSystem>());
  return group;
}

}  // namespace

// The order of these entries carries meaning. Pending blocks are tagged before the render group
// looks for changes, and the tags and the blit request are removed after it has used them. Page
// selection comes last, when entities due for destruction are gone.
void addRenderAndEndOfFrameEntries(ScheduleContext& context) {
  SceneEntitiesService& scene = context.scene;
  MainEntitiesService& main = context.main;

  // A block that stays pending is tagged again in each pass, because a later entry clears the tag
  // from the whole scene.
  context.append(std::make_shared<entities::FunctionalSystem>(
      [scene = &scene](core::ServiceRegistry&) { tagExternallyPendingBlocks(*scene); },
      "External pending state to render tag system"));

  std::shared_ptr<SystemGroup> render = renderGroup(context);
  context.append(render);
  // Changes made while the render group draws do not make the design-block
  // group run again.
  if (context.designBlocksGroup) context.designBlocksGroup->ignoredSystems.push_back(render);

  auto watchdog = std::make_unique<resource::ResourceWatchdogSystem>();
  // Dependencies are set while this function still owns the system, since the next line moves it
  // into the context. The variant for non-generated blocks is used here, while the render group
  // watches the same base type without that limit.
  watchdog->addUpdateDependencyForBaseTypeNonGenerated<designblocks::BaseDesignBlockProps>(scene);
  context.addSystem(std::move(watchdog));

  // It stands behind the render group, so in a pass that draws, the callbacks come after the
  // drawing.
  context.addSystem(std::make_unique<commands::CommandCallbackSystem>());

  // The lambda ignores the registry it is handed and uses the captured one, which therefore has to
  // outlive the schedule entry.
  context.append(std::make_shared<entities::FunctionalSystem>(
      [services = &context.services](core::ServiceRegistry&) { updateTracking(*services); },
      "Tracking service request state update"));

  context.append(std::make_shared<entities::FunctionalSystem>(
      [scene = &scene](core::ServiceRegistry&) {
        // Clearing has to wait until the render group has run: done earlier, a finished block
        // would lose its only request. Left out, the condition would stay true in later passes.
        scene->registry.clear<designblocks::PendingDoneTag>();
        // Once the tag is gone, the next pass can add it again, and that addition is a fresh
        // change for the render group.
        scene->registry.clear<designblocks::NeedsRenderTag>();
      },
      "Clean pending done and needs render tags"));

  context.addSystem(std::make_unique<snapping::SnappingCleanupSystem>());
  // Destruction follows the drawing and the clearing of tags, so the entries before it still find
  // the entities in place.
  context.addSystem(std::make_unique<entities::EntityDestroySystem>());
  // A blit request lasts for one pass. If the tag stayed, the render condition would hold on
  // without a new request.
  context.addSystem(std::make_unique<entities::ComponentRemoveSystem<compute::BlitToScreenTag>>());

  auto autoSelectPage = std::make_unique<selection::AutoSelectPageSystem>();
  autoSelectPage->addUpdateDependency<selection::SelectedTag>(scene);
  autoSelectPage->addUpdateDependency<entities::EntityDestroyTag>(scene);
  autoSelectPage->addUpdateDependency<scene::Parent>(scene);
  autoSelectPage->addUpdateDependency<settings::QORSettings>(main);
  autoSelectPage->addUpdateDependency<editor::DragState>(scene);
  // Page selection is held back while any drag is in progress. The drag state is among the watched
  // types too, so the drag itself counts as a reason to look again.
  autoSelectPage->condition = [scene = &scene] { return !registryHas<editor::DragState>(*scene); };
  context.addSystem(std::move(autoSelectPage));
}

}  // namespace qor::schedule
