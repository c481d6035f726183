#include "engine/export/export_area.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <fmt/format.h>
#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>
#include <glm/vec4.hpp>

#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/text/text_ink_bounds.h"
#include "engine/designblocks/base/laid_out_scene.h"
#include "engine/designblocks/base/origin_relative_world.h"
#include "engine/entities/entities_service.h"
#include "engine/export/export_job.h"
#include "engine/export/hierarchy_bounds.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/scene/scene_queries.h"
#include "engine/types/appearance.h"

namespace qor::exports {

namespace {

bool usableExtent(float v) { return std::isfinite(v) && v > 0.0f; }

// The refusal of an area without extent, naming the block and the extent
// it measured.
Error sizeZero(ecs::Entity block, glm::vec2 extent) {
  Error error(ErrorId::ENCODE_BLOCK_SIZE_ZERO);
  error.entries()[0].context =
      fmt::format("block {} measures {:g} x {:g}", static_cast<std::uint32_t>(block), extent.x, extent.y);
  return error;
}

float unitFactor(const designblocks::SceneProps& props) {
  switch (props.designUnit) {
    case types::DesignUnit::Pixel: return props.pixelScaleFactor;
    case types::DesignUnit::Millimeter: return props.dpi / 25.4f;
    case types::DesignUnit::Inch: return props.dpi;
  }
  return 1.0f;
}

bool spans(const designblocks::BoundingBox& box) { return box.max.x > box.min.x && box.min.y < box.max.y; }

// The size of a box; the empty box (of infinite corners, as an empty
// hierarchy has) measures 0 x 0.
glm::vec2 extentOf(const designblocks::BoundingBox& box) {
  if (!(box.max.x >= box.min.x) || !(box.max.y >= box.min.y)) return {0.0f, 0.0f};
  return box.max - box.min;
}

// The bounds of everything below a scene, overhang included: the blocks
// below it but the camera, without the scene's own frame (which lies at the
// origin, wherever the pages are).
designblocks::BoundingBox sceneHierarchyBounds(core::ServiceRegistry& services, ecs::Entity scene) {
  const auto& registry = services.get<entities::SceneEntitiesService>().registry;
  designblocks::BoundingBox bounds;
  const auto* children = registry.tryGet<scene::Children>(scene);
  if (children == nullptr) return bounds;
  for (const ecs::Entity child : children->value) {
    if (!registry.valid(child) || registry.allOf<designblocks::Camera>(child)) continue;
    const designblocks::BoundingBox box = getHierarchyBoundingBox(services, child);
    if (!spans(box)) continue;
    bounds.min = glm::min(bounds.min, box.min);
    bounds.max = glm::max(bounds.max, box.max);
  }
  return bounds;
}

// The area of a block with its overhang, in the block's own coordinates: a
// block with children covers their bounds, a text block the ink of its
// glyphs together with its frame. `size` and `centre` hold the frame's on
// entry and keep it where there is no overhang to measure. The bounds are
// measured relative to the world origin the block is drawn from, so that
// they are the same wherever the block lies.
void measureOverhang(core::ServiceRegistry& services, ecs::Entity block, glm::vec2& size, glm::vec2& centre) {
  const auto& registry = services.get<entities::SceneEntitiesService>().registry;
  if (registry.allOf<scene::Children>(block)) {
    const ecs::Entity origin = scene::worldOriginFor(registry, block);
    const designblocks::BoundingBox box = getHierarchyBoundingBox(services, block, origin);
    if (!registry.allOf<scene::LocalToWorld>(block) || !spans(box)) return;
    const glm::dmat4 inverse = glm::inverse(scene::worldFromOrigin(registry, block, origin));
    const glm::vec2 p0 = glm::vec2(inverse * glm::dvec4(box.min, 0.0, 1.0));
    const glm::vec2 p1 = glm::vec2(inverse * glm::dvec4(box.max, 0.0, 1.0));
    const glm::vec2 d = p1 - p0;
    if (!(d.x > 0.0f && d.y > 0.0f)) return;
    size = d;
    centre = p0 + d * 0.5f;
    return;
  }
  if (!registry.allOf<designblocks::Text>(block)) return;
  const auto ink = designblocks::getTextInkBounds(services, block);
  if (!ink) return;
  gfx::Rect area{0.0f, 0.0f, size.x, size.y};
  const auto empty = [](const gfx::Rect& r) { return !(r.right > r.left) || !(r.bottom > r.top); };
  if (empty(area)) {
    area = *ink;
  } else if (!empty(*ink)) {
    area = gfx::Rect{std::min(area.left, ink->left), std::min(area.top, ink->top), std::max(area.right, ink->right),
                     std::max(area.bottom, ink->bottom)};
  }
  size = {area.right - area.left, area.bottom - area.top};
  centre = {(area.left + area.right) * 0.5f, (area.top + area.bottom) * 0.5f};
}

// Where the area lies in the world: its centre, its size and the angle of
// the block's x axis; a refusal for an area without extent. The centre
// also relative to the world origin the block is drawn from.
struct WorldArea {
  glm::vec2 centre{0.0f, 0.0f};
  glm::vec2 size{0.0f, 0.0f};
  float angle = 0.0f;
  ecs::Entity origin = ecs::nullEntity;
  glm::vec2 centreFromOrigin{0.0f, 0.0f};
};

Result<WorldArea> worldAreaOf(core::ServiceRegistry& services, const entities::UpToDate& fresh, ecs::Entity block,
                              const ExportOptions& options) {
  const auto& registry = services.get<entities::SceneEntitiesService>().registry;
  WorldArea area;
  if (registry.allOf<scene::SceneTag>(block)) {
    // A scene covers its content, in world coordinates; with overhang, the
    // bounds of everything below it.
    auto box = scene::getSceneContentBounds(services.get<entities::SceneEntitiesService>(), block, true, false);
    if (options.allowTextOverhang) {
      if (const auto hierarchy = sceneHierarchyBounds(services, block); spans(hierarchy)) box = hierarchy;
    }
    area.size = extentOf(box);
    if (!usableExtent(area.size.x) || !usableExtent(area.size.y)) return sizeZero(block, area.size);
    area.centre = box.min + area.size * 0.5f;
    area.centreFromOrigin = area.centre;
    return area;
  }
  const auto* frame = designblocks::frameOf(fresh, registry, block);
  if (frame == nullptr) return sizeZero(block, {0.0f, 0.0f});
  glm::vec2 extent{frame->dimensions.x, frame->dimensions.y};
  glm::vec2 centre = extent * 0.5f;
  if (options.allowTextOverhang) measureOverhang(services, block, extent, centre);
  float w = extent.x;
  float h = extent.y;
  // Checked before margins and strokes widen the area: a block without
  // extent exports nothing, whatever surrounds it.
  if (!usableExtent(w) || !usableExtent(h)) return sizeZero(block, extent);
  if (const auto* margin = registry.tryGet<layout::Margin>(block)) {
    w += margin->left + margin->right;
    h += margin->top + margin->bottom;
    centre += glm::vec2{(margin->right - margin->left) * 0.5f, (margin->bottom - margin->top) * 0.5f};
  }
  if (const auto* stroke = registry.tryGet<types::Stroke>(block);
      stroke && stroke->enabled && stroke->width > 0.0f && !registry.allOf<designblocks::PageTag>(block)) {
    const types::StrokePosition position = types::drawnPosition(*stroke);
    const float grow = position == types::StrokePosition::Outer    ? 2.0f * stroke->width
                       : position == types::StrokePosition::Center ? stroke->width
                                                                   : 0.0f;
    w += grow;
    h += grow;
  }
  const glm::mat4 world =
      registry.allOf<scene::LocalToWorld>(block) ? registry.get<scene::LocalToWorld>(block).value : glm::mat4(1.0f);
  glm::vec3 scale{1.0f, 1.0f, 1.0f};
  if (const auto* s = registry.tryGet<scene::Scale>(block)) scale = s->value;
  const glm::vec4 c = world * glm::vec4(centre.x, centre.y, 0.0f, 1.0f);
  area.centre = {c.x, c.y};
  area.origin = scene::worldOriginFor(registry, block);
  area.centreFromOrigin = glm::vec2(scene::worldFromOrigin(registry, block, area.origin) *
                                    glm::dvec4(centre.x, centre.y, 0.0, 1.0));
  const glm::vec4 a = scale.x * world[0];
  const glm::vec4 b = scale.y * world[1];
  area.angle = std::atan(a.y / a.x);
  if (a.x < 0.0f) area.angle += std::numbers::pi_v<float>;
  if (!std::isfinite(area.angle)) area.angle = 0.0f;
  area.size = {w * glm::length(glm::vec3(a)), h * glm::length(glm::vec3(b))};
  if (!usableExtent(area.size.x) || !usableExtent(area.size.y)) return sizeZero(block, area.size);
  return area;
}

// A side of a raster in whole pixels: rounded, and one pixel where it
// rounds to none.
float rasterSide(float exact) { return std::max(1.0f, std::round(exact)); }

// How much a raster's rounding enlarges a side: the area is zoomed by the
// larger of the two so that it still fills the raster. A side raised to
// one pixel from less than half of one draws at its size within it.
float roundingGrowth(float exact) {
  const float rounded = std::round(exact);
  return rounded >= 1.0f ? rounded / exact : 1.0f;
}

}  // namespace

float pdfPixelsPerPoint(core::ServiceRegistry& services, ecs::Entity scene) {
  const auto* props = services.get<entities::SceneEntitiesService>().registry.tryGet<designblocks::SceneProps>(scene);
  return props != nullptr && props->dpi > 0.0f && std::isfinite(props->dpi) ? props->dpi / 72.0f : 1.0f;
}

bool hasExportExtent(core::ServiceRegistry& services, const entities::UpToDate& fresh, ecs::Entity block,
                     const ExportOptions& options) {
  return worldAreaOf(services, fresh, block, options).hasValue();
}

Result<ExportArea> measureExportArea(core::ServiceRegistry& services, const entities::UpToDate& fresh,
                                     ecs::Entity block, ecs::Entity scene, types::MimeType mimeType,
                                     const ExportOptions& options, std::int32_t maxSide) {
  const auto& registry = services.get<entities::SceneEntitiesService>().registry;
  QOR_TRY(const WorldArea world, worldAreaOf(services, fresh, block, options));
  const glm::vec2 worldSize = world.size;

  const auto* sceneProps = registry.tryGet<designblocks::SceneProps>(scene);
  const designblocks::SceneProps props = sceneProps ? *sceneProps : designblocks::SceneProps{};
  const float pdfFactor = mimeType == types::MimeType::Pdf && props.dpi > 0.0f ? 72.0f / props.dpi : 1.0f;
  float factor = unitFactor(props);
  if (options.useTargetSize) {
    const float tw = std::isfinite(options.targetWidth) ? options.targetWidth : 0.0f;
    const float th = std::isfinite(options.targetHeight) ? options.targetHeight : 0.0f;
    if (tw < 1.0f && th < 1.0f) return sizeZero(block, worldSize);
    factor = std::max(tw / worldSize.x, th / worldSize.y);
  }
  const float scale = pdfFactor * factor;
  const types::Size2 exact{worldSize.x * scale, worldSize.y * scale};
  // A PDF page or an SVG document has the exact size, however small.
  if (!usableExtent(exact.width) || !usableExtent(exact.height)) return sizeZero(block, {exact.width, exact.height});
  const float rw = rasterSide(exact.width);
  const float rh = rasterSide(exact.height);
  constexpr float kLargestSide = 2147483520.0f;  // the largest float below 2^31
  if (rw > kLargestSide || rh > kLargestSide) {
    return Error(ErrorId::ENCODE_OUTPUT_SIZE_EXCEEDS_MAX,
                 {{"width", double(rw)}, {"height", double(rh)}, {"maxSize", std::int64_t(kLargestSide)}});
  }
  if (mimeType == types::MimeType::Pdf) {
    // What a PDF page rasterises is drawn at the scene's DPI (in double, so
    // that 144 pt at 300 DPI is 600 px exactly).
    const double dpi = pdfFactor != 1.0f ? double(props.dpi) : 72.0;
    const double width = double(rw) * dpi / 72.0;
    const double height = double(rh) * dpi / 72.0;
    if (maxSide > 0 && std::max(width, height) > double(maxSide)) {
      return Error(ErrorId::ENCODE_PDF_RENDER_SIZE_EXCEEDS_MAX, {{"width", width},
                                                                  {"height", height},
                                                                  {"dpi", double(props.dpi)},
                                                                  {"maxSize", std::int64_t(maxSide)}});
    }
  } else if (maxSide > 0 && std::max(rw, rh) > float(maxSide)) {
    return Error(ErrorId::ENCODE_OUTPUT_SIZE_EXCEEDS_MAX,
                 {{"width", double(rw)}, {"height", double(rh)}, {"maxSize", std::int64_t(maxSide)}});
  }
  // A raster has whole pixels: rounding up enlarges it a little, and the
  // zoom grows with it so the area still fills it. SVG and PDF pages have
  // the exact size and draw at the exact scale.
  const bool document = mimeType == types::MimeType::Pdf || mimeType == types::MimeType::ImageSvg;
  const float zoom = document ? scale : scale * std::max(roundingGrowth(exact.width), roundingGrowth(exact.height));
  const glm::vec2 outputCentre = document ? glm::vec2(exact.width, exact.height) * 0.5f : glm::vec2(rw, rh) * 0.5f;
  ExportArea area;
  area.exact = exact;
  area.width = std::int32_t(rw);
  area.height = std::int32_t(rh);
  const gfx::Matrix centredToOutput = gfx::Matrix::translate(outputCentre.x, outputCentre.y) *
                                      gfx::Matrix::scale(zoom, zoom) *
                                      gfx::Matrix::rotate(-world.angle * 180.0f / std::numbers::pi_v<float>);
  area.worldToOutput = centredToOutput * gfx::Matrix::translate(-world.centre.x, -world.centre.y);
  area.worldOrigin = world.origin;
  area.originToOutput =
      centredToOutput * gfx::Matrix::translate(-world.centreFromOrigin.x, -world.centreFromOrigin.y);
  return area;
}

}  // namespace qor::exports
