// First serves the frame requests of video fills (video_image_requests.h)
// and the waveform requests of audio blocks and video fills
// (audio_sample_requests.h).
// Then keeps one video decoder per design block that shows a video fill of an
// encoded video (MP4) and brings it to the frame of the block's media time
// every frame; frame sequences (GIF, animated PNG, Lottie) need no decoder.
// The fill is pending while its video loads and until the decoder's first
// frame is ready, and again during an export while the frame of the
// exported time is not; a video that cannot be loaded or decoded puts the
// fill in an error state. Blocks whose frame became ready are marked for
// drawing. Then, while the engine has an audio context and the application
// is not paused, every audio block's sound follows its block
// (audio_playback.h).
#pragma once

#include "engine/entities/system.h"

namespace qor::editor {

class VideoPlaybackSystem final : public entities::System<VideoPlaybackSystem> {
 public:
  void update(core::ServiceRegistry& services) const override;
};

// Brings the sounds of the video fills that have one to their blocks' media
// time and playing state without touching the video decoders: the audio
// export calls it for every 10-ms frame between the system's passes.
void followVideoFillSounds(core::ServiceRegistry& services);

}  // namespace qor::editor
