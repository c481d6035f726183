#include "engine/render/image_fill_loading.h"

#include "engine/core/service_registry.h"
#include "engine/designblocks/model/block_state_tracking.h"
#include "engine/designblocks/model/design_block_utils.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/components.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/resources/image_loading.h"
#include "engine/resources/resource.h"

namespace qor::render {

void loadImageFills(core::ServiceRegistry& services, ecs::Entity root) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  if (!entities.registry.valid(root)) return;
  designblocks::DesignBlockUtils::visitHierarchy(entities, root, [&](ecs::Entity, ecs::Entity block) {
    auto& registry = entities.registry;
    const auto* fill = registry.tryGet<designblocks::Fill>(block);
    if (fill == nullptr || !fill->enabled || !registry.valid(fill->value)) return;
    const auto* image = registry.tryGet<designblocks::ImageFill>(fill->value);
    if (image == nullptr || compute::isBlankUri(image->imageFileURI)) return;
    const std::string uri = image->imageFileURI;
    const compute::ImageLoadResult loaded =
        compute::getImage(services, uri, resource::ResourceLifetime::Referenced);
    designblocks::BlockStateOps::applyResourceState(entities, fill->value, loaded.status.asResource(), uri,
                                                    designblocks::BlockErrorType::UNKNOWN);
  });
}

}  // namespace qor::render
