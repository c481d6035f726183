#include "engine/designblocks/systems/post_layout_system.h"

#include <cstddef>

#include "engine/core/service_registry.h"
#include "engine/designblocks/model/design_block_utils.h"
#include "engine/designblocks/blocks/design/group_block.h"
#include "engine/designblocks/blocks/design/page_block.h"
#include "engine/designblocks/model/page_culling.h"
#include "engine/designblocks/blocks/design/solid_border.h"
#include "engine/model/designblocks/components.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/scene/scene_components.h"
#include "engine/resources/viewport_culling_service.h"
#include "engine/text/text_service.h"

namespace qor::designblocks {

namespace {

PostLayoutScratch& scratchOf(entities::MainEntitiesService& main) {
  auto& storage = main.registry.storage<PostLayoutScratch>();
  if (storage.empty()) {
    const Entity carrier = main.registry.create();
    return main.registry.emplace<PostLayoutScratch>(carrier);
  }
  return main.registry.get<PostLayoutScratch>(storage.at(storage.size() - 1));
}

}  // namespace

void DesignBlocksPostLayoutSystem::update(core::ServiceRegistry& services) const {
  auto& entities = services.get<SceneEntitiesService>();
  auto& main = services.get<entities::MainEntitiesService>();
  auto& reg = entities.registry;
  // The walk may create entities of the main registry; the queue is read
  // through the component each time.
  scratchOf(main);
  auto& types = services.get<DesignBlocksRegistry>();
  auto* culling = services.getService<viewport::ViewportCullingService>();

  const auto* texts = reg.findStorage<Text>();
  // Two shapes per text block and one more.
  if (auto* cache = services.getService<text::TextShapeCacheService>()) {
    cache->setCapacity(2 * (texts != nullptr ? texts->size() : 0) + 1);
  }

  const Entity root = DesignBlockUtils::findRootScene(entities);
  if (root == ecs::nullEntity || !reg.valid(root)) return;
  if (DesignBlockUtils::findCameraOfScene(entities, root) == ecs::nullEntity) return;

  std::vector<Entity> queue = std::move(scratchOf(main).queue);
  queue.clear();
  queue.push_back(root);
  for (std::size_t next = 0; next < queue.size(); ++next) {
    const Entity entry = queue[next];
    if (!reg.valid(entry)) continue;
    if (reg.allOf<DesignBlockFrame>(entry)) {
      // An entity without a type key is no block and has no post-layout.
      if (const auto* key = reg.tryGet<DesignBlockType>(entry)) types.get(key->key).postLayout(services, entry);
    }
    if (!reg.valid(entry)) continue;
    if (const auto* children = reg.tryGet<scene::Children>(entry)) {
      for (const Entity child : children->value) {
        if (culledPage(culling, reg, child)) continue;
        queue.push_back(child);
      }
    }
  }
  scratchOf(main).queue = std::move(queue);
}

}  // namespace qor::designblocks
