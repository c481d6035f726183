// Update dependencies of the schedule: an update without changes runs no
// pass at all, and a watched change wakes exactly the objects that watch it
// (beside those that watch the engine update marker, which every pass that
// runs patches); the render group draws on demand.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/archives/archival_system.h"
#include "engine/assets/asset_registry.h"
#include "engine/designblocks/base/block_state_service.h"
#include "engine/designblocks/systems/design_blocks_system.h"
#include "engine/designblocks/systems/post_layout_system.h"
#include "engine/designblocks/systems/property_sync_system.h"
#include "engine/editor/selection/drag_selection.h"
#include "engine/editor/selection/hover_highlight_system.h"
#include "engine/editor/selection/multi_selection_system.h"
#include "engine/editor/selection/selection_system.h"
#include "engine/entities/functional_system.h"
#include "engine/hittest/hit_test_data_systems.h"
#include "engine/hittest/hit_test_system.h"
#include "engine/hittest/request_conversion.h"
#include "engine/layout/layout_systems.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/block_state_components.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/model/designblocks/solid_color_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/inputs/input_state.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/scene/scene_render_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/model/types/component_values.h"
#include "engine/render/alpha_coverage_system.h"
#include "engine/runtime/tests/engine_test_support.h"
#include "engine/scene/scene_properties_changed_system.h"
#include "engine/scene/sorting_order_system.h"
#include "engine/selection/auto_select_page.h"
#include "engine/selection/hit_test_result_to_selection.h"
#include "engine/selection/input_system.h"
#include "engine/selection/multi_selection_frame.h"
#include "engine/text/template_strings_service.h"
#include "engine/types/value_types.h"

namespace qor {
namespace {

using testing::EngineHarness;
using Names = std::set<std::string>;

// An engine after its first updates: every gated object has run once.
class WarmEngine {
 public:
  // The tests start from this settled state. The names are collected once, so an object scheduled
  // later is not in `gated` and would not be reported.
  WarmEngine() {
    harness.engine().update();
    harness.engine().update();
    gated = testing::gatedNames(harness.systems());
  }

  // The gated objects that run in the next update.
  Names gatedRunningInNextUpdate() {
    // A call runs one update and thereby uses up the pending changes. A new recorder per call
    // limits the result to that update: right after a change a first call gives the woken objects
    // and a second call an empty set.
    testing::RunRecorder recorder(harness.systems());
    harness.engine().update();
    return recorder.ranGated(gated);
  }

  template <typename T>
  void patchSingleton() {
    // The patch passes no function, so the value stays the same and just the change is signalled.
    // The storage must hold at least one entry; with a single one, size() - 1 is index 0.
    auto& registry = harness.main().registry;
    const auto& storage = registry.storage<T>();
    registry.patch<T>(storage.at(storage.size() - 1));
  }

