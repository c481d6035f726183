#include "engine/render/contour_extraction.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <glm/mat3x3.hpp>

#include "engine/compute/skia_compute_service.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/text/text_outline_path.h"
#include "engine/designblocks/base/block_geometry.h"
#include "engine/designblocks/base/block_state_service.h"
#include "engine/designblocks/base/origin_relative_world.h"
#include "engine/designblocks/base/design_block_utils.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/frame_request.h"
#include "engine/entities/scene_passes.h"
#include "engine/gfx/pathops/contour_trace.h"
#include "engine/gfx/core/matrix.h"
#include "engine/gfx/pathops/ops.h"
#include "engine/gfx/cairo/surface.h"
#include "engine/logger/logger_service.h"
#include "engine/model/designblocks/page_components.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/scene/scene_components.h"
#include "engine/render/block_draw_pass.h"
#include "engine/render/block_drawing.h"
#include "engine/render/image_fill_loading.h"
#include "engine/render/solid_fill_area.h"
#include "engine/text/glyph_outlines_once.h"

namespace qor::render::PathUtils {

namespace {

using designblocks::SceneEntitiesService;

void log(core::ServiceRegistry& services, logger::LogLevel level, std::string_view message) {
  if (auto* logger = services.getService<logger::ILoggerService>()) logger->log(level, message);
}

// Scene pixels per design unit.
float pixelsPerUnit(const SceneEntitiesService& entities, ecs::Entity block) {
  const ecs::Entity scene = designblocks::DesignBlockUtils::getSceneOfBlock(entities, block);
  const auto* props = entities.registry.tryGet<designblocks::SceneProps>(scene);
  if (props == nullptr) return 1.0f;
  switch (props->designUnit) {
    case types::DesignUnit::Millimeter: return props->dpi / 25.4f;
    case types::DesignUnit::Inch: return props->dpi;
    case types::DesignUnit::Pixel: break;
  }
  return 1.0f;
}

int maxTextureSize(core::ServiceRegistry& services) {
  if (auto* compute = services.getService<compute::SkiaComputeService>(); compute && compute->context()) {
    if (const auto size = compute->context()->getMaxTextureSize()) return *size;
  }
  return 0;
}

void unite(gfx::Path& into, const gfx::Path& path) {
  if (path.isEmpty()) return;
  if (into.isEmpty()) {
    into = path;
    return;
  }
  if (auto united = gfx::pathOp(into, path, gfx::PathOp::Union)) into = std::move(*united);
}

// The scene brought up to date by the offscreen pass with its frame drawn
// into a one-pixel canvas, so that what the drawing starts loading is under
// way too; the canvas goes afterwards. Without memory for one pixel the
// pass runs without a canvas. False when the pass was refused inside
// another one.
bool drawSceneOffscreenOnce(core::ServiceRegistry& services, ecs::Entity scene) {
  const std::unique_ptr<gfx::Surface> surface = gfx::Surface::makeRaster(1, 1);
  entities::FrameRequest request;
  request.canvas = surface != nullptr ? surface->getCanvas() : nullptr;
  request.scene = scene;
  // Run for what it starts loading: nothing derived is read after it here.
  return services.get<entities::ScenePasses>().runOffscreenPass(services, request).hasValue();
}

// The resolution scale (gfx::pathOp's) at which the areas read from
// geometry are united: their curves within a quarter of a render pixel,
// finer than tracing them would find them (their glyphs' and shapes' points
// are what the underlayer's offset and its page's drawing cost).
float unionResolution(const SceneEntitiesService& entities, ecs::Entity root, float renderRatio) {
  const float renderPixels = pixelsPerUnit(entities, root) * (renderRatio > 0.0f ? renderRatio : 1.0f);
  return std::isfinite(renderPixels) && renderPixels > 0.0f ? gfx::kFlatteningTolerance / (0.25f / renderPixels)
                                                             : 1.0f;
}

}  // namespace

float effectiveRenderRatio(float w, float h, float renderRatio, int maxTextureSize) {
  const float requested = renderRatio > 0.0f ? renderRatio : 1.0f;
  if (!(w > 0.0f && h > 0.0f)) return 1.0f;
  const float limit = maxTextureSize > 0 ? float(std::max(maxTextureSize, 3) - 2) : kDefaultSideLimit;
  const float byTexture = std::min(limit / w, limit / h);
  const float byBudget = float(std::sqrt(kPixelBudget / (double(w) * double(h))));
  const float ratio = std::min(byBudget, std::min(byTexture, requested));
  return ratio > 0.0f ? ratio : 1.0f;
}

namespace {

// The top-left corner of the union of the blocks' world bounds, relative
// to `origin` (scene::frameBoundsFromOrigin), and the outline traced from
// what they draw relative to it, as extractContour gives it.
struct TracedContour {
  glm::vec2 corner{INFINITY, INFINITY};
  gfx::Path path;
};

TracedContour traceContour(core::ServiceRegistry& services, std::vector<ecs::Entity> blocks, float tolerance,
                           float renderRatio, ecs::Entity origin) {
  auto& entities = services.get<SceneEntitiesService>();
  const auto& registry = entities.registry;
  std::erase_if(blocks, [&](ecs::Entity block) { return !registry.valid(block); });
  if (blocks.empty()) return {};
  // The probe: the scene brought up to date and drawn offscreen once, and
  // pictures asked for so that what has loaded is drawn.
  if (!drawSceneOffscreenOnce(services, designblocks::DesignBlockUtils::getSceneOfBlock(entities, blocks.front()))) {
    return {};
  }
  for (const ecs::Entity block : blocks) loadImageFills(services, block);

  glm::vec2 min{INFINITY, INFINITY};
  glm::vec2 max{-INFINITY, -INFINITY};
  for (const ecs::Entity block : blocks) {
    const auto box = scene::frameBoundsFromOrigin(registry, block, origin);
    min = glm::min(min, glm::min(box.min, box.max));
    max = glm::max(max, glm::max(box.min, box.max));
  }
  TracedContour contour;
  contour.corner = min;
  const float p = pixelsPerUnit(entities, blocks.front());
  const float w = p * (max.x - min.x);
  const float h = p * (max.y - min.y);
  // Bounds without extent still get their (empty) raster, so the ratio is
  // reported as lowered as for any other extraction.
  if (!(std::isfinite(w) && std::isfinite(h) && w >= 0.0f && h >= 0.0f)) return {};
  const float requested = renderRatio > 0.0f ? renderRatio : 1.0f;
  const float r = effectiveRenderRatio(w, h, renderRatio, maxTextureSize(services));
  if (r != requested) {
    if (auto* logger = services.getService<logger::ILoggerService>()) {
      logger->log(logger::LogLevel::Warning,
                  "PathUtils::extractContour: clamped renderRatio {} → {} to fit max texture size / pixel budget",
                  requested, r);
    }
  }
  // The raster is a whole number of pixels on each side (the bounds' last
  // partial pixel, short of a thousandth of one, rounded up) and the bounds
  // fill it exactly, each axis scaled to its own pixels: what reaches the
  // bounds' edge is traced to it (a full-bleed picture whose size is not a
  // whole number of pixels stopped a pixel short, and the partial pixels at
  // its edges made it no full cover).
  const float columns = std::max(0.0f, std::ceil(w * r - 0.001f));
  const float rows = std::max(0.0f, std::ceil(h * r - 0.001f));
  const float W = columns + 2.0f;
  const float H = rows + 2.0f;
  const float sx = columns > 0.0f ? p * columns / w : p * r;
  const float sy = rows > 0.0f ? p * rows / h : p * r;
  std::unique_ptr<gfx::Surface> surface =
      W < float(gfx::Surface::kMaxSide) + 1.0f && H < float(gfx::Surface::kMaxSide) + 1.0f
          ? gfx::Surface::makeRaster(int(W), int(H))
          : nullptr;
  if (!surface || surface->getCanvas() == nullptr) {
    if (auto* logger = services.getService<logger::ILoggerService>()) {
      logger->log(logger::LogLevel::Error,
                  "PathUtils::extractContour: failed to allocate {}x{} raster surface — returning empty contour",
                  w * r + 2.0f, h * r + 2.0f);
    }
    return {};
  }
  // World to raster: the bounds' top-left corner lands on the margin.
  BlockDrawOptions options;
  options.exporting = true;
  options.rootWithoutStroke = true;
  options.worldOrigin = origin;
  options.worldToDevice =
      gfx::Matrix::translate(1.0f, 1.0f) * gfx::Matrix::scale(sx, sy) * gfx::Matrix::translate(-min.x, -min.y);
  for (const ecs::Entity block : blocks) drawBlockTree(services, *surface->getCanvas(), block, options);

  auto traced = gfx::traceRasterContour(surface->peekPixels(), tolerance > 0.0f ? tolerance : 2.0f);
  if (!traced) {
    log(services, logger::LogLevel::Error, "PathUtils::extractContour: " + traced.error());
    return {};
  }
  contour.path = std::move(*traced);
  contour.path.transform(gfx::Matrix::scale(1.0f / sx, 1.0f / sy).toGlm());
  return contour;
}

}  // namespace

gfx::Path extractContour(core::ServiceRegistry& services, std::vector<ecs::Entity> blocks, float tolerance,
                         float renderRatio) {
  return traceContour(services, std::move(blocks), tolerance, renderRatio, ecs::nullEntity).path;
}

std::vector<gfx::Path> extractHierarchyAreas(core::ServiceRegistry& services, ecs::Entity root, float tolerance,
                                             float renderRatio, ecs::Entity origin) {
  auto& entities = services.get<SceneEntitiesService>();
  const auto& registry = entities.registry;
  if (!registry.valid(root)) return {};
  std::vector<ecs::Entity> fallback;
  // The glyph outlines of texts and the areas of the blocks that are their
  // shapes filled with a solid colour.
  SolidFillAreas solidAreas(services, origin);
  // Each glyph's outline taken from its font once for all of the texts.
  text::GlyphOutlinesOnce glyphOutlines;
  std::vector<gfx::Path> areas;
  designblocks::DesignBlockUtils::visitHierarchy(entities, root, [&](ecs::Entity, ecs::Entity block) {
    // The page's title and borders are for editing only.
    if (block == root || registry.allOf<designblocks::PageDecorationTag>(block)) return;
    if (registry.allOf<designblocks::Text>(block)) {
      // Text by the outlines of its glyphs where every glyph has one, as
      // they are (the caller unites the areas); traced from what it draws
      // otherwise (colour emoji, text not laid out).
      if (auto glyphs = designblocks::getTextOutlinePath(services, block, false, &glyphOutlines);
          glyphs && !glyphs->isEmpty()) {
        if (registry.allOf<scene::LocalToWorld>(block)) {
          glyphs->transform(editor::reduceTo3x3(glm::mat4(scene::worldFromOrigin(registry, block, origin))).toGlm());
        }
        areas.push_back(std::move(*glyphs));
        return;
      }
      if (auto* logger = services.getService<logger::ILoggerService>()) {
        logger->log(logger::LogLevel::Debug,
                    "PathUtils::extractHierarchyContour: text block entity={} missing vector glyph path; falling "
                    "back to raster",
                    std::uint32_t(block));
      }
      fallback.push_back(block);
    } else if (registry.allOf<designblocks::DesignBlockShape>(block)) {
      if (auto area = solidAreas.of(block)) {
        if (!area->isEmpty()) areas.push_back(std::move(*area));
      } else {
        fallback.push_back(block);
      }
    }
  });
  if (fallback.empty()) return areas;
  TracedContour traced = traceContour(services, fallback, tolerance, renderRatio, origin);
  const glm::vec2 corner = traced.corner;
  if (!traced.path.isEmpty() && std::isfinite(corner.x) && std::isfinite(corner.y)) {
    traced.path.transform(gfx::Matrix::translate(corner.x, corner.y).toGlm());
    areas.push_back(std::move(traced.path));
  }
  return areas;
}

float areaResolution(core::ServiceRegistry& services, ecs::Entity root, float renderRatio) {
  return unionResolution(services.get<SceneEntitiesService>(), root, renderRatio);
}

gfx::Path extractHierarchyContour(core::ServiceRegistry& services, ecs::Entity root, float tolerance,
                                  float renderRatio) {
  std::vector<gfx::Path> areas = extractHierarchyAreas(services, root, tolerance, renderRatio);
  if (areas.empty()) return {};
  if (areas.size() == 1) return std::move(areas.front());
  if (auto united = gfx::unionOf(areas, areaResolution(services, root, renderRatio))) return std::move(*united);
  gfx::Path result;
  for (const gfx::Path& area : areas) unite(result, area);
  return result;
}

}  // namespace qor::render::PathUtils
