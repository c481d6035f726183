/*
 * Looks placeholder settings up on a block's root element first and on its fill second; the caller
 * resolves the root once and passes it on together with the block.
 */
#include "engine/render/placeholder_behaviour.h"

#include "engine/ecs/registry.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/placeholders.h"
#include "engine/model/designblocks/render_blocks.h"

namespace qor::render {

ecs::Entity placeholderRootOf(const ecs::Registry& registry, ecs::Entity block) {
  const auto* rootElement = registry.tryGet<designblocks::RootElement>(block);
  return rootElement != nullptr && registry.valid(rootElement->value) ? rootElement->value : block;
}

bool placeholderBehaviourEnabled(const ecs::Registry& registry, ecs::Entity root, ecs::Entity block) {
  // A behaviour on the root settles the answer even when it is switched off; the fill is not asked
  // then.
  if (const auto* behaviour = registry.tryGet<designblocks::PlaceholderBehavior>(root)) return behaviour->enabled;
  const auto* fill = registry.tryGet<designblocks::Fill>(block);
  // The fill is an entity of its own, so it has to be alive before its components are read.
  if (fill == nullptr || !fill->enabled || !registry.valid(fill->value)) return false;
  const auto* behaviour = registry.tryGet<designblocks::PlaceholderBehavior>(fill->value);
  return behaviour != nullptr && behaviour->enabled;
}

}  // namespace qor::render
