// The two systems that keep time for playback.
//
// PlaybackProgressionSystem makes time pass: every playing block's
// PlaybackTime grows by the real time since the previous update (nothing
// in the first frame after playback began). While the output device of a
// Device audio context starts, time passes only from the moment its first
// frame is heard, so that the picture keeps with the sound it started. A block plays within its page:
// at the page's end it wraps when the page loops, else the page stops. A
// solo block always loops over its own length (a render block: over that of
// the design block it is connected to).
//
// PlaybackSystem turns each page's playback time into the local time of
// every block under it and marks the blocks outside their span (the
// playback frame, engine/designblocks/playback/playback_frame.h); the
// schedule runs it after a change of what the frame reads.
#pragma once

#include "engine/designblocks/base/design_block.h"
#include "engine/entities/system.h"

namespace qor::editor {

class PlaybackProgressionSystem final : public entities::System<PlaybackProgressionSystem> {
 public:
  void update(core::ServiceRegistry& services) const override;
};

class PlaybackSystem final : public entities::System<PlaybackSystem> {
 public:
  void update(core::ServiceRegistry& services) const override;
};

// One progression pass with `deltaTime` seconds (a negative or NaN delta
// counts as 0).
void advancePlayback(designblocks::SceneEntitiesService& entities, double deltaTime);

}  // namespace qor::editor
