/*
 * Draws one requested frame, either a single block tree or a whole scene through its camera. For a
 * scene, the canvas is cleared, scaled by the request and given the camera's transform; then the
 * visible blocks are collected into a shared scratch object, drawn in passes that read it, and
 * topped with overlays that depend on the engine mode. Mode 0 is the interactive one, mode 1 marks
 * an export. Collecting must come before the drawing passes, and saves and restores on the canvas
 * must pair up, because later steps rely on the matrix left by earlier ones.
 */
#include "engine/render/frame_drawing.h"

#include <cmath>

#include <glm/vec2.hpp>

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/designblocks/base/transform_math.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/entities/update_time_service.h"
#include "engine/gfx/canvas/canvas.h"
#include "engine/model/designblocks/block_state_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/scene/scene_render_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/render/block_draw_pass.h"
#include "engine/render/block_drawing.h"
#include "engine/render/color_resolution.h"
#include "engine/render/culled_page_placeholders.h"
#include "engine/render/drawn_world_matrix.h"
#include "engine/render/frame_overlays.h"
#include "engine/render/gizmo_renderer.h"
#include "engine/render/render_list.h"
#include "engine/render/safe_area_overlay.h"
#include "engine/render/scene_render_scratch.h"
#include "engine/render/trigger_render_command_system.h"
#include "engine/scene/scene_queries.h"
#include "engine/serialize/spot_color_registry.h"
#include "engine/types/mime_type.h"

