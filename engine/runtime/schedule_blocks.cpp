// Entries 10 to 15: the camera clamping, design-block and video groups, zoom
// auto-fit and the two hit-point systems. The three groups carry the update
// dependencies themselves, so their members are skipped as a block in every
// pass in which nothing they watch changed.
#include <memory>

#include "engine/archives/archival_system.h"
#include "engine/assets/asset_registry.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/base/block_state_service.h"
#include "engine/designblocks/base/laid_out_scene.h"
#include "engine/designblocks/blocks/text/text_restyling.h"
#include "engine/designblocks/systems/design_blocks_system.h"
#include "engine/designblocks/playback/playback_systems.h"
#include "engine/designblocks/systems/post_layout_system.h"
#include "engine/designblocks/systems/property_sync_system.h"
#include "engine/designblocks/playback/video_playback_system.h"
#include "engine/editor/camera/camera_clamping_systems.h"
#include "engine/editor/pages/out_of_page_system.h"
#include "engine/editor/pages/page_system.h"
#include "engine/editor/camera/zoom_auto_fit.h"
#include "engine/entities/functional_system.h"
#include "engine/entities/singleton_component.h"
#include "engine/entities/system_group.h"
#include "engine/entities/system_update_dependencies.h"
#include "engine/export/thumbnail_generator_service.h"
#include "engine/export/thumbnail_generator_system.h"
#include "engine/hittest/hit_test_data_systems.h"
#include "engine/hittest/hit_test_system.h"
#include "engine/hittest/request_conversion.h"
#include "engine/layout/layout_systems.h"
#include "engine/layout/legacy_flip_command_system.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/block_state_components.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/export_hierarchy.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/scene/scene_render_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/model/types/component_values.h"
#include "engine/resources/viewport_culling_service.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/schedule.h"
#include "engine/scene/scene_properties_changed_system.h"
#include "engine/scene/sorting_order_system.h"
#include "engine/scene/viewport_culling.h"
#include "engine/selection/auto_select_page.h"
#include "engine/selection/hit_test_result_to_selection.h"
#include "engine/selection/multi_selection_frame.h"
#include "engine/types/appearance.h"
#include "engine/types/enums.h"
#include "engine/types/gradient.h"
#include "engine/types/value_types.h"

