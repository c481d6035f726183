/*
 * Makes cut-out blocks from path text, or by folding the outlines of existing cut-outs with a path
 * operation. The text route stores the string as given and takes the size from its parsed bounds.
 * The operation route runs the systems, turns each input into a placed outline, combines them in
 * list order and moves the result to the origin, handing the removed shift to the block's
 * position. Both do their checks before createBlock.
 */
#include "engine/operations/cutouts.h"

#include <cmath>
#include <cstdint>
#include <utility>

#include <glm/mat3x3.hpp>

#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/designblocks/blocks/shapes/cutout_block.h"
#include "engine/designblocks/blocks/shapes/cutout_paths.h"
#include "engine/designblocks/base/laid_out_scene.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/scene_passes.h"
#include "engine/gfx/pathops/ops.h"
#include "engine/gfx/svg/path.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/operations/block_checks.h"
#include "engine/serialize/block_budget.h"

namespace qor::operations {

namespace {

// The outline of one input in its parent's coordinates: the path data
// scaled to the frame, rotated by the Euler angles and moved to the frame's
// position, then grown or shrunk by the cut-out's offset. Path data is not
// moved to its own bounds first. An axis along which the data has no extent
// is not scaled (there is nothing to stretch along it).
gfx::Path placedCutoutOutline(const ecs::Registry& registry, ecs::Entity block,
                              const designblocks::DesignBlockFrame& frame) {
  // The block must have a Cutout component; createCutoutFromOperation checks that before it calls
  // this.
  const auto& cutout = registry.get<designblocks::Cutout>(block);
  auto parsed = gfx::parseSvgPathData(cutout.path);
  // Path data that does not parse becomes an empty path here, not an error.
  gfx::Path path = parsed.hasValue() ? std::move(parsed.value()) : gfx::Path{};
  path.setFillRule(gfx::FillRule::EvenOdd);
  const gfx::Rect bounds = path.bounds();
  const float extentX = bounds.right - bounds.left;
  const float extentY = bounds.bottom - bounds.top;
  // Testing the extent also avoids a division by zero. Data running from x 10 to 60 in a frame 200
  // wide gives a factor of 4, so it spans 40 to 240 before rotation and the frame's position.
  const float sx = extentX > 0.0f ? frame.dimensions.x / extentX : 1.0f;
  const float sy = extentY > 0.0f ? frame.dimensions.y / extentY : 1.0f;
  glm::vec3 angles(0.0f);
  if (const auto* rotation = registry.tryGet<scene::EulerRotation>(block)) angles = rotation->value;
  const float cx = std::cos(angles.x), snx = std::sin(angles.x);
  const float cy = std::cos(angles.y), sny = std::sin(angles.y);
  const float cz = std::cos(angles.z), snz = std::sin(angles.z);
  glm::mat3 m(1.0f);  // column-major: m[column][row]
  // These are the x and y parts of a rotation about x, then y, then z, applied after the scale;
  // depth is dropped. A turn of 60 degrees about y alone halves the width, and with x and y at
  // zero this is a plain rotation in the plane.
  m[0][0] = cy * cz * sx;
  m[0][1] = cy * snz * sx;
  m[1][0] = (sny * snx * cz - cx * snz) * sy;
  m[1][1] = (sny * snx * snz + cx * cz) * sy;
  m[2][0] = frame.origin.x;
  m[2][1] = frame.origin.y;
  m[0][2] = 0.0f;
  m[1][2] = 0.0f;
  path.transform(m);
  // The offset is applied after placement, so the frame's scale does not stretch it. It is passed
  // doubled: an offset of 3 hands over 6.
  return gfx::offsetPath(path, false, 2.0f * cutout.offset);
}

}  // namespace

Result<ecs::Entity> createCutoutFromPath(core::ServiceRegistry& services, const std::string& path) {
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  // Parsing first: a refused text leaves no block behind.
  auto parsed = gfx::parseSvgPathData(path);
  if (!parsed.hasValue()) return Error(ErrorId::BLOCK_SVG_PATH_PARSE_FAILED);
  if (auto refused = serialize::checkBlockBudget(services, 1)) return std::move(*refused);
  const ecs::Entity block = designblocks::DesignBlockActions::createBlock(services, designblocks::kCutoutBlockKey);
  registry.patch<designblocks::Cutout>(block, [&](designblocks::Cutout& cutout) { cutout.path = path; });
  const gfx::Rect bounds = parsed.value().bounds();
  // A path from (10, 10) to (60, 40) gives a size of 50 by 30. The stored text keeps its starting
  // point, and no position is set here.
  registry.emplaceOrReplace<layout::Size>(block, layout::Size(bounds.right - bounds.left, bounds.bottom - bounds.top));
  return block;
}

Result<ecs::Entity> createCutoutFromOperation(core::ServiceRegistry& services, const std::vector<ecs::Entity>& blocks,
                                              types::CutoutOperation operation) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  auto& registry = entities.registry;
  // This counts list entries, so the same block given twice is accepted.
  if (blocks.size() < 2) return Error(ErrorId::BLOCK_OP_NEEDS_TWO_BLOCKS);
  if (auto refused = serialize::checkBlockBudget(services, 1)) return std::move(*refused);
  QOR_TRY(const entities::UpToDate fresh, entities::runEverySystem(services));
  const designblocks::LaidOutScene laidOut(fresh, registry);

