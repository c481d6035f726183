#include "engine/serialize/block_references.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <cereal/archives/json.hpp>
#include <fmt/format.h>

#include "engine/core/service_registry.h"
#include "engine/designblocks/model/design_block.h"
#include "engine/entities/entities_service.h"
#include "engine/model/animation/block_animation_records.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/render_blocks.h"

namespace qor::editor::sceneio {

namespace {

constexpr const char* kPageTitleKind = "pageTitle";

// Every entity a block names in its render-block references.
template <typename F>
void forEachRenderReference(ecs::Registry& registry, Entity block, F&& visit) {
  if (const auto* fill = registry.tryGet<designblocks::Fill>(block)) visit(fill->value);
  if (const auto* shape = registry.tryGet<designblocks::DesignBlockShape>(block)) visit(shape->value);
  if (const auto* blur = registry.tryGet<designblocks::Blur>(block)) visit(blur->value);
  if (const auto* effects = registry.tryGet<designblocks::DesignBlockEffectsStack>(block)) {
    for (const Entity e : effects->effects) visit(e);
  }
  if (const auto* animations = registry.tryGet<animation::BlockAnimations>(block)) {
    visit(animations->in);
    visit(animations->loop);
    visit(animations->out);
  }
}

}  // namespace

bool isPageTitle(const ecs::Registry& registry, Entity e) {
  const auto* kind = registry.tryGet<designblocks::DesignBlockKind>(e);
  return kind && kind->value == kPageTitleKind;
}

void remapReferences(ecs::Registry& registry, Entity block, const std::function<Entity(Entity)>& map) {
  auto one = [&](Entity e) { return e == ecs::nullEntity ? e : map(e); };
  if (registry.allOf<designblocks::Fill>(block)) {
    registry.patch<designblocks::Fill>(block, [&](auto& c) { c.value = one(c.value); });
  }
  if (registry.allOf<designblocks::DesignBlockShape>(block)) {
    registry.patch<designblocks::DesignBlockShape>(block, [&](auto& c) { c.value = one(c.value); });
  }
  if (registry.allOf<designblocks::Blur>(block)) {
    registry.patch<designblocks::Blur>(block, [&](auto& c) { c.value = one(c.value); });
  }
  if (registry.allOf<designblocks::DesignBlockEffectsStack>(block)) {
    registry.patch<designblocks::DesignBlockEffectsStack>(block, [&](auto& c) {
      std::vector<Entity> mapped;
      for (const Entity e : c.effects) {
        const Entity m = one(e);
        if (m != ecs::nullEntity) mapped.push_back(m);
      }
      c.effects = std::move(mapped);
    });
  }
  if (registry.allOf<animation::BlockAnimations>(block)) {
    registry.patch<animation::BlockAnimations>(block, [&](auto& c) {
      c.in = one(c.in);
      c.loop = one(c.loop);
      c.out = one(c.out);
    });
  }
  if (registry.allOf<designblocks::RenderBlockConnections>(block)) {
    registry.patch<designblocks::RenderBlockConnections>(block, [&](auto& c) {
      std::unordered_set<Entity> mapped;
      for (const Entity e : c.connections) {
        const Entity m = one(e);
        if (m != ecs::nullEntity) mapped.insert(m);
      }
      c.connections = std::move(mapped);
    });
  }
}

namespace {

// A shape block serves one block: the first shape (by id) that two blocks
// name refuses the document, naming the first two of its users.
void refuseSharedShapes(ecs::Registry& registry, const std::unordered_map<std::uint32_t, Entity>& byId) {
  auto shapeOf = [&](Entity block) -> std::optional<std::uint32_t> {
    const auto* shape = registry.tryGet<designblocks::DesignBlockShape>(block);
    if (shape == nullptr || shape->value == ecs::nullEntity || !byId.contains(ecs::toIntegral(shape->value))) {
      return std::nullopt;
    }
    return ecs::toIntegral(shape->value);
  };
  std::unordered_map<std::uint32_t, std::uint32_t> firstUser;
  std::optional<std::uint32_t> shared;
  for (const auto& [id, block] : byId) {
    const auto shape = shapeOf(block);
    if (shape && !firstUser.try_emplace(*shape, id).second && (!shared || *shape < *shared)) shared = shape;
  }
  if (!shared) return;
  std::vector<std::uint32_t> users;
  for (const auto& [id, block] : byId) {
    if (shapeOf(block) == shared) users.push_back(id);
  }
  std::sort(users.begin(), users.end());
  throw cereal::Exception(fmt::format("blocks {} and {} both name the shape block {}, which serves one block",
                                      users[0], users[1], *shared));
}

}  // namespace

void checkReferenceKinds(ecs::Registry& registry, const std::unordered_map<std::uint32_t, Entity>& byId,
                         const std::unordered_map<std::uint32_t, std::uint32_t>& parents) {
  auto isRender = [&](Entity e) { return registry.allOf<designblocks::RenderBlockTag>(e); };
  refuseSharedShapes(registry, byId);
  for (const auto& [id, block] : byId) {
    forEachRenderReference(registry, block, [&](Entity target) {
      const auto it = byId.find(ecs::toIntegral(target));
      if (it != byId.end() && !isRender(it->second)) {
        throw cereal::Exception(
            fmt::format("block {} refers to block {}, which is not a render block", id, ecs::toIntegral(target)));
      }
    });
    if (const auto* connections = registry.tryGet<designblocks::RenderBlockConnections>(block)) {
      for (const Entity target : connections->connections) {
        const auto it = byId.find(ecs::toIntegral(target));
        if (it != byId.end() && isRender(it->second)) {
          throw cereal::Exception(
              fmt::format("render block {} is connected to render block {}", id, ecs::toIntegral(target)));
        }
      }
    }
  }
  for (const auto& [child, parent] : parents) {
    const auto c = byId.find(child);
    const auto p = byId.find(parent);
    if ((c != byId.end() && isRender(c->second)) || (p != byId.end() && isRender(p->second))) {
      throw cereal::Exception(fmt::format("the hierarchy places render block {} in the block tree", child));
    }
  }
}

void remapAllReferences(ecs::Registry& registry, const LoadedBlocks& blocks) {
  auto mapped = [&](Entity e) {
    const auto it = blocks.byId.find(ecs::toIntegral(e));
    return it == blocks.byId.end() ? ecs::nullEntity : it->second;
  };
  for (const Entity e : blocks.order) remapReferences(registry, e, mapped);
  connectRenderBlockUsers(registry, blocks.order);
}

void connectRenderBlockUsers(ecs::Registry& registry, const std::vector<Entity>& order) {
  std::unordered_map<Entity, std::unordered_set<Entity>> users;
  for (const Entity e : order) {
    forEachRenderReference(registry, e, [&](Entity target) {
      if (target != ecs::nullEntity && registry.valid(target) &&
          registry.allOf<designblocks::RenderBlockConnections>(target)) {
        users[target].insert(e);
      }
    });
  }
  for (const Entity e : order) {
    if (!registry.allOf<designblocks::RenderBlockConnections>(e)) continue;
    auto found = users.find(e);
    registry.patch<designblocks::RenderBlockConnections>(e, [&](auto& c) {
      c.connections = found != users.end() ? std::move(found->second) : std::unordered_set<Entity>{};
    });
  }
}

void runPostDeserialize(core::ServiceRegistry& services, const std::vector<Entity>& order) {
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  auto& types = services.get<designblocks::DesignBlocksRegistry>();
  for (const Entity e : order) {
    if (!registry.valid(e)) continue;
    if (auto* object = types.tryGet(registry.get<designblocks::DesignBlockType>(e).key)) {
      object->postDeserialize(services, e);
    }
  }
}

}  // namespace qor::editor::sceneio
