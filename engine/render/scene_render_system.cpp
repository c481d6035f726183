#include "engine/render/scene_render_system.h"
#include "engine/render/drawn_world_matrix.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/commands/command_queue.h"
#include "engine/compute/skia_compute_service.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/model/design_block.h"
#include "engine/designblocks/model/transform_math.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/entities/update_time_service.h"
#include "engine/gfx/canvas.h"
#include "engine/gfx/image.h"
#include "engine/gfx/sampling.h"
#include "engine/gfx/surface.h"
#include "engine/logger/logger_service.h"
#include "engine/model/designblocks/block_state_components.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/editor/running_export_format.h"
#include "engine/model/layout/animated_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/scene/scene_render_components.h"
#include "engine/render/block_draw_pass.h"
#include "engine/render/color_resolution.h"
#include "engine/render/culled_page_placeholders.h"
#include "engine/render/frame_overlays.h"
#include "engine/render/gizmo_renderer.h"
#include "engine/render/render_list.h"
#include "engine/render/safe_area_overlay.h"
#include "engine/render/scene_render_scratch.h"
#include "engine/render/trigger_render_command_system.h"
#include "engine/scene/scene_queries.h"
#include "engine/serialize/spot_color_registry.h"
#include "engine/settings/qor_settings.h"
#include "engine/types/mime_type.h"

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

gfx::Canvas* outputCanvas(compute::SkiaComputeService* compute, bool& fromContext) {
  fromContext = false;
  if (compute == nullptr) return nullptr;
  if (compute->externalCanvas != nullptr) return compute->externalCanvas;
  if (!compute->context()) return nullptr;
  gfx::Canvas* canvas = compute->context()->getCanvas(compute->workingColorSpace);
  fromContext = canvas != nullptr;
  return canvas;
}

