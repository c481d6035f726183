/*
 * Ties the tracker to the change signals of one scene registry and sorts them into three kinds:
 * changes noted by entity, changes that set `everything` at once, and connection changes that
 * count only on solo blocks. connect() can be called before every frame, since it returns at once
 * for the registry it already listens to and drops the old connections when given another.
 */
#include "engine/designblocks/playback/playback_frame_tracker.h"

#include "engine/ecs/change_listening.h"
#include "engine/ecs/registry.h"
#include "engine/model/designblocks/export_hierarchy.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/model/scene/scene_components.h"

namespace qor::designblocks {

// The connected callbacks point at this object, so they must be gone before it is.
PlaybackFrameTracker::~PlaybackFrameTracker() { disconnect(); }

void PlaybackFrameTracker::connect(ecs::Registry& registry) {
  if (registry_ == &registry) return;
  disconnect();
  registry_ = &registry;
  ecs::listenToChanges<scene::Children, &PlaybackFrameTracker::record>(registry, *this, connections_);
  ecs::listenToChanges<scene::Parent, &PlaybackFrameTracker::record>(registry, *this, connections_);
  ecs::listenToChanges<scene::SceneRef, &PlaybackFrameTracker::record>(registry, *this, connections_);
  ecs::listenToChanges<GeneratedDesignBlockTag, &PlaybackFrameTracker::record>(registry, *this, connections_);
  ecs::listenToChanges<Page, &PlaybackFrameTracker::record>(registry, *this, connections_);
  ecs::listenToChanges<PlaybackTime, &PlaybackFrameTracker::record>(registry, *this, connections_);
  ecs::listenToChanges<Duration, &PlaybackFrameTracker::record>(registry, *this, connections_);
  ecs::listenToChanges<TimeOffset, &PlaybackFrameTracker::record>(registry, *this, connections_);
  ecs::listenToChanges<LocalPlaybackTime, &PlaybackFrameTracker::record>(registry, *this, connections_);
  ecs::listenToChanges<ExcludedInCurrentPlaybackFrameTag, &PlaybackFrameTracker::record>(registry, *this,
                                                                                        connections_);
  // The first mark set or the last one removed switches the export rules for blocks on every page,
  // so noting the marked entity alone would not be enough.
  ecs::listenToChanges<InExportHierarchyTag, &PlaybackFrameTracker::recordAll>(registry, *this, connections_);
  ecs::listenToChanges<SoloPlaybackTag, &PlaybackFrameTracker::recordAll>(registry, *this, connections_);
  ecs::listenToChanges<RenderBlockConnections, &PlaybackFrameTracker::recordConnections>(registry, *this,
                                                                                         connections_);
  // Everything before the connection is unknown.
  everything = true;
}

void PlaybackFrameTracker::disconnect() {
  connections_.clear();
  registry_ = nullptr;
  changes.clear();
  everything = true;
}

// The frame reads connections only from solo blocks, so an edit on any other block forces no full
// walk. If that block turns solo later, the solo tag's own signal sets `everything`.
void PlaybackFrameTracker::recordConnections(ecs::Registry& registry, ecs::Entity entity) {
  if (muted == 0 && registry.valid(entity) && registry.allOf<SoloPlaybackTag>(entity)) everything = true;
}

}  // namespace qor::designblocks
