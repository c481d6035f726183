/*
 * Walks the blocks under a root and, for each enabled image fill, settles on one URI, requests its
 * picture from the image cache and records the resulting state on the fill block. Two sizes steer
 * the request, and both start from frameToOutput: the shown width picks a source out of a source
 * set, and the picture's size on the output picks the decode. A block without a drawn world matrix
 * or a frame gets a zero width or an empty size, and its request is still made.
 */
#include "engine/render/image_fill_loading.h"

#include <optional>

#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/fills/fill_maths.h"
#include "engine/designblocks/base/block_state_tracking.h"
#include "engine/designblocks/base/design_block_utils.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_state_components.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/layout/animated_components.h"
#include "engine/render/drawn_world_matrix.h"
#include "engine/render/image_fill_source.h"
#include "engine/resources/image_loading.h"
#include "engine/resources/resource.h"
#include "engine/types/value_types.h"

namespace qor::render {

namespace {

// The block's frame to the output; nothing without a frame.
std::optional<gfx::Matrix> frameToOutput(const ecs::Registry& registry, ecs::Entity block,
                                         const gfx::Matrix& worldToOutput) {
  // Both tests come before the matrix is dereferenced, and a result tells the callers that the
  // block has a DesignBlockFrame, so they read it with get and do not ask again.
  const glm::mat4* world = editor::drawnWorldMatrix(registry, block);
  if (world == nullptr || !registry.allOf<designblocks::DesignBlockFrame>(block)) return std::nullopt;
  const glm::mat4& m = *world;
  // glm indexes by column first, while makeAll takes rows, so the translation sits in m[3]: a
  // block moved by (10, 20) gives 10 as the third argument and 20 as the sixth. The z parts are
  // dropped.
  return worldToOutput * gfx::Matrix::makeAll(m[0][0], m[1][0], m[3][0], m[0][1], m[1][1], m[3][1]);
}

// The width at which the block's fill is drawn onto the output.
float outputFillWidth(const ecs::Registry& registry, ecs::Entity block, const gfx::Matrix& worldToOutput) {
  const auto toOutput = frameToOutput(registry, block, worldToOutput);
  if (!toOutput) return 0.0f;
  return shownFillWidth(registry, block, registry.get<designblocks::DesignBlockFrame>(block).dimensions.x, *toOutput);
}

// The device pixels over which the output shows the fill's whole picture,
// with the crop the drawing uses (an animated one when there is one).
compute::DrawnSize outputPictureSize(const ecs::Registry& registry, ecs::Entity block,
                                     const gfx::Matrix& worldToOutput, const gfx::Rect& output) {
  const auto toOutput = frameToOutput(registry, block, worldToOutput);
  if (!toOutput) return {};
  types::Crop crop = registry.allOf<types::Crop>(block) ? registry.get<types::Crop>(block) : types::Crop{};
  // An animated crop replaces the block's own as a whole, not field by field.
  if (const auto* animated = registry.tryGet<animation::Animated<types::Crop>>(block)) crop = *animated;
  const glm::vec2 frame = registry.get<designblocks::DesignBlockFrame>(block).dimensions;
  const glm::vec2 size = designblocks::displayedFillSize(frame, toOutput->toGlm(), &crop);
  const compute::DrawnSize drawn{size.x, size.y};
  // An empty output, which is the default argument of loadImageFills, leaves the visible part
  // unset. The negated comparison also stops a NaN width here.
  if (output.isEmpty() || !(drawn.width > 0.0f)) return drawn;
  return withVisiblePart(drawn, *toOutput, crop, frame, output);
}

}  // namespace

void loadImageFills(core::ServiceRegistry& services, ecs::Entity root, const gfx::Matrix& worldToOutput,
                    FillPictures pictures, const gfx::Rect& output) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  if (!entities.registry.valid(root)) return;
  designblocks::DesignBlockUtils::visitHierarchy(entities, root, [&](ecs::Entity, ecs::Entity block) {
    auto& registry = entities.registry;
    const auto* fill = registry.tryGet<designblocks::Fill>(block);
    if (fill == nullptr || !fill->enabled || !registry.valid(fill->value)) return;
    const auto* image = registry.tryGet<designblocks::ImageFill>(fill->value);
    if (image == nullptr) return;
    // The shown width is worked out only for a source set, since a single URI needs no choice. The
    // string is a copy, so it stays usable while the calls below change the state of the fill.
    const std::string uri =
        image->sourceSet.empty() ? image->imageFileURI
                                 : wantedImageFillUri(*image, outputFillWidth(registry, block, worldToOutput));
    // This has to come before the blank test, so that a fill whose URI has just been emptied is
    // handled too.
    designblocks::BlockStateOps::dropFailureOfOtherResource(entities, fill->value, uri);
    if (compute::isBlankUri(uri)) return;
    constexpr auto lifetime = resource::ResourceLifetime::Referenced;
    // Only DecodeForOutput pays for working out the size; the other two modes ask without one.
    const compute::ImageLoadResult loaded =
        pictures == FillPictures::LoadOnly ? compute::getImage(services, uri, lifetime)
        : pictures == FillPictures::DecodeForOutput
            ? compute::getDecodedImage(services, uri, lifetime,
                                       outputPictureSize(registry, block, worldToOutput, output))
            : compute::getDecodedImage(services, uri, lifetime);
    designblocks::BlockStateOps::applyResourceState(entities, fill->value, loaded.status.asResource(), uri,
                                                    designblocks::BlockErrorType::UNKNOWN);
  });
}

}  // namespace qor::render
