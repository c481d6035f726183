/*
 * Ends the wait of blocks in two passes: one collects those whose URI the caller's test accepts,
 * the other swaps their waiting component for the pending tag.
 */
#include "engine/resources/waiting_blocks.h"

#include <vector>

#include "engine/ecs/registry.h"
#include "engine/model/designblocks/block_state_components.h"

namespace qor::resource {

void wakeWaitingBlocks(ecs::Registry& registry, utils::FunctionRef<bool(const std::string& awaited)> done) {
  auto* waiting = registry.findStorage<designblocks::WaitingOnResource>();
  if (waiting == nullptr || waiting->empty()) return;
  std::vector<ecs::Entity> woken;
  for (std::size_t pos = waiting->size(); pos > 0; --pos) {
    const ecs::Entity block = waiting->at(pos - 1);
    if (done(waiting->get(block).uri)) woken.push_back(block);
  }
  // Components change only after the walk, since removing one alters the storage being walked.
  for (const ecs::Entity block : woken) {
    registry.remove<designblocks::WaitingOnResource>(block);
    registry.getOrEmplace<designblocks::PendingDoneTag>(block);
  }
}

}  // namespace qor::resource
