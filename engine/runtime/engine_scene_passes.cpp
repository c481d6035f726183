#include "engine/runtime/engine_scene_passes.h"

#include <cstddef>

#include "engine/compute/skia_compute_service.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/base/block_state_service.h"
#include "engine/designblocks/base/design_block_utils.h"
#include "engine/designblocks/base/referenced_resources.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/entities/system_service.h"
#include "engine/gfx/canvas/canvas.h"
#include "engine/model/compute/blit_components.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/scene/scene_render_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/render/frame_drawing.h"

namespace qor::runtime {

namespace {

// Puts back what an offscreen pass changed, also when a system throws: the
// pass's canvas loses its scale, the export mark goes when the pass added
// it, and the blit request comes back when the pass took it away.
class OffscreenPassRestore {
 public:
  OffscreenPassRestore(entities::SceneEntitiesService& entities, const entities::FrameRequest& request)
      : registry_(entities.registry), target_(request.scene), canvas_(request.canvas) {
    if (registry_.valid(target_)) {
      if (!registry_.allOf<scene::SkipCommitTag>(target_)) registry_.emplace<scene::SkipCommitTag>(target_);
      if (!registry_.allOf<scene::ExportSceneTag>(target_)) {
        registry_.emplace<scene::ExportSceneTag>(target_);
        addedExportTag_ = true;
      }
      hadBlitTag_ = registry_.allOf<compute::BlitToScreenTag>(target_);
    }
    if (canvas_ != nullptr) {
      saveCount_ = canvas_->save();
      canvas_->scale(request.scale, request.scale);
    }
  }
  ~OffscreenPassRestore() {
    if (canvas_ != nullptr) canvas_->restoreToCount(saveCount_);
    if (!registry_.valid(target_)) return;
    if (addedExportTag_ && registry_.allOf<scene::ExportSceneTag>(target_)) {
      registry_.remove<scene::ExportSceneTag>(target_);
    }
    if (hadBlitTag_ && !registry_.allOf<compute::BlitToScreenTag>(target_)) {
      registry_.emplace<compute::BlitToScreenTag>(target_);
    }
  }
  OffscreenPassRestore(const OffscreenPassRestore&) = delete;
  OffscreenPassRestore& operator=(const OffscreenPassRestore&) = delete;

