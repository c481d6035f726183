// The rubber band. DragSelectionInitAndSyncSystem (late in a pass) records
// on the root scene where a fresh press happened and where the held pointer
// is now, in scene coordinates; DragSelectionSystem (early in the next pass)
// turns the band on 10 pixels from the press, makes a frame request and
// draws the band in every pass while it is on, and ends it on release or
// when the edit mode no longer allows it.
#pragma once

#include "engine/entities/system.h"

namespace qor::editor {

// Pointer pixels from the press at which the band turns on.
inline constexpr float kDragSelectionThreshold = 10.0f;

class DragSelectionInitAndSyncSystem final : public entities::System<DragSelectionInitAndSyncSystem> {
 public:
  void update(core::ServiceRegistry& registry) const override;
};

class DragSelectionSystem final : public entities::System<DragSelectionSystem> {
 public:
  void update(core::ServiceRegistry& registry) const override;
};

}  // namespace qor::editor
