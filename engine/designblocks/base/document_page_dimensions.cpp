#include "engine/designblocks/base/document_page_dimensions.h"

#include <string_view>

#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"

namespace qor::designblocks {

std::optional<types::Size2> documentPageDimensions(const ecs::Registry& registry, ecs::Entity root,
                                                   const std::vector<ecs::Entity>& order) {
  const auto* rootType = root == ecs::nullEntity ? nullptr : registry.tryGet<designblocks::DesignBlockType>(root);
  if (rootType == nullptr || rootType->key != designblocks::kSceneTypeKey) return std::nullopt;
  const auto* props = registry.tryGet<designblocks::SceneProps>(root);
  if (props == nullptr) return std::nullopt;
  if (!props->pageFormatId.empty()) return props->pageDimensions;
  for (std::size_t pos = order.size(); pos > 0; --pos) {
    const ecs::Entity e = order[pos - 1];
    const auto* type = registry.valid(e) ? registry.tryGet<designblocks::DesignBlockType>(e) : nullptr;
    if (type == nullptr || type->key != designblocks::kPageTypeKey ||
        registry.allOf<designblocks::GeneratedDesignBlockTag>(e)) {
      continue;
    }
    const auto* size = registry.tryGet<layout::Size>(e);
    if (size && size->width.unit == layout::LayoutUnit::DesignUnit &&
        size->height.unit == layout::LayoutUnit::DesignUnit) {
      return types::Size2{size->width.value, size->height.value};
    }
    return types::Size2{0.0f, 0.0f};
  }
  return props->pageDimensions;
}

namespace {
constexpr std::string_view kRecordedStackKey = "//velmar.qor/stack";
}  // namespace

std::vector<ecs::Entity> scenePagesInChildOrder(const ecs::Registry& registry, ecs::Entity root) {
  std::vector<ecs::Entity> pages;
  const auto* children = registry.valid(root) ? registry.tryGet<scene::Children>(root) : nullptr;
  if (children == nullptr) return pages;
  const auto addPages = [&](ecs::Entity holder) {
    const auto* held = registry.tryGet<scene::Children>(holder);
    if (held == nullptr) return;
    for (const ecs::Entity child : held->value) {
      const auto* type = registry.valid(child) ? registry.tryGet<designblocks::DesignBlockType>(child) : nullptr;
      if (type != nullptr && type->key == designblocks::kPageTypeKey) pages.push_back(child);
    }
  };
  addPages(root);
  for (const ecs::Entity child : children->value) {
    const auto* type = registry.valid(child) ? registry.tryGet<designblocks::DesignBlockType>(child) : nullptr;
    if (type != nullptr && type->key == kRecordedStackKey) addPages(child);
  }
  return pages;
}

std::optional<types::Size2> recordedScenePageDimensions(const ecs::Registry& registry, ecs::Entity root) {
  return documentPageDimensions(registry, root, scenePagesInChildOrder(registry, root));
}

}  // namespace qor::designblocks
