// The values handed to event subscribers and the records of their
// subscriptions.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/entities/entity_events.h"
#include "engine/model/editor/history_update.h"
#include "engine/result/error.h"

namespace qor::events {

// The id of a subscription of any kind. Ids are unique within the process
// and never reused; 0 is never handed out.
using Subscription = std::uint32_t;

enum class EntityEventType : std::uint32_t { Created = 0, Updated = 1, Destroyed = 2 };

// One change of a block: the block, then what happened to it. Same layout
// as the block event of the public interface.
struct EntityEvent {
  entities::Entity entity;
  EntityEventType type;
  bool operator==(const EntityEvent&) const = default;
};

using BlockEventCallback = std::function<void(const std::vector<EntityEvent>&)>;
using BlockStateCallback = std::function<void(const std::vector<entities::Entity>&)>;
using NotificationCallback = std::function<void()>;
using BlockIdCallback = std::function<void(std::uint32_t)>;
using AssetSourceCallback = std::function<void(const std::string&)>;
using HistoryCallback = std::function<void(editor::HistoryUpdate)>;
using ErrorCallback = std::function<void(const Error&)>;

// A block-event subscription: an empty block set means every block.
struct BlockEventSubscriber {
  std::set<entities::Entity> blocks;
  BlockEventCallback callback;
};

// A block-state subscription: an empty block set means every block.
struct BlockStateSubscriber {
  std::set<entities::Entity> blocks;
  BlockStateCallback callback;
};

}  // namespace qor::events
