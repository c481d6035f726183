#include "engine/render/image_fill_loading.h"

#include "engine/core/service_registry.h"
#include "engine/designblocks/model/block_state_tracking.h"
#include "engine/designblocks/model/design_block_utils.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_state_components.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/render/drawn_world_matrix.h"
#include "engine/render/image_fill_source.h"
#include "engine/resources/image_loading.h"
#include "engine/resources/resource.h"

namespace qor::render {

namespace {

// The width at which the block's fill is drawn onto the output.
float outputFillWidth(const ecs::Registry& registry, ecs::Entity block, const gfx::Matrix& worldToOutput) {
  const auto* frame = registry.tryGet<designblocks::DesignBlockFrame>(block);
  const glm::mat4* world = editor::drawnWorldMatrix(registry, block);
  if (frame == nullptr || world == nullptr) return 0.0f;
  const glm::mat4& m = *world;
  const gfx::Matrix toOutput =
      worldToOutput * gfx::Matrix::makeAll(m[0][0], m[1][0], m[3][0], m[0][1], m[1][1], m[3][1]);
  return shownFillWidth(registry, block, frame->dimensions.x, toOutput);
}

}  // namespace

void loadImageFills(core::ServiceRegistry& services, ecs::Entity root, const gfx::Matrix& worldToOutput) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  if (!entities.registry.valid(root)) return;
  designblocks::DesignBlockUtils::visitHierarchy(entities, root, [&](ecs::Entity, ecs::Entity block) {
    auto& registry = entities.registry;
    const auto* fill = registry.tryGet<designblocks::Fill>(block);
    if (fill == nullptr || !fill->enabled || !registry.valid(fill->value)) return;
    const auto* image = registry.tryGet<designblocks::ImageFill>(fill->value);
    if (image == nullptr) return;
    const std::string uri =
        image->sourceSet.empty() ? image->imageFileURI
                                 : wantedImageFillUri(*image, outputFillWidth(registry, block, worldToOutput));
    designblocks::BlockStateOps::dropFailureOfOtherResource(entities, fill->value, uri);
    if (compute::isBlankUri(uri)) return;
    const compute::ImageLoadResult loaded =
        compute::getDecodedImage(services, uri, resource::ResourceLifetime::Referenced);
    designblocks::BlockStateOps::applyResourceState(entities, fill->value, loaded.status.asResource(), uri,
                                                    designblocks::BlockErrorType::UNKNOWN);
  });
}

}  // namespace qor::render