  std::vector<gfx::Path> outlines;
  outlines.reserve(blocks.size());
  for (const ecs::Entity entity : blocks) {
    if (auto error = scene::unknownBlockError(entities, entity)) return std::move(*error);
    const auto id = static_cast<std::int64_t>(entity);
    // The unknown-block check above must come first, because get expects the component to exist.
    if (registry.get<designblocks::DesignBlockType>(entity).key != designblocks::kCutoutBlockKey ||
        !registry.allOf<designblocks::Cutout>(entity)) {
      return Error(ErrorId::BLOCK_NOT_A_CUTOUT_BLOCK, {{"id", id}});
    }
    const auto* frame = laidOut.frame(entity);
    if (frame == nullptr) return Error(ErrorId::BLOCK_NOT_LAID_OUT_FOR_SCENE, {{"id", id}});
    outlines.push_back(placedCutoutOutline(registry, entity, *frame));
  }

  const auto value = static_cast<std::uint32_t>(operation);
  // The two enums are matched by number for 0 to 3, so their values must stay aligned. Any larger
  // value is treated as 2.
  const gfx::PathOp op = static_cast<gfx::PathOp>(value < 4 ? value : 2);
  gfx::Path result = std::move(outlines.front());
  // The fold runs from the left, ((a op b) op c), so list order matters for operations such as a
  // difference. A step that gives no result leaves the path as it was.
  for (std::size_t i = 1; i < outlines.size(); ++i) {
    if (auto combined = gfx::pathOp(result, outlines[i], op)) result = std::move(*combined);
  }
  const gfx::Rect bounds = result.bounds();
  glm::mat3 move(1.0f);
  move[2] = glm::vec3(-bounds.left, -bounds.top, 1.0f);
  result.transform(move);

  const types::CutoutType type = registry.get<designblocks::Cutout>(blocks.front()).type;
  const ecs::Entity block = designblocks::DesignBlockActions::createBlock(services, designblocks::kCutoutBlockKey);
  const std::string pathData = gfx::toSvgPathData(result);
  registry.patch<designblocks::Cutout>(block, [&](designblocks::Cutout& cutout) {
    cutout.path = pathData;
    // The inputs' offsets are already part of their outlines, so keeping one here would apply it a
    // second time.
    cutout.offset = 0.0f;
    cutout.type = type;
  });
  registry.emplaceOrReplace<layout::Size>(block, layout::Size(bounds.right - bounds.left, bounds.bottom - bounds.top));
  registry.emplaceOrReplace<layout::Position>(block, layout::Position(bounds.left, bounds.top));
  return block;
}

}  // namespace qor::operations
