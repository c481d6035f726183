/*
 * Builds one cut-out block from the united outlines of other blocks. Each block left after group
 * expansion takes one of two routes: an outline computed from its shape data and placed by its
 * scale, rotation and frame position, or a contour traced by the caller's function and moved to
 * the block's corner. Both routes feed the same accumulated path through unite. Frames are read
 * after the scene has been brought up to date, and the new block is created last, so a refusal on
 * the way leaves no new block behind.
 */
#include "engine/operations/cutouts.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/mat3x3.hpp>

#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/designblocks/blocks/shapes/cutout_block.h"
#include "engine/designblocks/base/block_geometry.h"
#include "engine/designblocks/base/block_state_service.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/designblocks/base/design_block_utils.h"
#include "engine/designblocks/base/laid_out_scene.h"
#include "engine/designblocks/base/svg_image_outline.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/scene_passes.h"
#include "engine/gfx/pathops/ops.h"
#include "engine/gfx/pathops/smoothing.h"
#include "engine/gfx/svg/path.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/designblocks/shape_outline.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/operations/block_checks.h"
#include "engine/serialize/block_budget.h"

namespace qor::operations {

namespace {

// The block types whose outline may come from their shape data. The list is
// fixed by the definition of this operation: a type outside it is traced
// from what it draws, whatever outline it could give.
constexpr std::string_view kShapeAwareTypes[] = {
    "//velmar.qor/graphic",       "//velmar.qor/shape/ellipse",  "//velmar.qor/shapes/ellipse",
    "//velmar.qor/shapes/line",   "//velmar.qor/shapes/polygon", "//velmar.qor/shapes/rect",
    "//velmar.qor/shapes/star",   "//velmar.qor/vector_path",    "//velmar.qor/shape/line",
    "//velmar.qor/shape/polygon", "//velmar.qor/shape/rect",     "//velmar.qor/shape/star",
    "//velmar.qor/sticker",       "//velmar.qor/text",           "//velmar.qor/shape/vector_path",
    "//velmar.qor/caption",       "//velmar.qor/captionTrack",
};

// A block without a type component counts as not shape-aware and is traced.
bool isShapeAware(const ecs::Registry& registry, ecs::Entity block) {
  const auto* type = registry.tryGet<designblocks::DesignBlockType>(block);
  return type != nullptr &&
         std::find(std::begin(kShapeAwareTypes), std::end(kShapeAwareTypes), type->key) != std::end(kShapeAwareTypes);
}

// The URI of the block's image fill; nothing when its fill is no image fill.
std::optional<std::string> imageFillUri(const ecs::Registry& registry, ecs::Entity block) {
  const auto* fill = registry.tryGet<designblocks::Fill>(block);
  // The fill is an entity of its own, so a reference to one that is not valid is treated like
  // having no fill.
  if (fill == nullptr || !registry.valid(fill->value)) return std::nullopt;
  const auto* image = registry.tryGet<designblocks::ImageFill>(fill->value);
  if (image == nullptr) return std::nullopt;
  return image->imageFileURI;
}

// The outline of a block from its shape data, in its frame's coordinates
// (origin at the frame's top-left corner): its SVG image fill's, its shape's,
// else what its type takes from its own data (IDesignBlock::cutoutOutline);
// nothing when its data gives none. Raster images and text have outlines
// only through their drawn pixels or glyphs.
std::optional<gfx::Path> shapeOutline(core::ServiceRegistry& services, ecs::Entity block, float w, float h) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  const auto& registry = entities.registry;
  // An image fill settles the matter here: when svgImageOutline gives nothing for it, the block's
  // shape is not tried and the caller traces the block instead.
  if (const auto uri = imageFillUri(registry, block)) return designblocks::svgImageOutline(services, *uri, w, h);
  if (const auto* shape = registry.tryGet<designblocks::DesignBlockShape>(block)) {
    // A shape reference to an entity that is not valid gives no outline and does not go on to
    // cutoutOutline, so the block is traced.
    if (!registry.valid(shape->value)) return std::nullopt;
    designblocks::CachedShapePath cache;
    designblocks::DesignBlockFrame frame;
    // The shape is asked for its path at the block's laid-out size. The path comes back through
    // the local cache, which has to be tested because the shape may have set none.
    frame.dimensions = {w, h, 0.0f};
    services.get<designblocks::DesignBlocksRegistry>()
        .getOf(entities, shape->value)
        .updateShapePath(services, shape->value, designblocks::ShapePathRequest{frame, cache});
    if (!cache.path) return std::nullopt;
    return *cache.path;
  }
  return services.get<designblocks::DesignBlocksRegistry>()
      .getOf(entities, block)
      .cutoutOutline(services, block, glm::vec2(w, h));
}

// Scale, then rotation about the frame's origin, then the frame's position.
glm::mat3 placement(const ecs::Registry& registry, ecs::Entity block, const designblocks::DesignBlockFrame& frame) {
  float radians = 0.0f;
  if (const auto* rotation = registry.tryGet<scene::EulerRotation>(block)) radians = rotation->value.z;
  glm::vec2 scale(1.0f);
  if (const auto* s = registry.tryGet<scene::Scale>(block)) scale = {s->value.x, s->value.y};
  const float c = std::cos(radians), s = std::sin(radians);
  glm::mat3 m(1.0f);  // column-major
  // The first two columns are the scaled and rotated axes, the third is the translation. With
  // scale 2 on both axes, a quarter turn and the frame at (10, 5), the point (3, 0) goes to (0, 6)
  // and then to (10, 11).
  m[0] = glm::vec3(c * scale.x, s * scale.x, 0.0f);
  m[1] = glm::vec3(-s * scale.y, c * scale.y, 0.0f);
  m[2] = glm::vec3(frame.origin.x, frame.origin.y, 1.0f);
  return m;
}

// Adds one outline to the running union. Empty outlines are ignored, and the first one that is not
// empty is copied as it stands, without a path operation. When the operation gives no result,
// accumulated keeps what it held.
void unite(gfx::Path& accumulated, const gfx::Path& outline) {
  if (outline.isEmpty()) return;
  if (accumulated.isEmpty()) {
    accumulated = outline;
    return;
  }
  if (auto united = gfx::pathOp(accumulated, outline, gfx::PathOp::Union)) accumulated = std::move(*united);
}

// The curve-fitting tolerance, given in pixels, in the root scene's design
// unit; nothing without a root scene.
std::optional<float> toDesignUnits(const entities::SceneEntitiesService& entities, float pixels) {
  const ecs::Entity root = designblocks::DesignBlockUtils::findRootScene(entities);
  if (!entities.registry.valid(root)) return std::nullopt;
  const auto* props = entities.registry.tryGet<designblocks::SceneProps>(root);
  // Without scene props there is no dpi to convert with, so the number is used unchanged.
  if (props == nullptr) return pixels;
  switch (props->designUnit) {
    case types::DesignUnit::Inch:
      // At 300 dpi a tolerance of 3 pixels gives 0.01 here and 0.254 in the millimetre case.
      return pixels / props->dpi;
    case types::DesignUnit::Millimeter:
      return pixels / props->dpi * 25.4f;
    case types::DesignUnit::Pixel:
      break;
  }
  return pixels;
}

// The outlines of `blocks` traced from what each draws, placed in their
// parent's coordinates and, except for text, refitted with curves.
void traceOutlines(core::ServiceRegistry& services, const designblocks::LaidOutScene& laidOut,
                   const std::vector<ecs::Entity>& blocks, float contourTolerance, float curveFitTolerance,
                   ContourTraceFn traceContour, gfx::Path& accumulated) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  const auto& registry = entities.registry;
  // A tolerance of zero means no refitting and needs no root scene. Any other value has to be
  // converted first, and without a root scene the function returns before it traces anything.
  std::optional<float> fitTolerance = 0.0f;
  if (curveFitTolerance != 0.0f) fitTolerance = toDesignUnits(entities, curveFitTolerance);
  if (!fitTolerance) return;
  for (const ecs::Entity block : blocks) {
    const auto* frame = laidOut.frame(block);
    const auto* local = registry.tryGet<scene::LocalToParent>(block);
    // A block with no laid-out frame or no local transform cannot be placed, so it adds nothing to
    // the union and raises no error.
    if (frame == nullptr || local == nullptr) continue;
    const auto corner = designblocks::DesignBlockUtils::transformFrameBounds(local->value, *frame, glm::vec4(0.0f)).min;
    // Blocks are traced one at a time because each needs its own corner and its own decision about
    // refitting.
    gfx::Path contour = traceContour(services, {block}, contourTolerance, 1.0f);
    if (contour.isEmpty()) continue;
    // A negative tolerance skips the fit just as zero does.
    if (*fitTolerance > 0.0f && !registry.allOf<designblocks::Text>(block)) {
      // A fit that lost the outline altogether leaves the traced one.
      gfx::Path fitted = gfx::smoothPath(contour, *fitTolerance);
      if (!fitted.isEmpty()) contour = std::move(fitted);
    }
    // The contour comes from the block as drawn, so it is moved but not scaled or rotated again,
    // unlike shape data, which goes through placement.
    glm::mat3 move(1.0f);
    move[2] = glm::vec3(corner.x, corner.y, 1.0f);
    contour.transform(move);
    unite(accumulated, contour);
  }
}

}  // namespace