 private:
  ecs::Registry& registry_;
  ecs::Entity target_;
  gfx::Canvas* canvas_;
  int saveCount_ = 0;
  bool addedExportTag_ = false;
  bool hadBlitTag_ = false;
};

// What a pass that brings the scene up to date is called in the refusal
// of one asked for inside another pass.
constexpr const char* kUpToDatePass = "bringing the scene up to date";

// Whether an implicit update is to be left out: during playback of a
// playing block, or when implicit updates are switched off.
bool implicitUpdateHeldBack(core::ServiceRegistry& services) {
  auto& main = services.get<entities::MainEntitiesService>();
  const auto& editorState = getSingletonComponent<editor::EditorState>(main.registry);
  const auto* playing = services.get<entities::SceneEntitiesService>().registry.findStorage<designblocks::IsPlayingTag>();
  if (editorState.editMode == "qor/editMode/playback" && playing != nullptr && playing->size() > 0) return true;
  return !getSingletonComponent<settings::QORSettings>(main.registry).features.implicitUpdatesEnabled;
}

}  // namespace

OffscreenCanvasScope::OffscreenCanvasScope(core::ServiceRegistry& services, const entities::FrameRequest& request)
    : OffscreenCanvasScope(dynamic_cast<EngineScenePasses&>(services.get<entities::ScenePasses>()), request) {}

Result<entities::UpToDate> EngineScenePasses::bringUpToDate(core::ServiceRegistry& services, bool force) {
  auto& systemService = services.get<entities::SystemService>();
  // Asked for inside a pass, it is refused even when it would not run.
  QOR_TRY_VOID(systemService.passGuard.outside(kUpToDatePass));
  if (!force && implicitUpdateHeldBack(services)) return witness();
  auto& scene = services.get<entities::SceneEntitiesService>();
  auto& main = services.get<entities::MainEntitiesService>();
  // A getter reads block after block: after the first pass, the next ones
  // would find nothing to do.
  if (!force && upToDatePass_.maySkip(services, entities::changeCountsNow(scene, main))) return witness();
  QOR_TRY(const entities::SystemPassGuard::Pass pass, systemService.passGuard.enter(kUpToDatePass));
  auto& reg = scene.registry;
  const ChangeCounts entering = entities::changeCountsNow(scene, main);
  const ecs::Entity root = designblocks::DesignBlockUtils::findRootScene(scene);
  if (root != ecs::nullEntity && !reg.allOf<scene::ImplicitSystemsUpdateTag>(root)) {
    reg.emplace<scene::ImplicitSystemsUpdateTag>(root);
  }
  // The mark the pass runs under is no change of the scene's: the counts
  // are taken inside it.
  upToDatePass_.passStarting(entering, entities::changeCountsNow(scene, main));
  // The systems there are now, by position: a system may add systems while
  // it runs, which run from the next pass on. Appending to the list moves
  // none of its systems, and none leaves it before the service goes.
  const std::size_t count = systemService.systems.size();
  try {
    for (std::size_t pos = 0; pos < count; ++pos) systemService.systems[pos]->runIfDue(services);
  } catch (...) {
    upToDatePass_.passFailed();
    throw;
  }
  const ChangeCounts inside = entities::changeCountsNow(scene, main);
  if (root != ecs::nullEntity && reg.valid(root)) reg.remove<scene::ImplicitSystemsUpdateTag>(root);
  upToDatePass_.passEnded(inside, entities::changeCountsNow(scene, main));
  return witness();
}

Result<bool> EngineScenePasses::unchangedSince(core::ServiceRegistry& services, const entities::ChangeCounts& then) {
  QOR_TRY_VOID(services.get<entities::SystemService>().passGuard.outside(kUpToDatePass));
  const ChangeCounts now =
      entities::changeCountsNow(services.get<entities::SceneEntitiesService>(), services.get<entities::MainEntitiesService>());
  return upToDatePass_.heldSince(then, now) && !outsideWorkPending(services, GatedPasses::read);
}

Result<entities::UpToDate> EngineScenePasses::runEverySystem(core::ServiceRegistry& services) {
  QOR_TRY_VOID(services.get<entities::SystemService>().runSystems(services));
  return witness();
}

Result<entities::UpToDate> EngineScenePasses::runOffscreenPass(core::ServiceRegistry& services,
                                                               const entities::FrameRequest& request) {
  // Refused before anything of the target changes.
  QOR_TRY_VOID(services.get<entities::SystemService>().passGuard.outside("the offscreen pass"));
  if (!services.has<compute::SkiaComputeService>() || !services.has<designblocks::DesignBlockStateService>()) {
    return runEverySystem(services);
  }
  const OffscreenPassRestore restore(services.get<entities::SceneEntitiesService>(), request);
  // Gone before the restore, also when a system throws. Without a canvas
  // (no memory for one pixel, or an export, which draws next at its own
  // resolution) the export mark keeps the frame from drawing at all. The
  // pass marks the scene for export, and its frame draws for one.
  entities::FrameRequest running = request;
  running.exportContext.exporting = true;
  const OffscreenCanvasScope scope(*this, running);
  return runEverySystem(services);
}

void EngineScenePasses::drawFrame(core::ServiceRegistry& services, const entities::FrameRequest& request) {
  render::drawFrame(services, request);
}

std::optional<std::unordered_set<std::string>> EngineScenePasses::referencedResources(
    core::ServiceRegistry& services) {
  return designblocks::collectReferencedResources(services);
}

}  // namespace qor::runtime
