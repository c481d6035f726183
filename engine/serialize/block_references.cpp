/*
 * Takes the references between read blocks from document ids to the entities made for them. A load
 * runs checkReferenceKinds first, while components still hold document ids, then
 * remapAllReferences, which rewrites them and rebuilds the users of each render block, and last
 * runPostDeserialize, whose type objects then find references to entities. Swapping the first two
 * would look entities up as if they were document ids. The checks and the rebuilding of users walk
 * the same references through forEachRenderReference.
 */
#include "engine/serialize/block_references.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <cereal/archives/json.hpp>
#include <fmt/format.h>

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/entities/entities_service.h"
#include "engine/model/animation/block_animation_records.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/serialize/document_ids.h"

namespace qor::editor::sceneio {

namespace {

constexpr const char* kPageTitleKind = "pageTitle";

// Every entity a block names in its render-block references.
template <typename F>
void forEachRenderReference(ecs::Registry& registry, Entity block, F&& visit) {
  // Unset references are passed on as well, so a visitor has to cope with ecs::nullEntity.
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
  // A block without a DesignBlockKind is no page title.
  return kind && isPageTitleKind(*kind);
}

bool isPageTitleKind(const designblocks::DesignBlockKind& kind) { return kind.value == kPageTitleKind; }

namespace {

// Patches the block's T through `change` when `mapped`, the value it gives,
// differs from the one stored: a reference that maps to itself (a load under
// the document's own ids) is no change, and tells nobody.
template <typename T, typename Mapped, typename Get, typename Set>
void patchWhereMapped(ecs::Registry& registry, Entity block, Get&& get, Mapped&& mapped, Set&& set) {
  // A block that lacks T stays without it; remapping never adds a component.
  const T* stored = registry.tryGet<T>(block);
  if (stored == nullptr) return;
  auto next = mapped(get(*stored));
  if (next == get(*stored)) return;
  registry.patch<T>(block, [&](T& c) { set(c, std::move(next)); });
}

}  // namespace

void remapReferences(ecs::Registry& registry, Entity block, utils::FunctionRef<Entity(Entity)> map) {
  // Null stays null without asking `map`, so an unset reference is never looked up as though it
  // were a document id.
  auto one = [&](Entity e) { return e == ecs::nullEntity ? e : map(e); };
  auto value = [](const auto& c) { return c.value; };
  auto setValue = [](auto& c, Entity e) { c.value = e; };
  patchWhereMapped<designblocks::Fill>(registry, block, value, one, setValue);
  patchWhereMapped<designblocks::DesignBlockShape>(registry, block, value, one, setValue);
  patchWhereMapped<designblocks::Blur>(registry, block, value, one, setValue);
  // Effects the map does not know are removed and the rest keep their order: {5, 9, 7} with 9
  // unknown becomes the entities of 5 and 7. A lone reference such as the fill becomes null
  // instead.
  patchWhereMapped<designblocks::DesignBlockEffectsStack>(
      registry, block, [](const auto& c) -> const std::vector<Entity>& { return c.effects; },
      [&](const std::vector<Entity>& effects) {
        std::vector<Entity> mapped;
        mapped.reserve(effects.size());
        for (const Entity e : effects) {
          const Entity m = one(e);
          if (m != ecs::nullEntity) mapped.push_back(m);
        }
        return mapped;
      },
      [](auto& c, std::vector<Entity> mapped) { c.effects = std::move(mapped); });
  // The three animations travel as an array so that they are compared and patched as one value.
  // Each keeps its slot: an unknown `loop` becomes null and `out` does not move up.
  patchWhereMapped<animation::BlockAnimations>(
      registry, block, [](const auto& c) { return std::array{c.in, c.loop, c.out}; },
      [&](std::array<Entity, 3> used) {
        for (Entity& e : used) e = one(e);
        return used;
      },
      [](auto& c, std::array<Entity, 3> used) {
        c.in = used[0];
        c.loop = used[1];
        c.out = used[2];
      });
  // Under the document's own ids (every load) each connection maps to
  // itself, and no mapped set need be built to find that out.
  const auto* connected = registry.tryGet<designblocks::RenderBlockConnections>(block);
  // Connections are handled last because this return leaves the whole function; a remapping added
  // below it would be skipped for blocks whose connections are missing or unchanged.
  if (connected == nullptr || std::all_of(connected->connections.begin(), connected->connections.end(),
                                          [&](Entity e) { return one(e) == e; })) {
    return;
  }
  patchWhereMapped<designblocks::RenderBlockConnections>(
      registry, block, [](const auto& c) -> const std::unordered_set<Entity>& { return c.connections; },
      [&](const std::unordered_set<Entity>& connections) {
        std::unordered_set<Entity> mapped;
        mapped.reserve(connections.size());
        for (const Entity e : connections) {
          const Entity m = one(e);
          if (m != ecs::nullEntity) mapped.insert(m);
        }
        return mapped;
      },
      [](auto& c, std::unordered_set<Entity> mapped) { c.connections = std::move(mapped); });
}

namespace {

// A shape block serves one block: the first shape (by id) that two blocks
// name refuses the document, naming the first two of its users.
void refuseSharedShapes(ecs::Registry& registry, const serialize::BlocksById& byId) {
  // A shape id the document does not hold counts as no shape: remapping will drop it, so two
  // blocks naming it share nothing.
  auto shapeOf = [&](Entity block) -> std::optional<std::uint32_t> {
    const auto* shape = registry.tryGet<designblocks::DesignBlockShape>(block);
    if (shape == nullptr || shape->value == ecs::nullEntity || !byId.contains(ecs::toIntegral(shape->value))) {
      return std::nullopt;
    }
    return ecs::toIntegral(shape->value);
  };
  serialize::DocumentIds named;
  named.reserve(byId.size());
  std::optional<std::uint32_t> shared;
  for (const auto& [id, block] : byId) {
    const auto shape = shapeOf(block);
    // insert fails for an id already named, which marks the shape as shared. The lowest such id is
    // kept, so the error does not depend on the order byId is walked in: with shapes 12 and 8 both
    // shared, 8 is reported.
    if (shape && !named.insert(*shape) && (!shared || *shape < *shared)) shared = shape;
  }
  if (!shared) return;
  std::vector<std::uint32_t> users;
  for (const auto& [id, block] : byId) {
    if (shapeOf(block) == shared) users.push_back(id);
  }
  // A shared shape has at least two users, so users[0] and users[1] exist; sorting makes them the
  // two lowest ids.
  std::sort(users.begin(), users.end());
  throw cereal::Exception(fmt::format("blocks {} and {} both name the shape block {}, which serves one block",
                                      users[0], users[1], *shared));
}

}  // namespace

void checkReferenceKinds(ecs::Registry& registry, const serialize::BlocksById& byId,
                         const std::unordered_map<std::uint32_t, std::uint32_t>& parents) {
  auto isRender = [&](Entity e) { return registry.allOf<designblocks::RenderBlockTag>(e); };
  refuseSharedShapes(registry, byId);
  for (const auto& [id, block] : byId) {
    forEachRenderReference(registry, block, [&](Entity target) {
      // `target` still holds a document id in an Entity's type, so it is resolved through byId
      // before its tag is asked. An id the document lacks passes, as remapping drops it later.
      const Entity named = byId.find(ecs::toIntegral(target));
      if (named != ecs::nullEntity && !isRender(named)) {
        throw cereal::Exception(
            fmt::format("block {} refers to block {}, which is not a render block", id, ecs::toIntegral(target)));
      }
    });
    // Connections point the other way, from a render block to its users, so here the fault is a
    // target that is a render block: a fill may list a graphic but not an effect.
    if (const auto* connections = registry.tryGet<designblocks::RenderBlockConnections>(block)) {
      for (const Entity target : connections->connections) {
        const Entity named = byId.find(ecs::toIntegral(target));
        if (named != ecs::nullEntity && isRender(named)) {
          throw cereal::Exception(
              fmt::format("render block {} is connected to render block {}", id, ecs::toIntegral(target)));
        }
      }
    }
  }
  for (const auto& [child, parent] : parents) {
    const Entity c = byId.find(child);
    const Entity p = byId.find(parent);
    // Either end of the link being a render block is enough to refuse, and ids that name no read
    // block are ignored.
    if ((c != ecs::nullEntity && isRender(c)) || (p != ecs::nullEntity && isRender(p))) {
      throw cereal::Exception(fmt::format("the hierarchy places render block {} in the block tree", child));
    }
  }
}

void remapAllReferences(ecs::Registry& registry, const LoadedBlocks& blocks) {
  // An id that is not in byId gives ecs::nullEntity, which remapReferences takes as the sign to
  // drop it.
  auto mapped = [&](Entity e) { return blocks.byId.find(ecs::toIntegral(e)); };
  // One pass per block and no more: where the new entities differ from the document ids, a second
  // pass would take entities for ids and drop or misdirect them. The users are connected
  // afterwards because that step reads the references as entities.
  for (const Entity e : blocks.order) remapReferences(registry, e, mapped);
  connectRenderBlockUsers(registry, blocks.order);
}

void connectRenderBlockUsers(ecs::Registry& registry, const std::vector<Entity>& order) {
  // Every use as (render block, user), sorted: the users of a render block
  // are one run.
  std::vector<std::pair<Entity, Entity>> uses;
  uses.reserve(order.size());
  for (const Entity e : order) {
    forEachRenderReference(registry, e, [&](Entity target) {
      // Targets that are gone, or that carry no RenderBlockConnections, have no place to list a
      // user and are left out.
      if (target != ecs::nullEntity && registry.valid(target) &&
          registry.allOf<designblocks::RenderBlockConnections>(target)) {
        uses.emplace_back(target, e);
      }
    });
  }
  std::sort(uses.begin(), uses.end());
  // A block may name one render block twice, say as two of its animations. Without removing the
  // repeats, the run's length would exceed the size of the set it is compared with below.
  uses.erase(std::unique(uses.begin(), uses.end()), uses.end());
  for (const Entity e : order) {
    const auto* stored = registry.tryGet<designblocks::RenderBlockConnections>(e);
    if (stored == nullptr) continue;
    // Only the first member is compared, so the Entity{} in the probe is a filler and the search
    // lands on the first use of `e`.
    const auto first = std::lower_bound(uses.begin(), uses.end(), std::pair{e, Entity{}},
                                        [](const auto& a, const auto& b) { return a.first < b.first; });
    auto last = first;
    while (last != uses.end() && last->first == e) ++last;
    // Users already listed are no change.
    const auto count = static_cast<std::size_t>(last - first);
    // Uses are unique, so equal counts with each user contained mean equal sets, and the patch
    // with its notifications is skipped.
    if (count == stored->connections.size() &&
        std::all_of(first, last, [&](const auto& use) { return stored->connections.contains(use.second); })) {
      continue;
    }
    // For a render block nobody in `order` refers to, the run is empty and the users the document
    // listed are cleared.
    std::unordered_set<Entity> connected;
    for (auto use = first; use != last; ++use) connected.insert(use->second);
    registry.patch<designblocks::RenderBlockConnections>(e, [&](auto& c) { c.connections = std::move(connected); });
  }
}

void runPostDeserialize(core::ServiceRegistry& services, const std::vector<Entity>& order) {
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  auto& types = services.get<designblocks::DesignBlocksRegistry>();
  // Blocks of one type come in runs (a graphic, its shape, its fill, the
  // next graphic...): the last few type objects found are asked first, by
  // their key, before the registry's index hashes it.
  struct Found {
    // The key is a copy, so an entry stays usable even if the component it was read from moves or
    // goes while the fix-ups run.
    std::string key;
    designblocks::IDesignBlock* object = nullptr;
  };
  std::array<Found, 4> recent{};
  std::size_t next = 0;
  auto typeOf = [&](const std::string& key) {
    for (const Found& found : recent) {
      if (found.object != nullptr && found.key == key) return found.object;
    }
    designblocks::IDesignBlock* object = types.tryGet(key);
    // Only types that were found are remembered; the four slots are refilled in turn, so a fifth
    // type takes the place of the one stored first, however recently that one was hit.
    if (object != nullptr) {
      recent[next] = Found{key, object};
      next = (next + 1) % recent.size();
    }
    return object;
  };
  for (const Entity e : order) {
    // Validity is asked at each block's turn, so one destroyed by an earlier fix-up is passed
    // over.
    if (!registry.valid(e)) continue;
    // Each valid block must have a DesignBlockType, as get does not test for it. A key with no
    // registered type object gets no fix-up and no error.
    if (auto* object = typeOf(registry.get<designblocks::DesignBlockType>(e).key)) object->postDeserialize(services, e);
  }
}

}  // namespace qor::editor::sceneio