namespace qor::render {

namespace {

using editor::BlockDrawPass;
using editor::SceneRenderScratch;

// The camera of a scene frame and how it maps the world onto the canvas.
struct FrameCamera {
  ecs::Entity entity = ecs::nullEntity;
  // A copy taken when the frame starts, so the whole frame uses one zoom and resolution even if
  // the component changes meanwhile.
  designblocks::Camera props;
  // World to camera (the inverse of the camera's world matrix).
  glm::mat4 view{1.0f};
  // Shift of the viewport centre by the safe-area insets, screen pixels.
  glm::vec2 offset{0.0f};
};

// A world point p lands at centre + z * V p.
FrameCamera putCameraOn(gfx::Canvas& canvas, const entities::SceneEntitiesService& scene, ecs::Entity camera,
                        const settings::QORSettings& settings, std::uint32_t mode) {
  // The canvas calls read in reverse: a point meets the view matrix first, then the zoom, then the
  // shift to the centre. With a resolution of 800 by 600, zoom 2 and no insets, a point at (10, 5)
  // in camera space lands at (420, 310).
  FrameCamera frame;
  frame.entity = camera;
  frame.props = scene.registry.get<designblocks::Camera>(camera);
  // Uses the matrix the camera is drawn with, so an animated camera moves the view; one not placed
  // yet counts as the identity.
  const glm::mat4* cameraWorld = editor::drawnWorldMatrix(scene.registry, camera);
  frame.view = types::invertTransform(cameraWorld != nullptr ? *cameraWorld : glm::mat4(1.0f));
  // Only interactive frames make room for the insets. Half the difference of opposite insets moves
  // the centre: left 40, right 0 and a pixel ratio of 2 shift it 40 pixels to the right.
  if (mode == 0) {
    const auto& insets = settings.camera.safeAreaInsets;
    const float r = frame.props.pixelRatio;
    frame.offset = r * glm::vec2((insets.left - insets.right) * 0.5f, (insets.top - insets.bottom) * 0.5f);
  }
  const float w = frame.props.resolution.width;
  const float h = frame.props.resolution.height;
  const float z = frame.props.zoomLevel;
  canvas.translate(w * 0.5f + frame.offset.x, h * 0.5f + frame.offset.y);
  canvas.scale(z, z);
  canvas.concat(editor::reduceTo3x3(frame.view));
  return frame;
}

// The editor's overlays of an interactive frame, then its gizmos.
void drawEditorOverlays(core::ServiceRegistry& services, const BlockDrawPass& pass, const SceneRenderScratch& scratch,
                        const FrameCamera& camera, float renderScale) {
  const auto* spots = services.getService<scene::SpotColorRegistry>();
  editor::drawCropOverlay(pass, spots);
  editor::dimOutOfPageAreas(pass, scratch);
  editor::drawPageDecorations(pass, scratch);
  // While any block is still pending, another render is queued, so the picture catches up without
  // waiting for an edit. The storage is null if no block ever had the component.
  const auto* pending = pass.sceneEntities->registry.findStorage<designblocks::PendingState>();
  if (pending != nullptr && !pending->empty()) editor::queueTriggerRender(services);
  const auto* gizmos = services.getService<scene::GizmoRenderer>();
  if (gizmos == nullptr) return;
  const float w = camera.props.resolution.width;
  const float h = camera.props.resolution.height;
  const float z = camera.props.zoomLevel;
  scene::GizmoRenderParams params;
  params.viewMatrix = camera.view;
  // Columns, not rows. Camera space maps to clip space so that half the viewport reaches 1: with w
  // = 800 and z = 2, x = 200 gives 1. The y scale is negative because canvas y grows downwards
  // while clip y grows upwards. The inset shift is not part of it and travels separately as
  // `viewportOffset`.
  params.projection = glm::mat4(glm::vec4(2.0f * z / w, 0.0f, 0.0f, 0.0f), glm::vec4(0.0f, -2.0f * z / h, 0.0f, 0.0f),
                                glm::vec4(0.0f, 0.0f, 0.0020002f, 0.0f), glm::vec4(0.0f, 0.0f, -1.0002f, 1.0f));
  params.viewProjection = params.projection * camera.view;
  params.pixelRatio = camera.props.pixelRatio;
  params.viewportOffset = camera.offset;
  params.renderScale = renderScale;
  gizmos->render(services, camera.entity, *pass.canvas, params);
  // Has to follow the render call, which needs the gizmos still in place.
  gizmos->clearGizmos(*pass.sceneEntities);
}

// Whether the zoom changed since the camera's last frame (which it records).
bool zoomChangedSinceLastFrame(ecs::Registry& registry, ecs::Entity camera, float z) {
  // A camera drawn for the first time gets the component here and is compared with its default
  // value.
  auto& lastZoom = registry.allOf<editor::LastRenderZoom>(camera) ? registry.get<editor::LastRenderZoom>(camera)
                                                                  : registry.emplace<editor::LastRenderZoom>(camera);
  // Changes of up to 0.0001 count as none, so rounding noise does not trigger renders. The stored
  // zoom is replaced on each call, so the comparison is with the previous frame only.
  const bool changed = std::abs(z - lastZoom.value) > 0.0001f;
  lastZoom.value = z;
  return changed;
}

// The scene's blocks through the camera already on the canvas, with the
// overlays of the frame's mode.
void drawSceneContent(core::ServiceRegistry& services, gfx::Canvas& canvas, const entities::FrameRequest& request,
                      const FrameCamera& camera) {
  const ecs::Entity root = request.scene;
  const float renderScale = request.scale;
  auto& scene = services.get<entities::SceneEntitiesService>();
  auto& main = services.get<entities::MainEntitiesService>();
  const auto& settings = getSingletonComponent<settings::QORSettings>(main.registry);
  const EngineState engineState = getSingletonComponent<EngineState>(main.registry);
  SceneRenderScratch& scratch = getSingletonComponent<SceneRenderScratch>(main.registry);
  const std::uint32_t mode = engineState.mode;
  const float w = camera.props.resolution.width;
  const float h = camera.props.resolution.height;
  const float z = camera.props.zoomLevel;

  // Fills `scratch`, which the passes below read, and tells whether blocks outside the view were
  // left out.
  const bool cullingActive = editor::collectRenderList(services, scene, root, mode, scratch);
  const bool exportFlag = mode == 1;
  // Kept as a statement of its own: inside the condition below, `&&` could skip the call, and the
  // camera's last zoom would go unrecorded.
  const bool changed = zoomChangedSinceLastFrame(scene.registry, camera.entity, z);
  const bool zoomChanged = cullingActive && changed && z > 0.0f && mode == 0;
  // Strictly below 0.3, in interactive frames with culling: 0.25 qualifies, 0.3 does not. Exports
  // never get the low-zoom treatment.
  const bool lowZoom = cullingActive && mode == 0 && z < 0.3f;

  const glm::mat4 cameraMatrix = scene::getCameraMatrix(scene, root, ecs::nullEntity);
  editor::computePageRegions(scene, cameraMatrix, w, h, lowZoom, scratch);

  // The scene is composed in a transparent layer over the cleared
  // background; an SVG export draws straight into its document, which a
  // layer would turn into an embedded picture.
  const bool isolationLayer = !(exportFlag && request.exportContext.format == types::MimeType::ImageSvg);
  if (isolationLayer) canvas.saveLayer(nullptr, nullptr);
  editor::collectCropPages(scene, scratch);
  // The next frame at an unchanged zoom finds `zoomChanged` false, so the render queued here
  // replaces what was drawn with the flag set.
  if (zoomChanged) editor::queueTriggerRender(services);

  // Bundles what the drawing passes share. It holds plain pointers to the canvas, services and
  // settings, so it must not be kept beyond this call; the engine state and camera are copies.
  BlockDrawPass pass;
  pass.sceneEntities = &scene;
  pass.cameraMatrix = cameraMatrix;
  pass.viewport = gfx::Rect{0.0f, 0.0f, w, h};
  pass.engineState = engineState;
  pass.canvas = &canvas;
  pass.blockTypes = &services.get<designblocks::DesignBlocksRegistry>();
  pass.lowZoom = lowZoom;
  pass.services = &services;
  pass.drawContext = designblocks::DesignBlockDrawContext{&canvas, zoomChanged};
  pass.exportFlag = exportFlag;
  pass.camera = camera.props;
  pass.clock = &services.get<transitions::UpdateTimeService>();
  pass.settings = &settings;

  editor::drawTopLevel(pass, scratch);
  // The order of the conditions matters: placeholders are drawn by the call itself, so the mode
  // and culling tests must come first to keep them out of exports.
  if (mode == 0 && cullingActive && editor::drawCulledPagePlaceholders(pass, scratch)) {
    editor::queueTriggerRender(services);
  }
  // Follows the request's own exporting flag, not `exportFlag`, which comes from the engine mode.
  if (request.exportContext.exporting) editor::drawExportFallback(pass, scratch);
  if (mode != 0) {
    // Exports and thumbnails show no editor overlay: gizmos go undrawn.
    if (const auto* gizmos = services.getService<scene::GizmoRenderer>()) gizmos->clearGizmos(scene);
  } else {
    drawEditorOverlays(services, pass, scratch, camera, renderScale);
  }
  // The editor overlays were drawn before this, so they are part of the layer too; a new overlay
  // added after it would land straight on the canvas.
  if (isolationLayer) canvas.restore();
}

void drawSceneFrame(core::ServiceRegistry& services, const entities::FrameRequest& request) {
  auto& scene = services.get<entities::SceneEntitiesService>();
  const ecs::Entity camera = scene::findCameraOfScene(scene, request.scene);
  // Without a usable camera the function returns before the clear, so the canvas keeps its earlier
  // content.
  if (camera == ecs::nullEntity || !scene.registry.valid(camera) ||
      !scene.registry.allOf<designblocks::Camera>(camera)) {
    return;
  }
  auto& main = services.get<entities::MainEntitiesService>();
  const auto& settings = getSingletonComponent<settings::QORSettings>(main.registry);
  const std::uint32_t mode = getSingletonComponent<EngineState>(main.registry).mode;
  gfx::Canvas& canvas = *request.canvas;
  const int baseSaveCount = canvas.getSaveCount();

  const auto* spots = services.getService<scene::SpotColorRegistry>();
  // Modes other than 0 start fully transparent, so the settings' clear colour does not get into
  // exports or thumbnails.
  canvas.clear(mode == 0 ? resolveColor(settings.clearColor, spots) : gfx::Color4f{0.0f, 0.0f, 0.0f, 0.0f});
  // Applied outside the camera's save, so it still holds for the screen overlays drawn after the
  // camera is taken off.
  if (request.scale != 1.0f) {
    canvas.save();
    canvas.scale(request.scale, request.scale);
  }
  canvas.save();
  const FrameCamera frameCamera = putCameraOn(canvas, scene, camera, settings, mode);
  drawSceneContent(services, canvas, request, frameCamera);
  // The camera save.
  canvas.restore();
  // These two are placed in viewport pixels and must not move or zoom with the scene, hence after
  // the camera's restore.
  if (mode == 0) {
    const float w = frameCamera.props.resolution.width;
    const float h = frameCamera.props.resolution.height;
    const float r = frameCamera.props.pixelRatio;
    editor::drawBuildVersion(services, canvas, settings, w, h, r);
    editor::drawSafeAreaOverlay(canvas, settings, w, h, r);
  }
  // Returns to the count noted at the start, which covers the scale's save whether or not it was
  // made.
  canvas.restoreToCount(baseSaveCount);
}

// Uses no scene camera and does not clear: the request brings its own world-to-device matrix, and
// the tree is drawn over what the canvas holds.
void drawBlockFrame(core::ServiceRegistry& services, const entities::FrameRequest& request) {
  BlockDrawOptions options;
  options.worldToDevice = request.worldToDevice;
  options.worldOrigin = request.worldOrigin;
  options.exporting = request.exportContext.exporting;
  options.maskedColor = request.exportContext.maskedColor;
  options.rasterDensity = request.rasterDensity;
  options.rasterizeFills = request.rasterizeFills;
  options.pdfPage = request.pdfPage;
  options.deviceCMYK = request.deviceCMYK;
  options.fullResolutionPictures = request.fullResolutionPictures;
  options.refusal = request.exportContext.refusal;
  drawBlockTree(services, *request.canvas, request.block, options);
}

}  // namespace

// A block in the request takes precedence, and its scene is then ignored; without a canvas nothing
// happens.
void drawFrame(core::ServiceRegistry& services, const entities::FrameRequest& request) {
  if (request.canvas == nullptr) return;
  if (request.block != ecs::nullEntity) return drawBlockFrame(services, request);
  drawSceneFrame(services, request);
}

}  // namespace qor::render
