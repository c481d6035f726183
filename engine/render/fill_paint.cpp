/*
 * Picks the paint of a fill by the components its entity carries. A solid colour is answered at
 * once; otherwise the shared gradient stops are resolved to drawable colours first, and the
 * specific gradient component then decides the geometry and shader. Spot colours are looked up
 * while the paint is made, so a paint kept by a caller does not follow later changes to them.
 */
#include "engine/render/fill_paint.h"

#include <string>
#include <vector>

#include "engine/designblocks/blocks/fills/fill_maths.h"
#include "engine/entities/entities_service.h"
#include "engine/gfx/shaders/gradient.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/solid_color_props.h"
#include "engine/render/color_resolution.h"
#include "engine/types/gradient.h"

namespace qor::render {

namespace {

// Two parallel lists: `colors[i]` belongs at `positions[i]`, so both must always have the same
// length.
struct Stops {
  std::vector<gfx::Color4f> colors;
  std::vector<float> positions;
};

// The stops in their stored order; the shader fixes up the ends.
Stops resolveStops(const types::GradientBase& gradient, const scene::SpotColorRegistry* spots) {
  Stops stops;
  stops.colors.reserve(gradient.colorStops.size());
  stops.positions.reserve(gradient.colorStops.size());
  for (const auto& stop : gradient.colorStops) {
    stops.colors.push_back(resolveColor(stop.color, spots));
    stops.positions.push_back(stop.stop);
  }
  return stops;
}

// Gradient factories may return null, for instance for geometry they cannot use; that becomes an
// empty result here instead of a paint without a shader, which would fill with its plain colour.
std::optional<gfx::Paint> shaderPaint(std::shared_ptr<const gfx::Shader> shader) {
  if (!shader) return std::nullopt;
  gfx::Paint paint;
  paint.setShader(std::move(shader));
  paint.setAntiAlias(true);
  return paint;
}

}  // namespace

std::optional<gfx::Paint> makeFillPaint(const entities::SceneEntitiesService& entities,
                                        const scene::SpotColorRegistry* spots, ecs::Entity fill, glm::vec2 frame) {
  const auto& registry = entities.registry;
  if (!registry.valid(fill)) return std::nullopt;
  if (const auto* solid = registry.tryGet<designblocks::SolidColor>(fill)) {
    gfx::Paint paint(resolveColor(solid->value, spots));
    paint.setAntiAlias(true);
    return paint;
  }
  // A gradient fill needs two components, this one for the stops and one of the three below for
  // the geometry. With only one of them, nothing is painted.
  const auto* gradient = registry.tryGet<types::GradientBase>(fill);
  if (gradient == nullptr || gradient->colorStops.empty()) return std::nullopt;
  const Stops stops = resolveStops(*gradient, spots);
  if (const auto* linear = registry.tryGet<designblocks::LinearGradient>(fill)) {
    const auto geometry = designblocks::linearGradientGeometry(*linear, frame.x, frame.y);
    return shaderPaint(gfx::GradientShader::makeLinear(geometry.start, geometry.end, stops.colors, stops.positions,
                                                       gfx::TileMode::Clamp));
  }
  if (const auto* radial = registry.tryGet<designblocks::RadialGradient>(fill)) {
    const auto geometry = designblocks::radialGradientGeometry(*radial, frame.x, frame.y);
    return shaderPaint(gfx::GradientShader::makeRadial(geometry.center, geometry.radius, stops.colors,
                                                       stops.positions, gfx::TileMode::Clamp));
  }
  // The centre is stored as fractions of the frame: (0.5, 0.5) in a frame of 200 by 100 lands at
  // (100, 50).
  if (const auto* conical = registry.tryGet<designblocks::ConicalGradient>(fill)) {
    // A sweep once around the centre, clockwise from the positive x axis.
    const glm::vec2 centre{conical->centerPointX * frame.x, conical->centerPointY * frame.y};
    return shaderPaint(gfx::GradientShader::makeSweep(centre, 0.0f, 360.0f, stops.colors, stops.positions,
                                                      gfx::TileMode::Clamp));
  }
  return std::nullopt;
}

}  // namespace qor::render
