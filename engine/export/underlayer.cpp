#include "engine/export/underlayer.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>

#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/appearance_actions.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/designblocks/base/block_geometry.h"
#include "engine/designblocks/base/origin_relative_world.h"
#include "engine/designblocks/blocks/shapes/vector_path_shape_block.h"
#include "engine/entities/entities_service.h"
#include "engine/export/export_job.h"
#include "engine/gfx/pathops/grown_union.h"
#include "engine/gfx/pathops/ops.h"
#include "engine/gfx/pathops/strip_union.h"
#include "engine/logger/logger_service.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/export_hierarchy.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/shape_outline.h"
#include "engine/model/designblocks/shape_props.h"
#include "engine/model/designblocks/solid_color_props.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/types/component_values.h"
#include "engine/render/contour_extraction.h"

namespace qor::exports {

namespace {

// Switches the page's fill off for the time of the tracing and back to what
// it was on every way out.
class PageFillOff {
 public:
  PageFillOff(ecs::Registry& registry, ecs::Entity page) : registry_(registry), page_(page) {
    if (const auto* fill = registry_.tryGet<designblocks::Fill>(page_)) {
      hadFill_ = true;
      wasEnabled_ = fill->enabled;
      registry_.patch<designblocks::Fill>(page_, [](designblocks::Fill& f) { f.enabled = false; });
    }
  }
  ~PageFillOff() {
    if (hadFill_ && registry_.valid(page_) && registry_.allOf<designblocks::Fill>(page_)) {
      registry_.patch<designblocks::Fill>(page_, [&](designblocks::Fill& f) { f.enabled = wasEnabled_; });
    }
  }
  PageFillOff(const PageFillOff&) = delete;
  PageFillOff& operator=(const PageFillOff&) = delete;

 private:
  ecs::Registry& registry_;
  ecs::Entity page_;
  // Two flags rather than an optional<bool>, which GCC 12 misreports as
  // maybe uninitialised in optimised builds.
  bool hadFill_ = false;
  bool wasEnabled_ = false;
};

// The path data of the underlayer's shape: not the outline itself but the
// key of the outline stored with it (storeVectorPathOutline), which the
// shape takes as it is wherever it asks for its outline during the export.
// Writing a page of glyphs' outline as path data only for that took a
// fifteenth of the export, and nothing reads it as an outline. It is no
// path data, so that an outline made again from it would draw nothing
// rather than a shape of its own.
constexpr const char* kStoredOutlineKey = "stored underlayer outline";

// A graphic of the outline (moved to start at the origin) placed at
// `bounds` on the page, filled with the spot colour.
ecs::Entity outlineGraphic(core::ServiceRegistry& services, ecs::Entity page, gfx::Path outline,
                           const gfx::Rect& bounds, const std::string& ink) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  auto& registry = entities.registry;
  const float width = bounds.right - bounds.left;
  const float height = bounds.bottom - bounds.top;
  namespace actions = designblocks::DesignBlockActions;
  const ecs::Entity graphic = actions::createBlock(services, "//velmar.qor/graphic");
  registry.emplaceOrReplace<layout::Position>(graphic, layout::Position(bounds.left, bounds.top));
  registry.emplaceOrReplace<layout::Size>(graphic, layout::Size(width, height));

  const ecs::Entity shape = actions::createBlock(services, "//velmar.qor/shape/vector_path");
  registry.patch<designblocks::VectorPath>(shape, [&](designblocks::VectorPath& props) {
    props.path = kStoredOutlineKey;
    props.width = width;
    props.height = height;
    // The outline's own rule: grown, its pieces' outlines overlap.
    props.fillRule = designblocks::FillRule::NonZero;
  });
  actions::setShape(entities, graphic, shape, false);
  // The outline the shape gives for its key.
  designblocks::storeVectorPathOutline(registry.getOrEmplace<designblocks::CachedShapePath>(graphic),
                                       registry.get<designblocks::VectorPath>(shape), std::move(outline));
  registry.patch<designblocks::CachedShapePath>(graphic);

