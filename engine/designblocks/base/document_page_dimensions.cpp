#include "engine/designblocks/base/document_page_dimensions.h"

#include <string_view>
#include <utility>

#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"

namespace qor::designblocks {

namespace {

// The scene's own props; null for a root that is no scene.
const designblocks::SceneProps* scenePropsOf(const ecs::Registry& registry, ecs::Entity root) {
  const auto* rootType = root == ecs::nullEntity ? nullptr : registry.tryGet<designblocks::DesignBlockType>(root);
  if (rootType == nullptr || rootType->key != designblocks::kSceneTypeKey) return nullptr;
  return registry.tryGet<designblocks::SceneProps>(root);
}

// Whether the block is a page that is not generated: a page a document
// records.
bool recordedPage(const ecs::Registry& registry, ecs::Entity e) {
  const auto* type = registry.valid(e) ? registry.tryGet<designblocks::DesignBlockType>(e) : nullptr;
  return type != nullptr && type->key == designblocks::kPageTypeKey &&
         !registry.allOf<designblocks::GeneratedDesignBlockTag>(e);
}

// The page's size, zeros when it is not fixed.
types::Size2 fixedSize(const ecs::Registry& registry, ecs::Entity page) {
  const auto* size = std::as_const(registry).tryGet<layout::Size>(page);
  if (size && size->width.unit == layout::LayoutUnit::DesignUnit &&
      size->height.unit == layout::LayoutUnit::DesignUnit) {
    return types::Size2{size->width.value, size->height.value};
  }
  return types::Size2{0.0f, 0.0f};
}

}  // namespace

std::optional<types::Size2> documentPageDimensions(const ecs::Registry& registry, ecs::Entity root,
                                                   const std::vector<ecs::Entity>& order) {
  const auto* props = scenePropsOf(registry, root);
  if (props == nullptr) return std::nullopt;
  if (!props->pageFormatId.empty()) return props->pageDimensions;
  for (std::size_t pos = order.size(); pos > 0; --pos) {
    if (recordedPage(registry, order[pos - 1])) return fixedSize(registry, order[pos - 1]);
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
    const auto* held = std::as_const(registry).tryGet<scene::Children>(holder);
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

namespace {

// The last recorded page of scenePagesInChildOrder, found from the end:
// the last stack's pages first, the scene's own last. Null for none.
ecs::Entity lastRecordedPage(const ecs::Registry& registry, ecs::Entity root) {
  const auto* children = registry.valid(root) ? registry.tryGet<scene::Children>(root) : nullptr;
  if (children == nullptr) return ecs::nullEntity;
  const auto lastOf = [&](ecs::Entity holder) {
    const auto* held = std::as_const(registry).tryGet<scene::Children>(holder);
    if (held == nullptr) return ecs::nullEntity;
    for (auto child = held->value.rbegin(); child != held->value.rend(); ++child) {
      if (recordedPage(registry, *child)) return *child;
    }
    return ecs::nullEntity;
  };
  // A stack holds the props of its type, as every block holds its type's
  // from its making on: where no block holds them, no child is a stack to
  // look through (a scene of free pages lists many).
  const auto* stacks = registry.findStorage<designblocks::Stack>();
  if (stacks == nullptr || stacks->empty()) return lastOf(root);
  for (auto child = children->value.rbegin(); child != children->value.rend(); ++child) {
    const auto* type = registry.valid(*child) ? registry.tryGet<designblocks::DesignBlockType>(*child) : nullptr;
    if (type == nullptr || type->key != kRecordedStackKey) continue;
    if (const ecs::Entity page = lastOf(*child); page != ecs::nullEntity) return page;
  }
  return lastOf(root);
}

}  // namespace

std::optional<types::Size2> recordedScenePageDimensions(const ecs::Registry& registry, ecs::Entity root) {
  const auto* props = scenePropsOf(registry, root);
  if (props == nullptr) return std::nullopt;
  if (!props->pageFormatId.empty()) return props->pageDimensions;
  const ecs::Entity page = lastRecordedPage(registry, root);
  return page != ecs::nullEntity ? fixedSize(registry, page) : props->pageDimensions;
}

}  // namespace qor::designblocks