namespace qor::schedule {

namespace {

using entities::MainEntitiesService;
using entities::SceneEntitiesService;
using entities::SystemGroup;

// The thumbnail generator has work and no thumbnail sequence is being
// rendered; the engine state is read only when there is work.
bool thumbnailWork(core::ServiceRegistry& services, MainEntitiesService& main) {
  if (!serviceIsBusy(services.getService<media::ThumbnailGeneratorService>())) return false;
  return getSingletonComponent<EngineState>(main.registry).mode != 2;
}

std::shared_ptr<SystemGroup> cameraClampingGroup(ScheduleContext& context) {
  SceneEntitiesService& scene = context.scene;
  MainEntitiesService& main = context.main;
  auto group = std::make_shared<SystemGroup>("Camera Clamping Group");
  group->addSystem(std::make_unique<editor::ClampCameraZoomSystem>());
  group->addSystem(std::make_unique<editor::ClampCameraPositionSystem>());
  group->addUpdateDependency<designblocks::Camera>(scene);
  group->addUpdateDependency<designblocks::DesignBlockFrame>(scene);
  group->addUpdateDependency<scene::LocalToWorld>(scene);
  group->addUpdateDependency<scene::Parent>(scene);
  group->addUpdateDependency<layout::Position>(scene);
  group->addUpdateDependency<designblocks::SceneProps>(scene);
  group->addUpdateDependency<editor::ClampCameraZoom>(scene);
  group->addUpdateDependency<editor::ClampCameraPosition>(scene);
  group->addUpdateDependency<settings::QORSettings>(main);
  group->condition = [main = &main] { return conditions::engineStateIsInteractive(*main); };
  return group;
}

std::shared_ptr<SystemGroup> designBlocksGroup(ScheduleContext& context) {
  SceneEntitiesService& scene = context.scene;
  MainEntitiesService& main = context.main;
  auto group = std::make_shared<SystemGroup>("DesignBlocks System Group");

  group->addUpdateDependencyForBaseType<designblocks::BaseDesignBlockProps>(scene);
  group->addUpdateDependency<layout::NeedsLayoutTag>(scene);
  group->addUpdateDependency<designblocks::PendingDoneTag>(scene);
  context.dependOnTemplateVariables(*group);
  context.dependOnFinishedResources(*group);
  group->addUpdateDependency<designblocks::CommonDesignBlockProps>(scene);
  group->addUpdateDependency<layout::Position>(scene);
  group->addUpdateDependency<layout::Size>(scene);
  group->addUpdateDependency<scene::EulerRotation>(scene);
  group->addUpdateDependency<scene::Scale>(scene);
  group->addUpdateDependency<types::Crop>(scene);
  group->addUpdateDependency<types::ContentFillMode>(scene);
  group->addUpdateDependency<types::HorizontalContentFillAlignment>(scene);
  group->addUpdateDependency<types::VerticalContentFillAlignment>(scene);
  group->addUpdateDependency<types::Opacity>(scene);
  group->addUpdateDependency<types::BlendMode>(scene);
  group->addUpdateDependency<types::FillColor>(scene);
  group->addUpdateDependency<types::GradientBase>(scene);
  group->addUpdateDependency<designblocks::Fill>(scene);
  group->addUpdateDependency<designblocks::DesignBlockShape>(scene);
  group->addUpdateDependency<types::BackgroundColor>(scene);
  group->addUpdateDependency<types::Stroke>(scene);
  group->addUpdateDependency<designblocks::Track>(scene);
  group->addUpdateDependency<types::DropShadow>(scene);
  group->addUpdateDependency<designblocks::HiddenTag>(scene);
  group->addUpdateDependency<selection::SelectedTag>(scene);
  group->addUpdateDependency<editor::CropEditTag>(scene);
  group->addUpdateDependency<editor::CropIsBeingEditedTag>(scene);
  group->addUpdateDependency<editor::TextIsBeingEditedTag>(scene);
  group->addUpdateDependency<designblocks::RestyledByTextCallTag>(scene);
  group->addUpdateDependency<settings::QORSettings>(main);
  group->addUpdateDependency<EngineState>(main);
  group->addUpdateDependency<scene::Parent>(scene);
  group->addUpdateDependency<scene::Children>(scene);
  group->addUpdateDependency<designblocks::IsPlayingTag>(scene);
  group->addUpdateDependency<designblocks::Trim>(scene);
  group->addUpdateDependency<designblocks::TimeOffset>(scene);
  group->addUpdateDependency<designblocks::Duration>(scene);
  group->addUpdateDependency<designblocks::SoloPlaybackTag>(scene);

  auto sceneProperties = std::make_unique<scene::ScenePropertiesChangedSystem>();
  sceneProperties->addUpdateDependency<designblocks::SceneProps>(scene);
  group->addSystem(std::move(sceneProperties));

  auto& culling = context.services.get<viewport::ViewportCullingService>();
  auto pageWatch = std::make_shared<viewport::PageGeometryWatch>(scene, culling);
  culling.onPageGeometryChanged = [group = group.get()] { group->markDependencyChanged(); };
  group->addSystem(std::make_unique<entities::FunctionalSystem>(
      [services = &context.services, culling = &culling, pageWatch](core::ServiceRegistry&) {
        const auto& registry = services->get<entities::SceneEntitiesService>().registry;
        viewport::updateViewportCulling(*culling, *services, designblocks::LaidOutScene::duringPass(registry));
      },
      "ViewportCullingSystem"));

  group->addSystem(std::make_unique<designblocks::DesignBlocksSystem>());
  group->addSystem(std::make_unique<layout::LayoutSystem>());
  group->addSystem(std::make_unique<layout::LayoutProposalFeedbackSystem>());
  group->addSystem(std::make_unique<layout::LayoutTransformsSystem>());
  group->addSystem(std::make_unique<layout::UpdateGroupsSystem>());
  group->addSystem(std::make_unique<selection::UpdateMultiSelectionSystem>());
  group->addSystem(std::make_unique<scene::SortingOrderSystem>());
  group->addSystem(std::make_unique<designblocks::DesignBlocksPostLayoutSystem>());
  group->addSystem(std::make_unique<designblocks::PropertySyncSystem>());
  group->addSystem(std::make_unique<designblocks::DesignBlockStateCheckSystem>());
  group->addSystem(std::make_unique<editor::LegacyFlipCommandSystem>(main));
  group->addSystem(std::make_unique<editor::PageSystem>());
  group->addSystem(std::make_unique<editor::OutOfPageSystem>());
  return group;
}

// The playback frame walks every block of every page: it runs only after a
// change of what the walk reads (page times, spans, the tree, the playing,
// solo and export marks, the settings) or of what it writes, when someone
// else wrote it. Its own writes do not call it again.
std::unique_ptr<editor::PlaybackSystem> playbackFrameSystem(ScheduleContext& context) {
  SceneEntitiesService& scene = context.scene;
  auto system = std::make_unique<editor::PlaybackSystem>();
  system->addUpdateDependency<designblocks::Page>(scene);
  system->addUpdateDependency<scene::SceneRef>(scene);
  system->addUpdateDependency<scene::Children>(scene);
  system->addUpdateDependency<designblocks::GeneratedDesignBlockTag>(scene);
  system->addUpdateDependency<designblocks::PlaybackTime>(scene);
  system->addUpdateDependency<designblocks::Duration>(scene);
  system->addUpdateDependency<designblocks::TimeOffset>(scene);
  system->addUpdateDependency<designblocks::IsPlayingTag>(scene);
  system->addUpdateDependency<designblocks::SoloPlaybackTag>(scene);
  system->addUpdateDependency<designblocks::RenderBlockConnections>(scene);
  system->addUpdateDependency<designblocks::InExportHierarchyTag>(scene);
  system->addUpdateDependency<scene::ExportSceneTag>(scene);
  system->addUpdateDependency<designblocks::LocalPlaybackTime>(scene);
  system->addUpdateDependency<designblocks::ExcludedInCurrentPlaybackFrameTag>(scene);
  system->addUpdateDependency<settings::QORSettings>(context.main);
  return system;
}

std::shared_ptr<SystemGroup> videoGroup(ScheduleContext& context) {
  SceneEntitiesService& scene = context.scene;
  MainEntitiesService& main = context.main;
  auto group = std::make_shared<SystemGroup>("Video");
  group->addUpdateDependency<EngineUpdateTag>(main);
  group->addUpdateDependency<designblocks::IsPlayingTag>(scene);
  group->addUpdateDependency<designblocks::PlaybackTime>(scene);
  group->addUpdateDependency<designblocks::Trim>(scene);
  group->addUpdateDependency<designblocks::TimeOffset>(scene);
  group->addUpdateDependency<designblocks::Duration>(scene);
  group->addUpdateDependency<designblocks::SoloPlaybackTag>(scene);
  // An export's set-up runs the video system again: it is what holds the
  // export back until every frame the export draws is decoded at its time.
  // Only the marks' coming wakes it: their going at the end of an attempt
  // that waits must not run the interactive frame before the next attempt
  // (it would clamp the page's time to the page's length and ask the
  // decoders for that frame instead). The next update runs it anyway.
  group->addSignalUpdateDependency(
      scene.getComponentChangeSignal<scene::ExportSceneTag>(entities::ComponentChange::Added));
  group->addSignalUpdateDependency(
      scene.getComponentChangeSignal<designblocks::InExportHierarchyTag>(entities::ComponentChange::Added));
  // A fill or audio block given another file sheds the failure of the last
  // one before anything waits for it.
  group->addUpdateDependency<designblocks::VideoFillSource>(scene);
  group->addUpdateDependency<designblocks::Audio>(scene);
  group->addSystem(playbackFrameSystem(context));
  group->addSystem(std::make_unique<editor::VideoPlaybackSystem>());
  auto thumbnails = std::make_unique<media::ThumbnailGeneratorSystem>();
  thumbnails->condition = [services = &context.services, main = &main] { return thumbnailWork(*services, *main); };
  group->addSystem(std::move(thumbnails));
  group->condition = [scene = &scene] { return conditions::outsideImplicitUpdate(*scene); };
  return group;
}

}  // namespace

void addCameraBlockAndVideoEntries(ScheduleContext& context) {
  SceneEntitiesService& scene = context.scene;
  MainEntitiesService& main = context.main;

  context.append(cameraClampingGroup(context));
  context.designBlocksGroup = designBlocksGroup(context);
  context.append(context.designBlocksGroup);
  context.append(videoGroup(context));

  auto zoomAutoFit = std::make_unique<editor::ZoomAutoFitSystem>();
  zoomAutoFit->addUpdateDependency<designblocks::Camera>(scene);
  zoomAutoFit->addUpdateDependency<designblocks::DesignBlockFrame>(scene);
  zoomAutoFit->addUpdateDependency<scene::LocalToWorld>(scene);
  zoomAutoFit->addUpdateDependency<scene::Parent>(scene);
  zoomAutoFit->addUpdateDependency<editor::ZoomAutoFit>(scene);
  zoomAutoFit->condition = [main = &main] { return conditions::engineStateIsInteractive(*main); };
  context.addSystem(std::move(zoomAutoFit));

  auto toHitPoint = std::make_unique<hittest::SelectionToHitpointSystem>();
  toHitPoint->addUpdateDependency<selection::SelectionPoint>(scene);
  context.addSystem(std::move(toHitPoint));

  auto toHitFrame = std::make_unique<hittest::SelectionFrameToHitFrameSystem>();
  toHitFrame->addUpdateDependency<selection::SelectionFrame>(scene);
  context.addSystem(std::move(toHitFrame));
}

}  // namespace qor::schedule
