// The facade's geometry reads and multi-block arrangement: the last frame,
// the world and screen-space bounding boxes, and alignment and distribution.
// Each method converts its arguments and calls the engine's operation.
#include <array>
#include <vector>

#include "api/qor.h"
#include "api/base/qor_helpers.h"
#include "api/base/qor_services.h"
#include "engine/operations/block_alignment.h"
#include "engine/operations/block_bounds.h"

namespace qor {

namespace {

// One number of the last frame, or the error.
template <typename Pick>
QORResult<float> lastFrameValue(QOR& api, Block block, Pick pick) {
  // The whole frame is fetched anew for each number asked for. A caller that reads x, y, width and
  // height makes four fetches, and the numbers belong together just as long as the frame does not
  // change in between.
  auto frame = operations::getLastFrame(servicesOf(api), toEntity(block));
  // Leaving here on an error means `pick` is run on a real frame and needs no error handling of
  // its own.
  if (!frame) return std::move(frame).error();
  return pick(*frame);
}

// One number of the world bounding box, or the error.
template <typename Pick>
QORResult<float> worldBoxValue(QOR& api, Block block, Pick pick) {
  // Works like lastFrameValue but on a box given by its minimum and maximum corners, which is why
  // the pickers for width and height have to subtract.
  auto box = operations::getWorldBoundingBox(servicesOf(api), toEntity(block));
  if (!box) return std::move(box).error();
  return pick(*box);
}

}  // namespace

// ---- frames and bounding boxes ---------------------------------------------------

QORResult<float> QORGeometryApi::getLastFrameX(Block block) {
  return lastFrameValue(facade(), block, [](const auto& frame) { return frame.origin.x; });
}

QORResult<float> QORGeometryApi::getLastFrameY(Block block) {
  return lastFrameValue(facade(), block, [](const auto& frame) { return frame.origin.y; });
}

QORResult<float> QORGeometryApi::getLastFrameWidth(Block block) {
  // A frame stores its size directly, with dimensions.x as the width and dimensions.y as the
  // height, so no subtraction is needed here.
  return lastFrameValue(facade(), block, [](const auto& frame) { return frame.dimensions.x; });
}

QORResult<float> QORGeometryApi::getLastFrameHeight(Block block) {
  return lastFrameValue(facade(), block, [](const auto& frame) { return frame.dimensions.y; });
}

QORResult<float> QORGeometryApi::getGlobalBoundingBoxX(Block block) {
  return worldBoxValue(facade(), block, [](const auto& box) { return box.minX; });
}

QORResult<float> QORGeometryApi::getGlobalBoundingBoxY(Block block) {
  return worldBoxValue(facade(), block, [](const auto& box) { return box.minY; });
}

QORResult<float> QORGeometryApi::getGlobalBoundingBoxWidth(Block block) {
  // The box has no stored width. With minX = 10 and maxX = 35 the result is 25; the position
  // getter returns the 10.
  return worldBoxValue(facade(), block, [](const auto& box) { return box.maxX - box.minX; });
}

QORResult<float> QORGeometryApi::getGlobalBoundingBoxHeight(Block block) {
  return worldBoxValue(facade(), block, [](const auto& box) { return box.maxY - box.minY; });
}

QORResult<std::array<float, 4>> QORGeometryApi::getScreenSpaceBoundingBoxXYWH(std::vector<Block> blocks) {
  // All blocks go into one call that yields one array, so the four numbers come from a single
  // computation, unlike the single-value getters above. The array is passed on unchanged, in the
  // order x, y, width, height that the method name gives.
  return operations::getScreenSpaceBoundingBox(servicesOf(facade()), toEntities(blocks));
}

// ---- alignment and distribution ------------------------------------------------

QORResult<bool> QORGeometryApi::isAlignable(const std::vector<Block>& blocks) {
  // The answer is wrapped in a result, so a caller has to look at the bool inside: a result that
  // holds false is a successful call with the answer no.
  return operations::isAlignable(servicesOf(facade()), toEntities(blocks));
}

QORResult<bool> QORGeometryApi::isDistributable(const std::vector<Block>& blocks) {
  return operations::isDistributable(servicesOf(facade()), toEntities(blocks));
}

QORResult<void> QOR::alignHorizontally(const std::vector<Block>& blocks, types::HorizontalBlockAlignment alignment) {
  // Alignment takes its services from QOR directly, while distribution below goes through
  // facade().
  return operations::alignHorizontally(getServices(), toEntities(blocks), alignment);
}

QORResult<void> QOR::alignVertically(const std::vector<Block>& blocks, types::VerticalBlockAlignment alignment) {
  return operations::alignVertically(getServices(), toEntities(blocks), alignment);
}

QORResult<void> QORGeometryApi::distributeHorizontally(const std::vector<Block>& blocks) {
  // isDistributable is not called first here; the list goes straight to the operation, whose
  // result tells the caller whether the blocks were accepted.
  return operations::distributeHorizontally(servicesOf(facade()), toEntities(blocks));
}

QORResult<void> QORGeometryApi::distributeVertically(const std::vector<Block>& blocks) {
  return operations::distributeVertically(servicesOf(facade()), toEntities(blocks));
}

}  // namespace qor
