// The facade's block events: subscriptions to the creation, change and
// destruction of blocks, to their pending or error state and to settings.
//
// One of the bases of the facade class QOR (api/qor.h); its definitions live
// in the facade's qor_*.cpp sources.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "api/qor_facade_base.h"
#include "api/qor_facade_fwd.h"
#include "api/qor_ids.h"
#include "engine/result/result.h"

namespace qor {

// What happened to a block.
enum class BlockEventType : std::uint8_t { Created = 0, Updated = 1, Destroyed = 2 };

// One change of a block, as a subscription delivers it.
struct BlockEvent {
  Block block = 0;
  BlockEventType type = BlockEventType::Created;
};

class QOREventsApi : public QORFacadeBase<QOREventsApi> {
 public:
  // ---- Events (qor_events.cpp) ----
  Subscription subscribe(const std::vector<Block>& blocks,
                         std::function<void(const std::vector<BlockEvent>&)> callback);
  QORResult<void> unsubscribe(Subscription subscription);
  // Calls `callback` once per update() with the blocks (of `blocks`, or any
  // when it is empty) whose pending or error state changed, in ascending
  // order. Ends through unsubscribe.
  Subscription subscribeToBlockState(const std::vector<Block>& blocks,
                                     std::function<void(const std::vector<Block>&)> callback);
  // Called once per update() in which the settings changed.
  Subscription subscribeToSettings(std::function<void()> callback);

 protected:
  QOREventsApi() = default;
  ~QOREventsApi() = default;
};

}  // namespace qor