  const ecs::Entity fill = actions::createBlock(services, "//velmar.qor/fill/color");
  types::Color spot;
  spot.colorSpace = types::ColorSpace::SpotColor;
  spot.spotColorName = ink;
  spot.tint = 1.0f;
  registry.patch<designblocks::SolidColor>(fill, [&](designblocks::SolidColor& color) { color.value = spot; });
  actions::setFill(entities, graphic, fill);
  (void)actions::addToParent(entities, graphic, page);
  return graphic;
}

// The offset within what changes the outline over the page: grown by
// four times the diagonal of the page (with its bleed) and the outline's
// extent (the bounds of the `areas`, in world coordinates) together, the
// outline covers all of them, and shrunk by as much it is gone (1e30
// overflowed the path operations and left nothing to see where it should
// cover the page). An offset that is not a number grows nothing. The
// areas' bounds are taken only for an offset beyond the page's own reach,
// which they can only lengthen (their curves' extremes were a tenth of
// the outline's growing for a page of text).
float boundedOffset(const entities::SceneEntitiesService& entities, ecs::Entity page,
                    std::span<const gfx::Path> areas, float offset) {
  if (std::isnan(offset) || offset == 0.0f) return 0.0f;
  const auto box = scene::frameBoundsFromOrigin(entities.registry, page, page, true);
  std::optional<gfx::Rect> extent;
  const auto add = [&](const gfx::Rect& r) {
    extent = extent ? gfx::Rect{std::min(extent->left, r.left), std::min(extent->top, r.top),
                                std::max(extent->right, r.right), std::max(extent->bottom, r.bottom)}
                    : r;
  };
  for (const glm::vec2 corner : {box.min, box.max}) {
    if (std::isfinite(corner.x) && std::isfinite(corner.y)) add({corner.x, corner.y, corner.x, corner.y});
  }
  const auto reachOf = [](const gfx::Rect& e) {
    return 4.0f * std::hypot(e.right - e.left, e.bottom - e.top) + 4.0f;
  };
  if (extent && std::abs(offset) <= reachOf(*extent)) return offset;
  for (const gfx::Path& area : areas) add(area.bounds());
  if (!extent) return offset;
  const float reach = reachOf(*extent);
  return std::isfinite(reach) ? std::clamp(offset, -reach, reach) : offset;
}

// The world, less the page's world translation, to the page's coordinates.
glm::mat3 worldToPage(const ecs::Registry& registry, ecs::Entity page) {
  const glm::mat4 inverse(glm::inverse(scene::worldFromOrigin(registry, page, page)));
  glm::mat3 toPage(1.0f);
  toPage[0] = glm::vec3(inverse[0][0], inverse[0][1], inverse[0][3]);
  toPage[1] = glm::vec3(inverse[1][0], inverse[1][1], inverse[1][3]);
  toPage[2] = glm::vec3(inverse[3][0], inverse[3][1], inverse[3][3]);
  return toPage;
}

// The page's outline in page coordinates, grown or shrunk by the offset:
// the areas of what it holds united and moved out strip by strip
// (gfx/pathops/strip_union.h), in time that follows what the page holds.
gfx::Path pageOutline(core::ServiceRegistry& services, ecs::Entity page, const ExportOptions& options) {
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  std::vector<gfx::Path> areas;
  {
    PageFillOff fillOff(registry, page);
    // Relative to the page's origin, so that the outline is the same
    // wherever the page lies.
    areas = render::PathUtils::extractHierarchyAreas(services, page, options.underlayerMaxError,
                                                     options.underlayerRenderRatio, page);
  }
  if (areas.empty()) return {};
  const float offset =
      boundedOffset(services.get<entities::SceneEntitiesService>(), page, areas, options.underlayerOffset);
  // (A page that lies as the world does needs no pass over the areas'
  // points: moved by the identity, they flattened to the same units.)
  if (const glm::mat3 toPage = worldToPage(registry, page); toPage != glm::mat3(1.0f)) {
    for (gfx::Path& area : areas) area.transform(toPage);
  }
  const float resolution = render::PathUtils::areaResolution(services, page, options.underlayerRenderRatio);
  // Grown, the outlines of the pieces may overlap, which the fill unites.
  auto outline = offset > 0.0f && std::isfinite(offset) ? gfx::grownUnion(areas, resolution, offset)
                                                         : gfx::offsetUnion(areas, resolution, false, offset);
  return outline ? std::move(*outline) : gfx::Path();
}

}  // namespace

ecs::Entity createUnderlayerForPage(core::ServiceRegistry& services, ecs::Entity page, const ExportOptions& options) {
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  gfx::Path outline = pageOutline(services, page, options);
  if (outline.isEmpty()) {
    if (auto* logger = services.getService<logger::ILoggerService>()) {
      logger->log(logger::LogLevel::Warning,
                  std::string_view("createUnderlayerBlockForPage: extracted contour is empty; no underlayer will be "
                                   "attached"));
    }
    return ecs::nullEntity;
  }
  const gfx::Rect bounds = outline.bounds();
  {
    glm::mat3 move(1.0f);
    move[2] = glm::vec3(-bounds.left, -bounds.top, 1.0f);
    outline.transform(move);
  }
  // Over everything else on the page, always-on-top blocks included, and
  // multiplied onto it in white: in every ink its tint adds to what lies
  // under it, so that its own plate takes its tint under all of the
  // artwork, every other plate stays as the page draws it (no ink lies in
  // them to add), and on screen it shows nothing. The PDF's inks set the
  // blend mode for its fill alone (gfx/pdf/document_colors_writing.h), so
  // that the artwork keeps the transparency and the groups it has without
  // it; drawn in the normal way it adds no group to the page.
  const ecs::Entity underlayer =
      outlineGraphic(services, page, std::move(outline), bounds, options.underlayerSpotColorName);
  registry.patch<designblocks::CommonDesignBlockProps>(underlayer, [](designblocks::CommonDesignBlockProps& common) {
    common.alwaysOnTop = true;
  });
  // Its curves were flattened within a quarter of a render pixel: a PDF
  // writes its points on a grid that moves them by a part of that
  // (gfx/pdf/held_fill.h).
  const float resolution = render::PathUtils::areaResolution(services, page, options.underlayerRenderRatio);
  registry.emplaceOrReplace<designblocks::UnderlayerTag>(
      underlayer, designblocks::UnderlayerTag{resolution > 0.0f ? gfx::kFlatteningTolerance / resolution : 0.0f});
  return underlayer;
}

}  // namespace qor::exports
