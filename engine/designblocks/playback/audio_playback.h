// The sounds of audio blocks: once per pass every audio block gets a sound
// in the audio context for its file (a WAV or MP3 file, a "buffer://"
// buffer of raw float samples or of a file, an M4A or MP4 track through a
// codec decoder) and the sound follows the block: it plays while the
// block's page or the block plays (or while the page is exported), stays
// within 0.1 s of the block's media time, and takes the block's mute,
// volume and speed (a file sound also its page's mute and volume). Failures
// put the block in an error state (audio decoding, or file fetch while the
// file does not load) and are logged.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/result/result.h"

namespace qor::audio {
class AudioContext;
}
namespace qor::compute {
class IAVContainer;
}
namespace qor::designblocks {
struct Trim;
}

namespace qor::editor {

// The audio context the playback follows: null without an audio service or
// while the application is paused.
audio::AudioContext* activeAudioContext(core::ServiceRegistry& services);

// One pass over every audio block; `seekLead` seconds are added to the time
// a playing sound that drifted from its block is sought to.
void updateAudioBlocks(core::ServiceRegistry& services, audio::AudioContext& context, float seekLead);

// The sound of a container's encoded audio track, fed by a codec decoder:
// its owner (the last copy destroys the sound and the decoder), the decoder
// and the track's start time in seconds.
struct MediaSound {
  std::shared_ptr<const std::uint32_t> sound;
  std::uint32_t decoder = 0;
  float startTime = 0.0f;
};
Result<MediaSound> makeDecoderSound(core::ServiceRegistry& services, audio::AudioContext& context,
                                    const std::shared_ptr<compute::IAVContainer>& media, const std::string& uri);

// Whether the media of a block plays in this pass: its page or itself plays
// (or its page is exported and the block lies in the exported branch), its
// scene commits, it is inside the current playback frame and no ancestor
// is hidden.
bool mediaShouldPlay(core::ServiceRegistry& services, ecs::Entity block);

// Whether bytes of a buffer are raw float samples rather than a file (WAV,
// MP3, MP4, ...) that is played through its container.
bool holdsRawSamples(std::span<const std::uint8_t> bytes);

// How a sound follows its looping medium: `restarted` when the medium has
// started its trimmed window again since the last pass; `held` when the
// window lies within the sound, which then plays its seconds [start, end)
// again and again by itself, with no gap (at every speed: the stretcher
// takes the passes as one input), and a sound a window's length away from
// the medium's time is at it.
struct SoundLoop {
  bool restarted = false;
  bool held = false;
  double start = 0.0;
  double end = 0.0;
};

// The loop of a medium of `duration` seconds with `trim` (none: all of it)
// that loops with `looping`; `restarted` as given. The sound starts at
// `soundStart` seconds of the medium (a negative start delays it) and
// lasts `soundDuration` seconds; a window that starts before the sound or
// ends more than a millisecond after it is not held (the sound is sought
// back at each restart), one that ends within a millisecond of the sound's
// end ends there.
SoundLoop soundLoopOf(double duration, bool looping, const designblocks::Trim* trim, bool restarted,
                      double soundStart, double soundDuration);

// Applies playing, mute, volume, speed, time and loop to one sound: a
// sound that starts begins at `time`, and a playing one is sought there
// when it has drifted from it, or, once its looping medium has restarted a
// window that the sound does not hold, whenever it is not there: a loop
// shorter than the drift allowed would otherwise play on past its end (a
// held one starts again by itself). Errors of the context are dropped, except that a start
// for which the output device does not open is logged and reported to the
// subscribers of device failures, the first time in a row.
void updateSoundPlayback(core::ServiceRegistry& services, audio::AudioContext& context, std::uint32_t sound,
                         bool playing, bool muted, float time, float volume, float speed, float seekLead,
                         const SoundLoop& loop);

}  // namespace qor::editor

namespace qor::editor {

// Starts the output device of the engine's audio context; nothing while the
// application is paused or without a context.
Result<void> startAudioOutputDevice(core::ServiceRegistry& services);
// The host's pause switch, kept in the engine state and the audio service:
// while paused no sound is made or followed, the video playback does
// nothing and the output device is stopped; pausing also releases every
// block's sound and video decoder (they are made again after the pause).
void setAppIsPaused(core::ServiceRegistry& services, bool paused);

}  // namespace qor::editor