RenderTarget chooseTarget(compute::SkiaComputeService* compute, const settings::QORSettings& settings,
                          std::uint32_t mode, float w, float h) {
  RenderTarget target;
  const int max = settings.maxPreviewResolution;
  const float larger = std::max(w, h);
  if (max > 0 && mode == 0 && compute != nullptr && compute->externalCanvas == nullptr && compute->context() &&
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
  target.canvas = outputCanvas(compute, target.contextCanvas);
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
  auto& blockTypes = services.get<designblocks::DesignBlocksRegistry>();
  // Engines without a compute context draw into a null canvas.
  auto* compute = services.getService<compute::SkiaComputeService>();
  auto& main = services.get<MainEntitiesService>();
  const auto& clock = services.get<transitions::UpdateTimeService>();
  const auto& settings = getSingletonComponent<settings::QORSettings>(main.registry);
  const EngineState engineState = getSingletonComponent<EngineState>(main.registry);
  SceneRenderScratch& scratch = getSingletonComponent<SceneRenderScratch>(main.registry);
  auto& registry = scene.registry;

  const auto* roots = registry.findStorage<scene::RootSceneTag>();
  if (roots == nullptr || roots->empty()) {
    logger.log(logger::LogLevel::Debug, "No root scene! Define the root scene using the RootSceneTag component.");
    return;
  }
  const ecs::Entity root = roots->at(roots->size() - 1);
  // An export pass draws its own picture; priming the scene for it with no
  // canvas installed has nothing to show.
  if (registry.allOf<scene::ExportSceneTag>(root) && (compute == nullptr || compute->externalCanvas == nullptr)) {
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
  const designblocks::Camera cameraProps = registry.get<designblocks::Camera>(camera);
  const float w = cameraProps.resolution.width;
  const float h = cameraProps.resolution.height;
  const float z = cameraProps.zoomLevel;
  const float r = cameraProps.pixelRatio;
  const std::uint32_t mode = engineState.mode;

  RenderTarget target = chooseTarget(compute, settings, mode, w, h);
  gfx::Canvas& canvas = *target.canvas;
  const int baseSaveCount = canvas.getSaveCount();

  const auto* spots = services.getService<scene::SpotColorRegistry>();
  canvas.clear(mode == 0 ? render::resolveColor(settings.clearColor, spots) : gfx::Color4f{0.0f, 0.0f, 0.0f, 0.0f});
  if (target.offscreen) {
    canvas.save();
    canvas.scale(target.renderScale, target.renderScale);
  }
  canvas.save();

  // Camera transform: a world point p lands at centre + z * V p.
  const glm::mat4* cameraWorld = drawnWorldMatrix(registry, camera);
  const glm::mat4 view = types::invertTransform(cameraWorld != nullptr ? *cameraWorld : glm::mat4(1.0f));
  glm::vec2 offset(0.0f);
  if (mode == 0) {
    const auto& insets = settings.camera.safeAreaInsets;
    offset = r * glm::vec2((insets.left - insets.right) * 0.5f, (insets.top - insets.bottom) * 0.5f);
  }
  canvas.translate(w * 0.5f + offset.x, h * 0.5f + offset.y);
  canvas.scale(z, z);
  canvas.concat(reduceTo3x3(view));

  const bool cullingActive = collectRenderList(services, scene, root, mode, scratch);
  const bool exportFlag = mode == 1;
  auto& lastZoom = registry.allOf<LastRenderZoom>(camera) ? registry.get<LastRenderZoom>(camera)
                                                          : registry.emplace<LastRenderZoom>(camera);
  const bool changed = std::abs(z - lastZoom.value) > 0.0001f;
  lastZoom.value = z;
  const bool zoomChanged = cullingActive && changed && z > 0.0f && mode == 0;
  const bool lowZoom = cullingActive && mode == 0 && z < 0.3f;

  const glm::mat4 cameraMatrix = scene::getCameraMatrix(scene, root, ecs::nullEntity);
  computePageRegions(scene, cameraMatrix, w, h, lowZoom, scratch);

  // The scene is composed in a transparent layer over the cleared
  // background; an SVG export draws straight into its document, which a
  // layer would turn into an embedded picture.
  const bool isolationLayer =
      !(exportFlag && getSingletonComponent<RunningExportFormat>(main.registry).mimeType == types::MimeType::ImageSvg);
  if (isolationLayer) canvas.saveLayer(nullptr, nullptr);
  collectCropPages(scene, scratch);
  if (zoomChanged) queueTriggerRender(services);

  BlockDrawPass pass;
  pass.sceneEntities = &scene;
  pass.cameraMatrix = cameraMatrix;
  pass.viewport = gfx::Rect{0.0f, 0.0f, w, h};
  pass.engineState = engineState;
  pass.canvas = &canvas;
  pass.blockTypes = &blockTypes;
  pass.lowZoom = lowZoom;
  pass.services = &services;
  pass.drawContext = designblocks::DesignBlockDrawContext{&canvas, zoomChanged};
  pass.exportFlag = exportFlag;
  pass.camera = cameraProps;
  pass.clock = &clock;
  pass.settings = &settings;

  drawTopLevel(pass, scratch);
  if (mode == 0 && cullingActive && drawCulledPagePlaceholders(pass, scratch)) queueTriggerRender(services);
  drawExportFallback(pass, root, scratch);
  const auto* gizmos = services.getService<scene::GizmoRenderer>();
  if (mode != 0) {
    // Exports and thumbnails show no editor overlay: gizmos go undrawn.
    if (gizmos != nullptr) gizmos->clearGizmos(scene);
  } else {
    drawCropOverlay(pass, spots);
    dimOutOfPageAreas(pass, scratch);
    drawPageDecorations(pass, scratch);
    const auto* pending = registry.findStorage<designblocks::PendingState>();
    if (pending != nullptr && !pending->empty()) queueTriggerRender(services);
    if (gizmos != nullptr) {
      scene::GizmoRenderParams params;
      params.viewMatrix = view;
      params.projection = glm::mat4(glm::vec4(2.0f * z / w, 0.0f, 0.0f, 0.0f), glm::vec4(0.0f, -2.0f * z / h, 0.0f, 0.0f),
                                    glm::vec4(0.0f, 0.0f, 0.0020002f, 0.0f), glm::vec4(0.0f, 0.0f, -1.0002f, 1.0f));
      params.viewProjection = params.projection * view;
      params.pixelRatio = r;
      params.viewportOffset = offset;
      params.renderScale = target.renderScale;
      gizmos->render(services, camera, canvas, params);
      gizmos->clearGizmos(scene);
    }
  }

  // The isolation layer, then the camera save.
  if (isolationLayer) canvas.restore();
  canvas.restore();
  if (mode == 0) {
    drawBuildVersion(services, canvas, settings, w, h, r);
    drawSafeAreaOverlay(canvas, settings, w, h, r);
  }

  bool outputFromContext = target.contextCanvas;
  if (target.offscreen) {
    canvas.restore();
    gfx::Canvas* output = outputCanvas(compute, outputFromContext);
    if (output != nullptr) {
      const auto snapshot = target.offscreen->makeImageSnapshot();
      if (snapshot) {
        output->drawImageRect(snapshot, gfx::Rect{0.0f, 0.0f, float(target.offscreen->width()),
                                                  float(target.offscreen->height())},
                              gfx::Rect{0.0f, 0.0f, w, h}, gfx::SamplingOptions::linear());
      }
    }
  }
  canvas.restoreToCount(baseSaveCount);

  if (!registry.allOf<scene::SkipCommitTag>(root)) {
    if (outputFromContext && compute != nullptr && compute->context()) compute->context()->flushCanvas();
    registry.getOrEmplace<scene::SceneRenderMetrics>(root);
    registry.patch<scene::SceneRenderMetrics>(root, [](scene::SceneRenderMetrics& metrics) { ++metrics.frameCount; });
  }
  registry.clear<scene::SkipCommitTag>();
}

}  // namespace qor::editor
