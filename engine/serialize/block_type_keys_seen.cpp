/*
 * Gathers type keys and possibly untyped blocks from registry signals, so that the question about
 * registered types need not walk the blocks. The signal handlers add and never remove; what they
 * leave open is settled when allRegistered asks. Passing either limit sets one shared flag, which
 * makes both handlers idle until a recount clears it.
 */
#include "engine/serialize/block_type_keys_seen.h"

#include <algorithm>

#include "engine/ecs/registry.h"
#include "engine/model/designblocks/block_identity.h"

namespace qor::serialize {

BlockTypeKeysSeen::~BlockTypeKeysSeen() { disconnect(); }

void BlockTypeKeysSeen::connect(ecs::Registry& registry) {
  if (registry_ == &registry) return;
  disconnect();
  registry_ = &registry;
  using designblocks::DesignBlockTag;
  using designblocks::DesignBlockType;
  connections_.emplace_back(registry.onConstruct<DesignBlockType>().connect<&BlockTypeKeysSeen::typed>(*this));
  connections_.emplace_back(registry.onUpdate<DesignBlockType>().connect<&BlockTypeKeysSeen::typed>(*this));
  // The entity may be going altogether or just losing its type, so it is noted here and judged
  // later.
  connections_.emplace_back(registry.onDestroy<DesignBlockType>().connect<&BlockTypeKeysSeen::mayBeUntyped>(*this));
  connections_.emplace_back(registry.onConstruct<DesignBlockTag>().connect<&BlockTypeKeysSeen::mayBeUntyped>(*this));
  // Signals tell nothing of the blocks made before connecting, so those are counted once here.
  recount();
}

void BlockTypeKeysSeen::disconnect() {
  connections_.clear();
  registry_ = nullptr;
  keys_.clear();
  candidates_.clear();
  overflowed_ = false;
}

void BlockTypeKeysSeen::typed(ecs::Registry& registry, ecs::Entity entity) {
  if (overflowed_) return;
  const std::string& key = registry.get<designblocks::DesignBlockType>(entity).key;
  if (keys_.contains(key)) return;
  // The 257th distinct key is not stored: from then on the set is incomplete, and the flag says
  // so.
  if (keys_.size() >= kMostKeys) {
    overflowed_ = true;
    return;
  }
  keys_.insert(key);
}

void BlockTypeKeysSeen::mayBeUntyped(ecs::Registry& /*registry*/, ecs::Entity entity) {
  if (overflowed_) return;
  if (candidates_.size() >= kMostCandidates) {
    overflowed_ = true;
    return;
  }
  candidates_.push_back(entity);
}

void BlockTypeKeysSeen::recount() {
  keys_.clear();
  candidates_.clear();
  overflowed_ = false;
  if (registry_ == nullptr) return;
  const ecs::Registry& registry = *registry_;
  if (const auto* types = registry.findStorage<designblocks::DesignBlockType>()) {
    for (const ecs::Entity e : *types) {
      const std::string& key = registry.get<designblocks::DesignBlockType>(e).key;
      if (keys_.contains(key)) continue;
      if (keys_.size() >= kMostKeys) {
        overflowed_ = true;
        // The tags can stay unread, since an overflowed count answers false anyway.
        return;
      }
      keys_.insert(key);
    }
  }
  if (const auto* tags = registry.findStorage<designblocks::DesignBlockTag>()) {
    for (const ecs::Entity e : *tags) {
      if (!registry.allOf<designblocks::DesignBlockType>(e)) {
        mayBeUntyped(*registry_, e);
      }
    }
  }
}

bool BlockTypeKeysSeen::allRegistered(utils::FunctionRef<bool(const std::string&)> registered) {
  if (registry_ == nullptr) return false;
  // Keys of blocks long gone may have filled the set, say 256 seen with 20 still in use; a recount
  // then clears the flag. If it is set again, the present blocks alone pass a limit.
  if (overflowed_) recount();
  if (overflowed_) return false;
  const ecs::Registry& registry = *registry_;
  // A candidate that has a key again, or is no design block, is none.
  std::erase_if(candidates_, [&registry](ecs::Entity e) {
    return !registry.valid(e) || !registry.allOf<designblocks::DesignBlockTag>(e) ||
           registry.allOf<designblocks::DesignBlockType>(e);
  });
  if (!candidates_.empty()) return false;
  // A key whose last block is gone still counts, so the answer may be false without need. With no
  // keys and no candidates it is true.
  return std::all_of(keys_.begin(), keys_.end(), registered);
}

}  // namespace qor::serialize
