// The service through which video decoding runs: each decoder is one
// GStreamer pipeline addressed by a handle from a process-wide counter
// (first 1, never reused). The playback system creates decoders and moves
// them to a time every frame; video fills take the current frame.
#pragma once

#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <unordered_map>

#include "engine/core/core_fwd.h"
#include "engine/core/service.h"
#include "engine/entities/entities_fwd.h"
#include "engine/media/av_container.h"
#include "engine/media/main_thread_callback_queue.h"
#include "engine/result/result.h"

namespace qor::codec {

using VideoDecoderHandle = std::uint32_t;
using AudioDecoderHandle = std::uint32_t;
struct VideoPipeline;
class AudioDecoderPipeline;

class CodecService : public core::Service<CodecService> {
 public:
  CodecService();
  ~CodecService() override;

  // A decoder at time 0. Errors: "CODEC.VIDEO_TRACK_NOT_FOUND",
  // "CODEC.UNSUPPORTED_CODEC_STRING", the GStreamer creation errors, and
  // those of the first request (the decoder is then destroyed again).
  Result<VideoDecoderHandle> createVideoDecoder(core::ServiceRegistry& services,
                                                std::shared_ptr<const compute::IAVContainer> container);
  // Moves the decoder to the frame of `time` seconds; a frame that has
  // settled marks the root scene for drawing once. Errors:
  // "CODEC.UNKNOWN_VIDEO_DECODER_HANDLE", pipeline errors.
  Result<void> updateVideo(VideoDecoderHandle handle, double time);
  // Ends the process for an unknown handle.
  bool isVideoFrameReady(VideoDecoderHandle handle);
  // The current frame; null for an unknown handle or without one.
  std::shared_ptr<gfx::Image> getVideoFrame(VideoDecoderHandle handle);
  // Ends the process for an unknown handle.
  void destroyVideoDecoder(VideoDecoderHandle handle);
  bool hasVideoDecoder(VideoDecoderHandle handle) const { return videoDecoders_.contains(handle); }
  std::size_t videoDecoderCount() const { return videoDecoders_.size(); }

  // An audio decoder of the container's default track, delivering
  // interleaved float stereo at the track's rate (see AudioDecoderPipeline).
  Result<AudioDecoderHandle> createAudioDecoder(std::shared_ptr<const compute::IAVContainer> container);
  // The audio calls may run on the audio thread: the decoder table has a
  // lock of its own. An unknown handle reads nothing and is at its end.
  std::uint64_t readAudioFrames(AudioDecoderHandle handle, float* out, std::uint64_t frames);
  std::uint64_t getAudioCursor(AudioDecoderHandle handle);
  void setAudioCursor(AudioDecoderHandle handle, std::uint64_t frame);
  std::uint64_t getAvailableAudioFrames(AudioDecoderHandle handle);
  bool isAudioDecoderAtEnd(AudioDecoderHandle handle);
  // Whether the decoder has decoded every frame it will (the stream ended
  // or failed), so that waiting for more frames is in vain.
  bool hasAudioDecoderDecodedAll(AudioDecoderHandle handle);
  std::uint32_t getAudioDecoderSampleRate(AudioDecoderHandle handle);
  // The decoder's first pipeline error; "CODEC.UNKNOWN_AUDIO_DECODER_HANDLE".
  Result<void> pollAudioDecoderErrors(AudioDecoderHandle handle);
  void destroyAudioDecoder(AudioDecoderHandle handle);
  bool hasAudioDecoder(AudioDecoderHandle handle) const;

  MainThreadCallbackQueueImpl& mainThreadQueue() { return *mainThreadQueue_; }
  // Empty once the service is gone: what outlives it (a block's playback
  // record) releases its decoder only while it lives.
  std::weak_ptr<CodecService* const> lifetime() const { return self_; }

 private:
  std::shared_ptr<MainThreadCallbackQueueImpl> mainThreadQueue_;
  std::shared_ptr<CodecService* const> self_;
  entities::SceneEntitiesService* sceneEntities_ = nullptr;
  std::unordered_map<VideoDecoderHandle, std::shared_ptr<VideoPipeline>> videoDecoders_;
  std::shared_ptr<AudioDecoderPipeline> findAudioDecoder(AudioDecoderHandle handle) const;
  mutable std::shared_mutex audioDecodersMutex_;
  std::unordered_map<AudioDecoderHandle, std::shared_ptr<AudioDecoderPipeline>> audioDecoders_;
};

}  // namespace qor::codec