Result<ecs::Entity> createCutoutFromBlocks(core::ServiceRegistry& services, const std::vector<ecs::Entity>& blocks,
                                           float contourTolerance, float curveFitTolerance, bool useShapeData,
                                           ContourTraceFn traceContour) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  auto& registry = entities.registry;
  if (!std::isfinite(contourTolerance) || !std::isfinite(curveFitTolerance)) {
    return Error(ErrorId::BLOCK_THRESHOLD_NOT_FINITE);
  }
  // Every id is checked before expandGroups walks the list.
  for (const ecs::Entity block : blocks) {
    if (auto error = scene::unknownBlockError(entities, block)) return std::move(*error);
  }
  if (auto refused = serialize::checkBlockBudget(services, 1)) return std::move(*refused);
  std::vector<ecs::Entity> list = designblocks::DesignBlockUtils::expandGroups(blocks, entities);
  // The filter runs after the groups are expanded, so it also drops cut-outs that came out of a
  // group.
  std::erase_if(list, [&](ecs::Entity e) {
    const auto* type = registry.tryGet<designblocks::DesignBlockType>(e);
    return type != nullptr && type->key == designblocks::kCutoutBlockKey;
  });
  // This covers an empty input as well as one that held nothing but cut-outs.
  if (list.empty()) return Error(ErrorId::BLOCK_CUTOUT_NO_BLOCK_SELECTED);
  for (const ecs::Entity e : list) {
    // One block still loading refuses the whole call, since its outline would be taken from
    // unfinished content.
    if (designblocks::DesignBlockStateService::hasPendingBlocksInHierarchy(entities, e, false, true)) {
      return Error(ErrorId::BLOCK_SOME_ELEMENTS_NOT_LOADED);
    }
  }
  // The pass has to come before any frame is read: laidOut is built from its result, and a pass
  // that fails ends the call here.
  QOR_TRY(const entities::UpToDate fresh, entities::bringSceneUpToDate(services, false));
  const designblocks::LaidOutScene laidOut(fresh, registry);

  gfx::Path accumulated;
  std::vector<ecs::Entity> traced;
  for (const ecs::Entity e : list) {
    const auto* frame = laidOut.frame(e);
    std::optional<gfx::Path> outline;
    if (useShapeData && frame != nullptr && isShapeAware(registry, e)) {
      outline = shapeOutline(services, e, frame->dimensions.x, frame->dimensions.y);
    }
    // This tests for a missing outline, not an empty one. An outline that is present but empty is
    // not traced, and unite then ignores it.
    if (!outline) {
      traced.push_back(e);
      continue;
    }
    // The frame cannot be null here, because an outline is set only in the branch that tested it.
    // Shape outlines start in frame coordinates and must be placed before they can be united with
    // the others.
    outline->transform(placement(registry, e, *frame));
    unite(accumulated, *outline);
  }
  traceOutlines(services, laidOut, traced, contourTolerance, curveFitTolerance, traceContour, accumulated);
  // Checked before createBlock, so an empty union creates nothing. It also catches the case where
  // every block was skipped during tracing.
  if (accumulated.isEmpty()) return Error(ErrorId::BLOCK_RESULT_EMPTY_SHAPE);

  // The bounds are taken before the move because they also give the block's position and size. A
  // union from (20, 30) to (120, 80) is stored as a path starting at (0, 0), with position (20,
  // 30) and size 100 by 50.
  const gfx::Rect bounds = accumulated.bounds();
  glm::mat3 move(1.0f);
  move[2] = glm::vec3(-bounds.left, -bounds.top, 1.0f);
  accumulated.transform(move);

  const ecs::Entity block = designblocks::DesignBlockActions::createBlock(services, designblocks::kCutoutBlockKey);
  const std::string pathData = gfx::toSvgPathData(accumulated);
  registry.patch<designblocks::Cutout>(block, [&](designblocks::Cutout& cutout) { cutout.path = pathData; });
  registry.emplaceOrReplace<layout::Position>(block, layout::Position(bounds.left, bounds.top));
  registry.emplaceOrReplace<layout::Size>(block, layout::Size(bounds.right - bounds.left, bounds.bottom - bounds.top));
  return block;
}

}  // namespace qor::operations
