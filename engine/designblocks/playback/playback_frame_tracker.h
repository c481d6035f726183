// What changed since the playback system last ran the playback frame, so
// that a run after changes within a few pages walks those pages only: the
// scene registry's signals of what the frame reads per page (child lists,
// scene references, generated marks, page times, durations, time offsets,
// page props) and of what it writes, when someone else wrote it (local
// times, exclusion marks), name the blocks they changed while they are
// few. A solo mark, or the connections of a solo block, change what every
// page's blocks get: `everything`. The run compares the frame's settings
// (playing at all, showing every block, exporting, an export hierarchy)
// with those of its last run itself.
//
// A service, so that the service registry disconnects it (reset) before the
// scene registry goes.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/core/service.h"
#include "engine/ecs/entity.h"
#include "engine/ecs/signal.h"

namespace qor::ecs {
class Registry;
}

namespace qor::designblocks {

class PlaybackFrameTracker final : public core::Service<PlaybackFrameTracker> {
 public:
  PlaybackFrameTracker() = default;
  PlaybackFrameTracker(const PlaybackFrameTracker&) = delete;
  PlaybackFrameTracker& operator=(const PlaybackFrameTracker&) = delete;
  ~PlaybackFrameTracker() override;
  void reset() override { disconnect(); }

  // Listens to the registry's signals; until then, and after disconnect(),
  // `everything` stays set.
  void connect(ecs::Registry& registry);
  void disconnect();

  static constexpr std::size_t kMostChanges = 64;
  bool everything = true;
  std::vector<ecs::Entity> changes;
  // Above 0 while the frame writes: its own writes change nothing.
  int muted = 0;
  // The settings of the last run: playing, showing every block, exporting.
  bool playing = false;
  bool showAll = false;
  bool exporting = false;
  // Whether the last run walked a page below another page, whose blocks
  // take the time of the page walked last: every run walks every page.
  bool nestedPages = true;

  void record(ecs::Registry& /*registry*/, ecs::Entity entity) {
    if (muted > 0 || everything) return;
    if (changes.size() < kMostChanges) {
      changes.push_back(entity);
    } else {
      everything = true;
    }
  }
  void recordAll(ecs::Registry& /*registry*/, ecs::Entity /*entity*/) {
    if (muted == 0) everything = true;
  }
  void recordConnections(ecs::Registry& registry, ecs::Entity entity);

 private:
  ecs::Registry* registry_ = nullptr;
  std::vector<ecs::ScopedConnection> connections_;
};

}  // namespace qor::designblocks
