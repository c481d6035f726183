/*
 * Works out a scene's page size from its blocks alone, reading the registry and changing nothing.
 * The scene's own format wins over its pages, and a page decides only where there is no format.
 */
#include "engine/serialize/page_dimensions.h"

#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/layout/layout_components.h"

namespace qor::serialize {

std::optional<types::Size2> documentPageDimensions(const ecs::Registry& registry, ecs::Entity root,
                                                   const std::vector<ecs::Entity>& order) {
  const auto* rootType = root == ecs::nullEntity ? nullptr : registry.tryGet<designblocks::DesignBlockType>(root);
  if (rootType == nullptr || rootType->key != designblocks::kSceneTypeKey) return std::nullopt;
  const auto* props = registry.tryGet<designblocks::SceneProps>(root);
  if (props == nullptr) return std::nullopt;
  if (!props->pageFormatId.empty()) return props->pageDimensions;
  // The walk starts at the back, so the first page to pass the tests is the document's last. `pos`
  // stays one above the index, which lets the unsigned counter end at zero, also for an empty
  // order.
  for (std::size_t pos = order.size(); pos > 0; --pos) {
    const ecs::Entity e = order[pos - 1];
    const auto* type = registry.valid(e) ? registry.tryGet<designblocks::DesignBlockType>(e) : nullptr;
    if (type == nullptr || type->key != designblocks::kPageTypeKey ||
        registry.allOf<designblocks::GeneratedDesignBlockTag>(e)) {
      continue;
    }
    const auto* size = registry.tryGet<layout::Size>(e);
    // Both sides must be in design units. A width of 1080 beside a height in another unit gives 0
    // x 0, and no earlier page is tried.
    if (size && size->width.unit == layout::LayoutUnit::DesignUnit &&
        size->height.unit == layout::LayoutUnit::DesignUnit) {
      return types::Size2{size->width.value, size->height.value};
    }
    return types::Size2{0.0f, 0.0f};
  }
  return props->pageDimensions;
}

}  // namespace qor::serialize
