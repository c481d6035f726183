// Playback of time-based blocks: which play, their times and controls.
#pragma once

#include "engine/ecs/storage.h"

namespace qor::designblocks {

// Playback of time-based blocks; times in seconds.
struct IsPlayingTag {};

// Playback of the block has just started: its first frame adds no time.
struct BeganPlaybackTag {};

struct SoloPlaybackTag {};

struct ExcludedInCurrentPlaybackFrameTag {};

struct PlaybackTime {
  double value = 0.0;
  bool operator==(const PlaybackTime&) const = default;
};

// A timed block's current time on its own timeline, in seconds.
struct LocalPlaybackTime {
  double value = 0.0;
  bool operator==(const LocalPlaybackTime&) const = default;
};

struct PlaybackControl {
  bool muted = false;
  bool looping = false;
  float volume = 1.0f;
  float speed = 1.0f;
  bool operator==(const PlaybackControl&) const = default;
};

}  // namespace qor::designblocks

// The storages of these components are compiled once, in
// engine/model/component_storages.cpp; the units that use them call that code.
extern template class qor::ecs::Storage<qor::designblocks::IsPlayingTag>;
extern template class qor::ecs::Storage<qor::designblocks::SoloPlaybackTag>;
extern template class qor::ecs::Storage<qor::designblocks::ExcludedInCurrentPlaybackFrameTag>;
extern template class qor::ecs::Storage<qor::designblocks::PlaybackTime>;
extern template class qor::ecs::Storage<qor::designblocks::PlaybackControl>;
