/*
 * Decides whether a block shows the placeholder button, and draws it. placeholderButtonOf reads
 * the block, its root element, the settings and the camera, and packs what drawing needs into a
 * PlaceholderButtonLook. drawPlaceholderButton works from that look alone and reads no registry.
 * Its measures are multiples of the look's unit, so the look has to be made again when the zoom or
 * the block's matrix changes.
 */
#include "engine/render/placeholder_button.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/gfx/canvas/canvas.h"
#include "engine/gfx/core/paint.h"
#include "engine/gfx/core/path.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/placeholders.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/render/color_resolution.h"
#include "engine/render/placeholder_behaviour.h"
#include "engine/scene/scene_queries.h"
#include "engine/serialize/spot_color_registry.h"

namespace qor::render {

namespace {

// Continues `path` from its last point towards `corner`, turning round it
// on an arc of `radius` that touches both legs, and ends where the arc
// meets the leg towards `next` (the tangent arc of a path API).
void tangentArcTo(gfx::Path& path, glm::vec2 from, glm::vec2 corner, glm::vec2 next, float radius) {
  const glm::vec2 in = from - corner;
  const glm::vec2 out = next - corner;
  const float inLength = glm::length(in);
  const float outLength = glm::length(out);
  // A leg of zero length has no direction, and dividing by its length would give NaN, so the
  // corner stays sharp.
  if (!(inLength > 0.0f && outLength > 0.0f)) {
    path.lineTo(corner);
    return;
  }
  // Rounding can push the dot product of two unit vectors just past 1, where acos returns NaN,
  // hence the clamp.
  const float angle = std::acos(std::clamp(glm::dot(in / inLength, out / outLength), -1.0f, 1.0f));
  // Distance from the corner to the points where the arc touches the legs: at a right angle with
  // radius 1 it is 1 / tan(45 degrees) = 1.
  const float reach = radius / std::tan(angle * 0.5f);
  // Legs folded onto each other give an infinite reach, a straight run one of about zero or just
  // below; neither leaves an arc to draw.
  if (!(std::isfinite(reach) && reach > 0.0f)) {
    path.lineTo(corner);
    return;
  }
  path.lineTo(corner + in / inLength * reach);
  // With its control point at the corner, a conic is an exact circular arc when its weight is the
  // sine of half the angle, about 0.707 at a right angle.
  path.conicTo(corner, corner + out / outLength * reach, std::sin(angle * 0.5f));
}

}  // namespace

std::optional<PlaceholderButtonLook> placeholderButtonOf(core::ServiceRegistry& services, ecs::Entity block) {
  auto* main = services.getService<entities::MainEntitiesService>();
  if (main == nullptr) return std::nullopt;
  const auto& entities = services.get<entities::SceneEntitiesService>();
  const auto& registry = entities.registry;
  const ecs::Entity root = placeholderRootOf(registry, block);
  const auto* controls = registry.tryGet<designblocks::PlaceholderControls>(root);
  if (controls == nullptr || !controls->showButton || !registry.allOf<designblocks::IsPlaceholderTag>(root)) {
    return std::nullopt;
  }
  // Settings and engine state come from the main registry, the block's components from the
  // scene's.
  const auto& settings = getSingletonComponent<settings::QORSettings>(main->registry);
  if (!settings.placeholderControls.showButton) return std::nullopt;
  if (getSingletonComponent<EngineState>(main->registry).mode != 0) return std::nullopt;
  if (!placeholderBehaviourEnabled(registry, root, block)) return std::nullopt;

  const ecs::Entity cameraEntity = scene::findRootSceneCamera(entities);
  const auto* camera = registry.valid(cameraEntity) ? registry.tryGet<designblocks::Camera>(cameraEntity) : nullptr;
  const auto* world = registry.tryGet<scene::LocalToWorld>(block);
  const auto* frame = registry.tryGet<designblocks::DesignBlockFrame>(root);
  if (camera == nullptr || world == nullptr || frame == nullptr) return std::nullopt;
  const float xAxis = glm::length(glm::vec3(world->value[0]));
  PlaceholderButtonLook look;
  // The length of the matrix's x axis is the block's scale in the world. With a pixel ratio of 2,
  // a scale of 1 and a zoom of 4, one logical pixel is 0.5 block units.
  look.unit = camera->pixelRatio / (xAxis * camera->zoomLevel);
  // A block scaled to zero width or a zoom of 0 makes the unit infinite or NaN, and no button can
  // be measured with that.
  if (!(std::isfinite(look.unit) && look.unit > 0.0f)) return std::nullopt;
  look.frameSize = {frame->dimensions.x, frame->dimensions.y};
  look.hovered = registry.allOf<selection::HoveringTag>(block) || registry.allOf<selection::HoveringTag>(root);
  look.highlight = resolveColor(settings.placeholderHighlightColor, services.getService<scene::SpotColorRegistry>());
  return look;
}

void drawPlaceholderButton(gfx::Canvas& canvas, const PlaceholderButtonLook& look) {
  const float u = look.unit;
  const glm::vec2 size = look.frameSize;
  if (32.0f * u > size.x || 32.0f * u > size.y) return;
  // At u = 0.5 a frame of 28 units or more on both sides gets a radius of 12 units, a smaller one
  // 6.
  const float radius = size.x >= 56.0f * u && size.y >= 56.0f * u ? 24.0f * u : 12.0f * u;
  const glm::vec2 centre = size * 0.5f;
  if (look.hovered) {
    // Goes down before the disc, whose alpha drops to 0.8 while hovered, so the white shows
    // through and lightens the highlight.
    gfx::Paint ring(gfx::Color4f{1.0f, 1.0f, 1.0f, 1.0f});
    ring.setAntiAlias(true);
    canvas.drawCircle(centre, radius - 0.02f, ring);
  }
  gfx::Color4f fillColor = look.highlight;
  // Replaces whatever alpha the highlight setting carries.
  fillColor.a = look.hovered ? 0.8f : 1.0f;
  gfx::Paint disc(fillColor);
  disc.setAntiAlias(true);
  canvas.drawCircle(centre, radius, disc);

  const int saved = canvas.save();
  // The icon is laid out in a box of 16 by 16 logical pixels; moving back by 8 from the centre
  // puts the middle of that box on the centre of the frame.
  canvas.translate(centre.x - 8.0f * u, centre.y - 8.0f * u);
  gfx::Paint icon(gfx::Color4f{1.0f, 1.0f, 1.0f, 1.0f});
  icon.setAntiAlias(true);
  icon.setStyle(gfx::Paint::Style::Stroke);
  icon.setStrokeWidth(u);
  // A plus at the lower right of a picture frame whose corner it leaves
  // open.
  canvas.drawLine({10.0f * u, 12.5f * u}, {15.0f * u, 12.5f * u}, icon);
  canvas.drawLine({12.5f * u, 10.0f * u}, {12.5f * u, 15.0f * u}, icon);
  gfx::Path frame;
  frame.moveTo({12.5f * u, 8.0f * u});
  frame.lineTo({12.5f * u, 5.0f * u});
  // In units of u, the line stops at (12.5, 4.5) and the arc ends at (11.5, 3.5), one radius away
  // from the corner on both legs.
  tangentArcTo(frame, {12.5f * u, 5.0f * u}, {12.5f * u, 3.5f * u}, {11.0f * u, 3.5f * u}, u);
  frame.lineTo({5.0f * u, 3.5f * u});
  tangentArcTo(frame, {5.0f * u, 3.5f * u}, {3.5f * u, 3.5f * u}, {3.5f * u, 5.0f * u}, u);
  frame.lineTo({3.5f * u, 11.0f * u});
  tangentArcTo(frame, {3.5f * u, 11.0f * u}, {3.5f * u, 12.5f * u}, {5.0f * u, 12.5f * u}, u);
  frame.lineTo({7.0f * u, 12.5f * u});
  canvas.drawPath(frame, icon);
  canvas.restoreToCount(saved);
}

}  // namespace qor::render
