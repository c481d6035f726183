/*
 * Fills a placeholder's outline with a line pattern made by a runtime effect.
 * drawPlaceholderOverlay first checks the block, the settings and the placeholder behaviour, then
 * asks makePlaceholderOverlayShader for the shader and draws nothing if it gets none. The shader's
 * uniforms are derived from the root scene's camera and from the design unit of the scene it
 * belongs to, so both must be present.
 */
#include "engine/render/placeholder_overlay.h"

#include <cmath>

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/gfx/canvas/canvas.h"
#include "engine/gfx/core/paint.h"
#include "engine/gfx/core/path.h"
#include "engine/gfx/effects/runtime_effect.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/placeholders.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/render/placeholder_behaviour.h"
#include "engine/resources/shader_library_service.h"
#include "engine/scene/scene_queries.h"

namespace qor::render {

namespace {

// Scene pixels per design unit of the scene.
float overlayPixelsPerUnit(const designblocks::SceneProps& props) {
  // At 300 dpi an inch holds 300 scene pixels and a millimetre 300 / 25.4, about 11.8; for pixel
  // scenes the dpi plays no part and the result is 1.
  switch (props.designUnit) {
    case types::DesignUnit::Inch: return props.dpi;
    case types::DesignUnit::Millimeter: return props.dpi / 25.4f;
    case types::DesignUnit::Pixel: break;
  }
  return 1.0f;
}

}  // namespace

std::shared_ptr<const gfx::Shader> makePlaceholderOverlayShader(core::ServiceRegistry& services,
                                                                const gfx::Color4f& backgroundColor,
                                                                float imageWidth, float scaleX, float scaleY) {
  auto* library = services.getService<compute::ShaderLibrary>();
  if (library == nullptr) return nullptr;
  const auto effect = library->getEffect(services, "//velmar.dravik/shader/placeholder_overlay_lines");
  // Two checks, because the lookup can come back empty or hold a null effect; the overlay is then
  // left out of this frame.
  if (!effect || !*effect) return nullptr;
  const auto& entities = services.get<entities::SceneEntitiesService>();
  const auto& registry = entities.registry;
  const ecs::Entity camera = scene::findRootSceneCamera(entities);
  if (!registry.valid(camera)) return nullptr;
  const auto* cameraProps = registry.tryGet<designblocks::Camera>(camera);
  ecs::Entity sceneEntity = ecs::nullEntity;
  // The camera either points to its scene or is itself the scene entity. With neither, sceneEntity
  // stays null, the validity check below fails and no shader is made.
  if (const auto* ref = registry.tryGet<scene::SceneRef>(camera)) {
    sceneEntity = ref->value;
  } else if (registry.allOf<scene::SceneTag>(camera)) {
    sceneEntity = camera;
  }
  const auto* sceneProps = registry.valid(sceneEntity) ? registry.tryGet<designblocks::SceneProps>(sceneEntity)
                                                       : nullptr;
  if (cameraProps == nullptr || sceneProps == nullptr) return nullptr;
  const float u = overlayPixelsPerUnit(*sceneProps);
  const float ratio = cameraProps->pixelRatio;
  gfx::RuntimeShaderBuilder builder(*effect);
  // The uniform takes its four floats in the order red, green, blue, alpha.
  const float background[4] = {backgroundColor.r, backgroundColor.g, backgroundColor.b, backgroundColor.a};
  builder.setUniform("backgroundColor", background);
  builder.setUniform("imageWidth", imageWidth);
  // For a scene in inches at 300 dpi and a pixel ratio of 2, a scale of 1 becomes 150, and the
  // half scale of thumbnails 75.
  builder.setUniform("scaleX", scaleX * u / ratio);
  builder.setUniform("scaleY", scaleY * u / ratio);
  // Unlike the scales, this also divides by the zoom: 300 units at ratio 2 and zoom 0.5 give 300,
  // at zoom 2 they give 75, so the softening shrinks in scene pixels as the view zooms in.
  builder.setUniform("smoothness", u / (cameraProps->zoomLevel * ratio));
  return builder.makeShader();
}

void drawPlaceholderOverlay(core::ServiceRegistry& services, gfx::Canvas& canvas, ecs::Entity block,
                            const gfx::Path& shape, float frameWidth) {
  auto* main = services.getService<entities::MainEntitiesService>();
  if (main == nullptr || shape.isEmpty()) return;
  const auto& registry = services.get<entities::SceneEntitiesService>().registry;
  const ecs::Entity root = placeholderRootOf(registry, block);
  const auto* controls = registry.tryGet<designblocks::PlaceholderControls>(root);
  // The controls and the tag are read from the root element, while the outline that gets filled is
  // the one the caller passes for the block.
  if (controls == nullptr || !controls->showOverlay || !registry.allOf<designblocks::IsPlaceholderTag>(root)) return;
  if (!getSingletonComponent<settings::QORSettings>(main->registry).placeholderControls.showOverlay) return;
  if (!placeholderBehaviourEnabled(registry, root, block)) return;
  // Mode 2 is the thumbnail mode; the other modes, export included, use the full scale, so leaving
  // the overlay out of exports is up to the caller.
  const float scale = getSingletonComponent<EngineState>(main->registry).mode == 2 ? 0.5f : 1.0f;
  // The background has alpha 0 because the overlay goes on top of a fill that is already drawn.
  auto shader = makePlaceholderOverlayShader(services, gfx::Color4f{0.0f, 0.0f, 0.0f, 0.0f}, frameWidth, scale, scale);
  if (!shader) return;
  gfx::Paint paint;
  paint.setShader(std::move(shader));
  paint.setAntiAlias(true);
  canvas.drawPath(shape, paint);
}

}  // namespace qor::render
