// Ends the playback mode once a block is edited: after playback has lasted
// 0.2 seconds of engine time, the first update of a watched component of a
// qualifying block (its position, size, rotation, scale, fill, text,
// opacity, adjustments, volume or shape) switches the edit mode to
// "qor/editMode/transform", which stops playback.
#pragma once

#include "engine/entities/system.h"

namespace qor::editor {

class AutoTransformModeSystem final : public entities::System<AutoTransformModeSystem> {
 public:
  // The listeners are connected by the first update after this.
  void onAdded() override { setupPending_ = true; }
  void update(core::ServiceRegistry& registry) const override;

 private:
  mutable bool setupPending_ = false;
};

}  // namespace qor::editor
