#include "engine/render/scene_render_system.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/compute/skia_compute_service.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/frame_request.h"
#include "engine/entities/scene_passes.h"
#include "engine/entities/singleton_component.h"
#include "engine/gfx/canvas/canvas.h"
#include "engine/gfx/scale/image.h"
#include "engine/gfx/core/sampling.h"
#include "engine/gfx/cairo/surface.h"
#include "engine/logger/logger_service.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/scene/scene_render_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/render/frame_drawing.h"
#include "engine/render/scene_render_scratch.h"
#include "engine/scene/scene_queries.h"

namespace qor::editor {

namespace {

using entities::MainEntitiesService;
using entities::SceneEntitiesService;

// Where the frame draws.
struct RenderTarget {
  gfx::Canvas* canvas = nullptr;
  // Drawn into `offscreen` at renderScale, copied back at the end.
  std::shared_ptr<gfx::Surface> offscreen;
  float renderScale = 1.0f;
  // The canvas is the compute context's display canvas.
  bool contextCanvas = false;
  // Kept for the frame when there is no canvas at all.
  std::unique_ptr<gfx::Surface> nullSurface;
};

// The canvas of an offscreen pass, else the context's display canvas.
gfx::Canvas* outputCanvas(compute::SkiaComputeService* compute, gfx::Canvas* passCanvas, bool& fromContext) {
  fromContext = false;
  if (compute == nullptr) return nullptr;
  if (passCanvas != nullptr) return passCanvas;
  if (!compute->context()) return nullptr;
  gfx::Canvas* canvas = compute->context()->getCanvas(compute->workingColorSpace);
  fromContext = canvas != nullptr;
  return canvas;
}

RenderTarget chooseTarget(compute::SkiaComputeService* compute, gfx::Canvas* passCanvas,
                          const settings::QORSettings& settings, std::uint32_t mode, float w, float h) {
  RenderTarget target;
  const int max = settings.maxPreviewResolution;
  const float larger = std::max(w, h);
  if (max > 0 && mode == 0 && compute != nullptr && passCanvas == nullptr && compute->context() &&
      larger > float(max)) {
    const float s = float(max) / larger;
    std::int32_t width = std::int32_t(std::round(w * s));
    std::int32_t height = std::int32_t(std::round(h * s));
    compute->clampToMaxSurfaceSize(width, height);
    target.offscreen = compute->context()->createOffscreenSurface(width, height, compute::WorkingColorSpace::sRGB);
    if (target.offscreen && target.offscreen->getCanvas() != nullptr) {
      target.canvas = target.offscreen->getCanvas();
      target.renderScale = s;
      return target;
    }
    target.offscreen.reset();
  }
  target.canvas = outputCanvas(compute, passCanvas, target.contextCanvas);
  if (target.canvas == nullptr) {
    target.nullSurface = gfx::Surface::makeNull(1, 1);
    target.canvas = target.nullSurface->getCanvas();
  }
  return target;
}

}  // namespace

void SceneRenderSystem::update(core::ServiceRegistry& services) const {
  auto& logger = services.get<logger::ILoggerService>();
  auto& scene = services.get<SceneEntitiesService>();
  // Engines without a compute context draw into a null canvas.
  auto* compute = services.getService<compute::SkiaComputeService>();
  const auto* passes = services.getService<entities::ScenePasses>();
  const entities::FrameRequest* passRequest = passes != nullptr ? passes->offscreenRequest() : nullptr;
  gfx::Canvas* passCanvas = passRequest != nullptr ? passRequest->canvas : nullptr;
  auto& main = services.get<MainEntitiesService>();
  const auto& settings = getSingletonComponent<settings::QORSettings>(main.registry);
  const EngineState engineState = getSingletonComponent<EngineState>(main.registry);
  // The frame's scratch lists exist from the render system's first run on,
  // whether that run draws or not.
  getSingletonComponent<SceneRenderScratch>(main.registry);
  auto& registry = scene.registry;

  const auto* roots = registry.findStorage<scene::RootSceneTag>();
  if (roots == nullptr || roots->empty()) {
    logger.log(logger::LogLevel::Debug, "No root scene! Define the root scene using the RootSceneTag component.");
    return;
  }
  const ecs::Entity root = roots->at(roots->size() - 1);
  // An export draws its own picture; priming the scene for it with no
  // canvas to draw into has nothing to show. The export's mark on the scene
  // says so, not a request: an export holds the scene across passes that
  // carry none (the video export's frames, the underlayer's layout).
  if (registry.allOf<scene::ExportSceneTag>(root) && passCanvas == nullptr) {
    registry.clear<scene::SkipCommitTag>();
    return;
  }
  const ecs::Entity camera = scene::findCameraOfScene(scene, root);
  // A scene without a camera comes only from a damaged document: nothing is
  // drawn instead of ending the process.
  if (camera == ecs::nullEntity || !registry.valid(camera) || !registry.allOf<designblocks::Camera>(camera)) {
    logger.log(logger::LogLevel::Error, "The root scene has no camera!");
    registry.clear<scene::SkipCommitTag>();
    return;
  }
  const designblocks::Camera& cameraProps = registry.get<designblocks::Camera>(camera);
  const float w = cameraProps.resolution.width;
  const float h = cameraProps.resolution.height;

  RenderTarget target = chooseTarget(compute, passCanvas, settings, engineState.mode, w, h);
  entities::FrameRequest request;
  request.canvas = target.canvas;
  request.scene = root;
  request.scale = target.renderScale;
  // The frame is drawn for the export the offscreen pass prepares, if any.
  if (passRequest != nullptr) request.exportContext = passRequest->exportContext;
  render::drawFrame(services, request);

  bool outputFromContext = target.contextCanvas;
  if (target.offscreen) {
    gfx::Canvas* output = outputCanvas(compute, passCanvas, outputFromContext);
    if (output != nullptr) {
      const auto snapshot = target.offscreen->makeImageSnapshot();
      if (snapshot) {
        output->drawImageRect(snapshot, gfx::Rect{0.0f, 0.0f, float(target.offscreen->width()),
                                                  float(target.offscreen->height())},
                              gfx::Rect{0.0f, 0.0f, w, h}, gfx::SamplingOptions::linear());
      }
    }
  }

  // The mark outlives the pass that set it: a frame that only primes the
  // scene leaves the next drawn frame uncommitted too, which no request of
  // that frame could tell.
  if (!registry.allOf<scene::SkipCommitTag>(root)) {
    if (outputFromContext && compute != nullptr && compute->context()) compute->context()->flushCanvas();
    registry.getOrEmplace<scene::SceneRenderMetrics>(root);
    registry.patch<scene::SceneRenderMetrics>(root, [](scene::SceneRenderMetrics& metrics) { ++metrics.frameCount; });
  }
  registry.clear<scene::SkipCommitTag>();
}

}  // namespace qor::editor
