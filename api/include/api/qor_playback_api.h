// The facade's playback: the playback state, media playback settings and the
// audio output device.
//
// One of the bases of the facade class QOR (api/qor.h); its definitions live
// in the facade's qor_*.cpp sources.
#pragma once

#include <functional>

#include "api/qor_facade_base.h"
#include "api/qor_facade_fwd.h"
#include "api/qor_ids.h"
#include "engine/result/result.h"

namespace qor {

class QORPlaybackApi : public QORFacadeBase<QORPlaybackApi> {
 public:
  // ---- Playback state (qor_playback.cpp) ----
  // Start or stop playback: a page stops single blocks (and solo playback),
  // a single block stops pages. "EDITOR.BLOCK_NO_PLAYBACK_SUPPORT" without
  // a playback time.
  QORResult<bool> isPlaying(Block block);
  QORResult<void> setPlaying(Block block, bool playing);
  // The playback head in seconds: set to max(seconds, 0) (NaN gives 0), no
  // upper bound; the local times of the blocks follow at once.
  QORResult<void> setPlaybackTime(Block block, double seconds);
  QORResult<double> getPlaybackTime(Block block);
  // False while the block lies outside the current playback frame.
  QORResult<bool> isVisibleAtCurrentPlaybackTime(Block block);
  // At most one block plays solo; disabling on any block clears it.
  QORResult<void> setSoloPlaybackEnabled(Block block, bool enabled);
  QORResult<bool> isSoloPlaybackEnabled(Block block);

  // ---- Media playback settings (qor_playback_control.cpp) ----
  // "EDITOR.BLOCK_NO_PLAYBACK_CONTROL_SUPPORT" without PlaybackControl.
  // The volume is clamped to [0, 1]; a video fill faster than 3 reads muted.
  QORResult<void> setLooping(Block block, bool looping);
  QORResult<bool> isLooping(Block block);
  QORResult<void> setMuted(Block block, bool muted);
  QORResult<bool> isMuted(Block block);
  QORResult<bool> isForceMuted(Block block);
  QORResult<void> setVolume(Block block, float volume);
  QORResult<float> getVolume(Block block);
  QORResult<float> getPlaybackSpeed(Block block);
  // "EDITOR.PLAYBACK_SPEED_TOO_LOW" below 0.25, "EDITOR.PLAYBACK_SPEED_OUT_OF_RANGE"
  // above 3 unless the block is a video fill. The speed is stored, then the
  // blocks showing a medium that does not loop are refitted (errors of the
  // medium's total duration come after the store).
  QORResult<void> setPlaybackSpeed(Block block, float speed);

  // ---- The sound output (qor_playback_audio_output.cpp) ----
  // Starts the audio output device of an engine that plays to one; nothing
  // while the application is paused or for an offline engine.
  QORResult<void> startAudioOutputDevice();
  // Calls `callback` during update() with each start of the output device
  // for a sound set playing that fails ("AUDIO.DEVICE_RESUME_FAILED", with
  // the device's reason in front of its message): once for a run of failed
  // starts, the first since the device last ran, as the log has it. Ends
  // through unsubscribe.
  Subscription subscribeToAudioDeviceFailure(std::function<void(const Error&)> callback);
  // While paused the engine leaves audio alone: the output device stops and
  // every block's sound and video decoder is released.
  void setAppIsPaused(bool paused);

 protected:
  QORPlaybackApi() = default;
  ~QORPlaybackApi() = default;
};

}  // namespace qor
