// The playback frame: turns each page's playback time into the local
// playback time of every block under it (the time since the block's own
// start) and marks the blocks outside their time span. The animation
// system and the media read the local times.
#pragma once

#include <vector>

#include "engine/designblocks/base/design_block.h"

namespace qor::designblocks {

struct PlaybackFrameOptions {
  bool exporting = false;      // an export render is set up: page times are not clamped
  bool showAllBlocks = false;  // blocks outside their span show their first or last frame
  // Whether a page time outside [0, Duration] is written back clamped (the
  // per-frame pass does; a refresh right after the host set the time keeps
  // the host's value until then and only walks with the clamped one).
  bool writeBackClampedTime = true;
};

// One pass over every page that belongs to a scene (pages without
// PlaybackTime or Duration are skipped), then the solo blocks:
//   a block starting off = max(TimeOffset, 0) after its parent's start,
//   visible for len = min(parent length - off, Duration), is inside when
//   T >= start and (T < start + len, or len is infinite, or it reaches the
//   page's end within a microsecond); inside it gets LocalPlaybackTime
//   T - start. Outside, with showAllBlocks it gets the clamped time, else
//   ExcludedInCurrentPlaybackFrameTag and local time 0 while anything
//   plays (no local time otherwise). Generated blocks are not walked. A
//   page's time outside [0, Duration] is clamped back (not while
//   exporting). A solo block (or the render blocks connected to it) gets
//   its own PlaybackTime clamped to [0, Duration].
// While any block carries InExportHierarchyTag, a block without it is never
// excluded and gets T - start with its offset unclamped, and while
// exporting a page without it has no end.
void updatePlaybackFrame(SceneEntitiesService& entities, const PlaybackFrameOptions& options);

// The same over `pages` only (every page when null), walked in the order
// of the pages' storage, then the solo blocks. Returns whether a walked
// page holds another page, whose own walk may reach the same blocks (over
// some pages: their walk is not what a walk of every page gives).
bool updatePlaybackFrameOf(SceneEntitiesService& entities, const PlaybackFrameOptions& options,
                           const std::vector<Entity>* pages);

}  // namespace qor::designblocks
