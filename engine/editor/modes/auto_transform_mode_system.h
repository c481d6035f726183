// Ends the playback mode once a block is edited: after playback has lasted
// 0.2 seconds of engine time, the first update of a watched component of a
// qualifying block (its position, size, rotation, scale, fill, text,
// opacity, adjustments, volume or shape) switches the edit mode to
// "qor/editMode/transform", which stops playback.
#pragma once

#include "engine/ecs/registry.h"
#include "engine/entities/system.h"

namespace qor::editor {

class AutoTransformModeSystem final : public entities::System<AutoTransformModeSystem> {
 public:
  // The listeners are connected by the first update after this.
  void onAdded() override { setupPending_ = true; }
  void update(core::ServiceRegistry& registry) const override;
  // Whether playback has begun and its grace period is still running: an
  // update then has work even when nothing else changed, since only time
  // arms the watch.
  static bool awaitsGracePeriod(ecs::Registry& scene);

 private:
  mutable bool setupPending_ = false;
};

}  // namespace qor::editor
