#include "engine/designblocks/base/generator_links.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "engine/ecs/registry.h"
#include "engine/model/designblocks/generated_blocks.h"

namespace qor::designblocks {

namespace {

bool linkedTo(const ecs::Registry& registry, ecs::Entity entity, ecs::Entity generator) {
  if (!registry.valid(entity)) return false;
  const auto* relation = std::as_const(registry).tryGet<GeneratorRelationship>(entity);
  return relation != nullptr && relation->generator == generator;
}

// Drops the links that went (their block destroyed, or linked elsewhere)
// and the repeated ones. Run only once the list has doubled since the last
// time, each costs a constant share per link made.
void compact(const ecs::Registry& registry, ecs::Entity generator, GeneratedLinks& links) {
  std::unordered_set<ecs::Entity> kept;
  std::erase_if(links.value,
                [&](ecs::Entity e) { return !linkedTo(registry, e, generator) || !kept.insert(e).second; });
  links.compactAt = std::max<std::size_t>(GeneratedLinks{}.compactAt, 2 * links.value.size());
}

}  // namespace

void linkToGenerator(ecs::Registry& registry, ecs::Entity generated, ecs::Entity generator) {
  registry.emplaceOrReplace<GeneratorRelationship>(generated, GeneratorRelationship{generator});
  if (!registry.valid(generator)) return;
  GeneratedLinks& links = registry.getOrEmplace<GeneratedLinks>(generator);
  if (links.value.size() >= links.compactAt) compact(registry, generator, links);
  links.value.push_back(generated);
}

void appendLinkedTo(const ecs::Registry& registry, ecs::Entity generator, std::vector<ecs::Entity>& out) {
  const auto* links = std::as_const(registry).tryGet<GeneratedLinks>(generator);
  if (links == nullptr) return;
  for (const ecs::Entity e : links->value) {
    if (linkedTo(registry, e, generator)) out.push_back(e);
  }
}

}  // namespace qor::designblocks
