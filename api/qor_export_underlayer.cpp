/*
 * Traces the outline of everything drawn on a page and puts a spot-coloured vector shape of that
 * outline behind the page's content. The traced path is first brought into page coordinates, then
 * offset, then moved to its own origin, and each step relies on the one before. The page's fill is
 * off only while tracing runs. The new block stays attached to the page, and nothing here removes
 * it again.
 */
#include "api/qor_export_underlayer.h"

#include <cmath>
#include <string>

#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>

#include "api/qor_export.h"
#include "api/qor_helpers.h"
#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/gfx/path_ops.h"
#include "engine/gfx/svg_path.h"
#include "engine/logger/logger_service.h"
#include "engine/model/designblocks/components.h"
#include "engine/model/designblocks/shape_props.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/render/contour_extraction.h"

namespace qor {

namespace {

// Switches the page's fill off for the time of the tracing and back to what
// it was on every way out.
class PageFillOff {
 public:
  PageFillOff(ecs::Registry& registry, ecs::Entity page) : registry_(registry), page_(page) {
    // A page without a fill leaves `wasEnabled_` empty, so the destructor then has nothing to put
    // back.
    if (const auto* fill = registry_.tryGet<designblocks::Fill>(page_)) {
      wasEnabled_ = fill->enabled;
      registry_.patch<designblocks::Fill>(page_, [](designblocks::Fill& f) { f.enabled = false; });
    }
  }
  ~PageFillOff() {
    // The page or its fill may be gone by now, and patching needs a component that exists.
    if (wasEnabled_ && registry_.valid(page_) && registry_.allOf<designblocks::Fill>(page_)) {
      registry_.patch<designblocks::Fill>(page_, [&](designblocks::Fill& f) { f.enabled = *wasEnabled_; });
    }
  }
  // A copy would write the saved state back a second time, at the end of its own lifetime.
  PageFillOff(const PageFillOff&) = delete;
  PageFillOff& operator=(const PageFillOff&) = delete;

 private:
  ecs::Registry& registry_;
  ecs::Entity page_;
  std::optional<bool> wasEnabled_;
};

}  // namespace

Block createUnderlayerBlockForPage(QOR& api, Block page, const InternalExportOptions& options) {
  auto& services = api.getServices();
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  const ecs::Entity pageEntity = toEntity(page);
  gfx::Path outline;
  {
    // The inner scope ends right after tracing, so the fill is back before the early return below
    // and before any block is created.
    PageFillOff fillOff(registry, pageEntity);
    outline = render::PathUtils::extractHierarchyContour(services, pageEntity, options.underlayerMaxError,
                                                         options.underlayerRenderRatio);
  }
  if (const auto* world = registry.tryGet<scene::LocalToWorld>(pageEntity)) {
    const glm::mat4 inverse = glm::inverse(world->value);
    glm::mat3 toPage(1.0f);
    // Drops the z row and column of the 4x4 inverse, leaving a 2D transform. With a page moved by
    // (100, 50), the last column becomes (-100, -50, 1).
    toPage[0] = glm::vec3(inverse[0][0], inverse[0][1], inverse[0][3]);
    toPage[1] = glm::vec3(inverse[1][0], inverse[1][1], inverse[1][3]);
    toPage[2] = glm::vec3(inverse[3][0], inverse[3][1], inverse[3][3]);
    outline.transform(toPage);
  }
  // An offset that is not a number grows nothing.
  const float offset = std::isfinite(options.underlayerOffset) ? options.underlayerOffset : 0.0f;
  // Runs after the change to page space, so the offset counts in page units whatever the page's
  // world scale.
  outline = gfx::offsetPath(outline, false, offset);
  if (outline.isEmpty()) {
    if (auto* logger = services.getService<logger::ILoggerService>()) {
      logger->log(logger::LogLevel::Warning,
                  std::string_view("createUnderlayerBlockForPage: extracted contour is empty; no underlayer will be "
                                   "attached"));
    }
    // No block has been created at this point; callers must check for the null block.
    return toBlock(ecs::nullEntity);
  }
  const gfx::Rect bounds = outline.bounds();
  {
    glm::mat3 move(1.0f);
    // Bounds from (10, 20) to (110, 70) shift the path to start at (0, 0); the block then gets
    // position (10, 20) and size 100 by 50.
    move[2] = glm::vec3(-bounds.left, -bounds.top, 1.0f);
    outline.transform(move);
  }
  const float width = bounds.right - bounds.left;
  const float height = bounds.bottom - bounds.top;

  const Block graphic = api.create("//velmar.qor/graphic").value();
  registry.emplaceOrReplace<layout::Position>(toEntity(graphic), layout::Position(bounds.left, bounds.top));
  registry.emplaceOrReplace<layout::Size>(toEntity(graphic), layout::Size(width, height));

  const Block shape = api.createShape("//velmar.qor/shape/vector_path").value();
  const std::string pathData = gfx::toSvgPathData(outline);
  registry.patch<designblocks::VectorPath>(toEntity(shape), [&](designblocks::VectorPath& props) {
    props.path = pathData;
    props.width = width;
    props.height = height;
  });
  (void)api.setShape(graphic, shape);

  const Block fill = api.createFill("//velmar.qor/fill/color").value();
  types::Color spot;
  spot.colorSpace = types::ColorSpace::SpotColor;
  spot.spotColorName = options.underlayerSpotColorName;
  spot.tint = 1.0f;
  (void)api.setColor(fill, "fill/color/value", spot);
  (void)api.setFill(graphic, fill);
  (void)api.appendChild(page, graphic);
  (void)api.sendToBack(graphic);
  return graphic;
}

}  // namespace qor