  EngineHarness harness;
  Names gated;
};

// Every pass that runs patches the engine update marker first, which wakes
// the video group and the automatic transform mode.
const Names kEveryUpdate{"Video", "qor::editor::AutoTransformModeSystem"};

Names withEveryUpdate(Names names) {
  names.insert(kEveryUpdate.begin(), kEveryUpdate.end());
  return names;
}

TEST(EngineDependenciesTest, AnUpdateWithoutChangesRunsNothingGated) {
  // Not even the names in kEveryUpdate are expected here: without a change no pass runs, so the
  // marker is not patched.
  WarmEngine warm;
  EXPECT_EQ(warm.gatedRunningInNextUpdate(), Names{});
  EXPECT_EQ(warm.gatedRunningInNextUpdate(), Names{});
}

TEST(EngineDependenciesTest, AWatchedChangeWakesExactlyItsWatchers) {
  struct Case {
    const char* change;
    std::function<void(WarmEngine&)> make;
    Names woken;
  };
  // The cases that add a component use bare new entities, with no block type or parent, since a
  // watcher reacts to the kind of component and the registry it sits in. `woken` leaves out the
  // objects of kEveryUpdate, which the loop adds.
  const std::vector<Case> cases = {
      {"crop of a block",
       [](WarmEngine& w) { w.harness.scene().registry.emplace<types::Crop>(w.harness.scene().registry.create()); },
       {"DesignBlocks System Group", "qor::hittest::AlphaCoverageUpdateSystem", "qor::editor::CropEditHandleSystem",
        "qor::editor::CropHandleSyncSystem"}},
      {"world matrix of a block (the rubber-band selection waits for its condition)",
       [](WarmEngine& w) {
         w.harness.scene().registry.emplace<scene::LocalToWorld>(w.harness.scene().registry.create());
       },
       {"Camera Clamping Group", "qor::editor::ZoomAutoFitSystem", "qor::editor::CameraPageSnappingSystem"}},
      {"settings update",
       [](WarmEngine& w) { w.patchSingleton<settings::QORSettings>(); },
       {"Camera Clamping Group", "DesignBlocks System Group", "Hittest Data Reset System Group",
        "qor::hittest::AlphaCoverageUpdateSystem", "qor::editor::TransformEditHandleSystem",
        "qor::editor::CropEditHandleSystem", "qor::editor::CropHandleSyncSystem", "qor::editor::VectorEditHandleSystem",
        "qor::selection::AutoSelectPageSystem", "qor::editor::PlaybackSystem"}},
      {"playback time of a block (the video group runs in every update)",
       [](WarmEngine& w) {
         w.harness.scene().registry.emplace<designblocks::PlaybackTime>(w.harness.scene().registry.create());
       },
       {"qor::editor::PlaybackSystem"}},
      {"engine state update",
       [](WarmEngine& w) { w.patchSingleton<EngineState>(); },
       {"DesignBlocks System Group"}},
      {"editor state update",
       [](WarmEngine& w) { w.patchSingleton<editor::EditorState>(); },
       {"qor::editor::ExitCropModeSystem", "qor::editor::VectorEditDragSystem", "qor::editor::ExitVectorModeSystem",
        "qor::editor::CropModeHighlightSystem", "qor::editor::TransformEditHandleSystem",
        "qor::editor::CropEditHandleSystem", "qor::editor::CropHandleSyncSystem", "qor::editor::VectorEditHandleSystem"}},
      {"input state update",
       [](WarmEngine& w) { w.patchSingleton<inputs::InputState>(); },
       {"qor::editor::HistorySnapshotRequestAfterInputStateChangeSystem", "qor::editor::HandleHoverAndClickSystem",
        "qor::editor::CropEditSystem", "qor::editor::ExitCropModeSystem", "qor::editor::VectorEditDragSystem",
        "qor::editor::ExitVectorModeSystem", "qor::editor::CameraPageSnappingSystem",
        "qor::editor::HandleDragSystem", "qor::editor::DragSelectionInitAndSyncSystem"}},
      {"selection of a block",
       [](WarmEngine& w) {
         w.harness.scene().registry.emplace<selection::SelectedTag>(w.harness.scene().registry.create());
       },
       {"DesignBlocks System Group", "qor::hittest::SelectionHitTestDataSystem",
        "qor::editor::HandleHoverAndClickSystem", "qor::editor::ExitCropModeSystem",
        "qor::editor::VectorEditDragSystem", "qor::editor::ExitVectorModeSystem",
        "qor::editor::TransformEditHandleSystem", "qor::editor::CropEditHandleSystem",
        "qor::editor::CropHandleSyncSystem", "qor::editor::VectorEditHandleSystem", "qor::selection::AutoSelectPageSystem"}},
      {"a selected tag in the main registry", [](WarmEngine& w) {
         // The watchers of the previous case look at the scene registry, so the same tag in the
         // main registry wakes none of them. The empty set still lets a pass run: the loop expects
         // the two objects of kEveryUpdate.
         w.harness.main().registry.emplace<selection::SelectedTag>(w.harness.main().registry.create());
       },
       {}},
      {"settings on a scene entity",
       [](WarmEngine& w) {
         // The mirror image of the settings case: those watchers follow the singleton in the main
         // registry, so a second QORSettings in the scene registry reaches none of them.
         w.harness.scene().registry.emplace<settings::QORSettings>(w.harness.scene().registry.create());
       },
       {}},
      {"a reflected props component (solid colour fill)",
       [](WarmEngine& w) {
         w.harness.scene().registry.emplace<designblocks::SolidColor>(w.harness.scene().registry.create());
       },
       {"DesignBlocks System Group", "qor::hittest::HitTestDataUpdateSystem",
        "qor::resource::ResourceWatchdogSystem"}},
      {"a template variable is set",
       [](WarmEngine& w) { w.harness.services().get<templates::TemplateStringsService>().setVariable("name", "x"); },
       {"DesignBlocks System Group"}},
      {"a hit-test request",
       [](WarmEngine& w) {
         w.harness.scene().registry.emplace<hittest::HitTestPoint2D>(w.harness.scene().registry.create());
       },
       {"Hittest System Group"}},
      {"the drag state of a handle (the page selection waits while it exists)",
       [](WarmEngine& w) { w.harness.scene().registry.emplace<editor::DragState>(w.harness.scene().registry.create()); },
       {"qor::editor::TransformEditSystem", "qor::editor::CropEditSystem", "qor::editor::VectorEditDragSystem",
        "qor::editor::TransformEditHandleSystem", "qor::editor::CropEditHandleSystem",
        "qor::editor::CropHandleSyncSystem"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    // An engine of its own per case, so that a change or a leftover component of one case cannot
    // wake objects in the next.
    WarmEngine warm;
    c.make(warm);
    EXPECT_EQ(warm.gatedRunningInNextUpdate(), withEveryUpdate(c.woken));
    // The second update finds the change used up: even the objects of kEveryUpdate stay idle
    // because no pass runs.
    EXPECT_EQ(warm.gatedRunningInNextUpdate(), Names{});
  }
}

TEST(EngineDependenciesTest, MutedSceneChangesWakeNothing) {
  WarmEngine warm;
  {
    // The mute ends with the inner braces, before the update, so the muted change must not be
    // delivered late either.
    entities::ComponentEventsMute mute(warm.harness.scene());
    warm.harness.scene().registry.emplace<types::Crop>(warm.harness.scene().registry.create());
  }
  // A pass still runs, so the two objects of kEveryUpdate are expected; absent are the four that
  // the unmuted crop case wakes, such as the DesignBlocks System Group.
  EXPECT_EQ(warm.gatedRunningInNextUpdate(), kEveryUpdate);
}

TEST(EngineDependenciesTest, ADueObjectWaitsForItsCondition) {
  WarmEngine warm;
  auto& scene = warm.harness.scene();
  const entities::Entity drag = scene.registry.create();
  scene.registry.emplace<editor::DragState>(drag);
  // Uses up the changes that the new DragState brings, so the next call sees just the selection.
  warm.harness.engine().update();
  // Selecting makes AutoSelectPageSystem due, as in the selection case above, but the DragState
  // holds it back.
  scene.registry.emplace<selection::SelectedTag>(scene.registry.create());
  EXPECT_FALSE(warm.gatedRunningInNextUpdate().contains("qor::selection::AutoSelectPageSystem"));
  scene.registry.remove<editor::DragState>(drag);
  // The selection was made before the previous update, so the system runs now just if it stayed
  // due while it was held back.
  EXPECT_TRUE(warm.gatedRunningInNextUpdate().contains("qor::selection::AutoSelectPageSystem"));
}

// The render group draws only while a request exists and something it
// watches changed; new blit and export requests count as such a change.
TEST(EngineDependenciesTest, RenderGroupDrawsOnDemand) {
  WarmEngine warm;
  auto& scene = warm.harness.scene();
  const std::string render = "Render System Group";

  // Due since construction, but no request yet.
  EXPECT_FALSE(warm.gatedRunningInNextUpdate().contains(render));
  scene.registry.emplace<compute::BlitToScreenTag>(scene.registry.create());
  EXPECT_TRUE(warm.gatedRunningInNextUpdate().contains(render));
  // The blit tag went at the end of that pass; a new one alone draws again.
  EXPECT_TRUE(scene.registry.storage<compute::BlitToScreenTag>().empty());
  EXPECT_FALSE(warm.gatedRunningInNextUpdate().contains(render));
  scene.registry.emplace<compute::BlitToScreenTag>(scene.registry.create());
  EXPECT_TRUE(warm.gatedRunningInNextUpdate().contains(render));
  EXPECT_FALSE(warm.gatedRunningInNextUpdate().contains(render));

  // An export scene is a request of its own, and its arrival a change.
  const entities::Entity exported = scene.registry.create();
  scene.registry.emplace<scene::ExportSceneTag>(exported);
  EXPECT_TRUE(warm.gatedRunningInNextUpdate().contains(render));
  EXPECT_FALSE(warm.gatedRunningInNextUpdate().contains(render));
  // The other half of the rule: a watched change under the request that still stands draws again.
  // No blit tag is involved.
  scene.registry.emplace<layout::Position>(scene.registry.create());
  EXPECT_TRUE(warm.gatedRunningInNextUpdate().contains(render));
  // Ends the request of the export scene; left in place, it would let the hover change below draw
  // at once.
  scene.registry.destroy(exported);

  // A watched change without a request waits for the next request.
  warm.harness.engine().update();
  // By now the removal of the export scene has been through an update. The hover tag is a watched
  // change with no request, so it stays pending over both updates that follow.
  scene.registry.emplace<selection::HoveringTag>(scene.registry.create());
  EXPECT_FALSE(warm.gatedRunningInNextUpdate().contains(render));
  EXPECT_FALSE(warm.gatedRunningInNextUpdate().contains(render));
  // With neither a blit tag nor an export scene present, the draw shows that a PendingDoneTag also
  // serves as a request. Like the blit tag, it is gone after the pass.
  scene.registry.emplace<designblocks::PendingDoneTag>(scene.registry.create());
  EXPECT_TRUE(warm.gatedRunningInNextUpdate().contains(render));
  EXPECT_TRUE(scene.registry.storage<designblocks::PendingDoneTag>().empty());
}

TEST(EngineDependenciesTest, ExternallyPendingBlocksAreTaggedForRenderingEveryPass) {
  WarmEngine warm;
  auto& scene = warm.harness.scene();
  const entities::Entity block = scene.registry.create();
  scene.registry.emplace<designblocks::ExternalPendingState>(block);

  int tagged = 0;
  // NeedsRenderTag is gone again when update returns, so looking into the storage cannot show that
  // it was set; counting its constructions can. The connection is declared after the counter it
  // refers to, so it ends first.
  ecs::ScopedConnection connection =
      scene.registry.onConstruct<designblocks::NeedsRenderTag>().connectCallable(
          [&tagged](ecs::Registry&, entities::Entity) { ++tagged; });
  // Pending work makes every update report a change.
  EXPECT_TRUE(warm.harness.engine().update());
  EXPECT_TRUE(warm.harness.engine().update());
  // One block in two updates gives two constructions. The second needs the clearing too, since a
  // tag that stayed on the block could not be constructed anew.
  EXPECT_EQ(tagged, 2);
  // Cleared at the end of every pass.
  EXPECT_TRUE(scene.registry.storage<designblocks::NeedsRenderTag>().empty());
}

// A change made by a member of the render group while it draws does not make
// the design-block group run; the same change made elsewhere does.
TEST(EngineDependenciesTest, ChangesWhileDrawingDoNotWakeTheDesignBlockGroup) {
  WarmEngine warm;
  auto& scene = warm.harness.scene();
  const entities::Entity block = scene.registry.create();
  scene.registry.emplace<layout::Position>(block);
  // Adding the Position is itself a change that wakes the design-block group. This update uses it
  // up, so a later run must have another cause.
  warm.harness.engine().update();

  auto* render = dynamic_cast<entities::SystemGroup*>(testing::findScheduled(warm.harness.systems(), "Render System Group"));
  ASSERT_NE(render, nullptr);
  // Appended to the group, the writer patches the Position when the group draws. It takes the
  // block by value and the scene by reference, which belongs to the harness in `warm`.
  render->addSystem(std::make_unique<entities::FunctionalSystem>(
      [&scene, block](core::ServiceRegistry&) { scene.registry.patch<layout::Position>(block); }, "Position writer"));

  scene.registry.emplace<compute::BlitToScreenTag>(scene.registry.create());
  EXPECT_TRUE(warm.gatedRunningInNextUpdate().contains("Render System Group"));
  // Looks at the update after the draw, where a wake-up left by the writer would show.
  EXPECT_FALSE(warm.gatedRunningInNextUpdate().contains("DesignBlocks System Group"));

  // The control: the same patch from outside the group wakes the design-block group, so the quiet
  // update above is not due to a patch that goes unnoticed.
  scene.registry.patch<layout::Position>(block);
  EXPECT_TRUE(warm.gatedRunningInNextUpdate().contains("DesignBlocks System Group"));
}

}  // namespace
}  // namespace qor
