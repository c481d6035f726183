// A time-based medium behind one interface: MP4 video with its audio
// tracks, MP3 and WAV audio, animated GIF and PNG, Lottie animations. A
// reader asks the capability queries first (hasVideo, hasEncodedVideo,
// hasEncodedAudio, supportsFrameAccess, getContainerType) and then calls
// only what the answer allows: the base implementation of every
// capability-specific operation ends the process with a message naming the
// missing capability.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/gfx/core/matrix.h"
#include "engine/model/media/audio_track_info.h"
#include "engine/resources/compute_image.h"
#include "engine/resources/data_provider.h"
#include "engine/types/data.h"

namespace qor::gfx {
class Image;
}

namespace qor::compute {

enum class AVContainerType : std::int32_t { MP3 = 0, MP4 = 1, WAV = 2, GIF = 3, Lottie = 4, APNG = 6 };

// The sample format of raw PCM audio.
enum class AudioSampleFormat : std::int32_t { SignedInteger = 0, Unsigned8 = 1, Float32 = 2 };

// One encoded sample. `data` points into the container's bytes without
// owning them: the reader takes the length from `size` and keeps the
// container alive while it reads. For a file read by ranges (isStreamed)
// it points into the data provider's bytes once they have arrived, and is
// null before: such views are made and read on the engine thread only, at
// once (see streamed_samples.h).
struct AVSample {
  std::int64_t decodeTime = 0;
  std::int64_t presentationTime = 0;
  std::int64_t duration = 0;
  std::int32_t size = 0;
  bool isKeyframe = false;
  const std::uint8_t* data = nullptr;
};

// The same with the sample's byte offset in the file instead of its bytes.
struct AVSampleLocation {
  std::int64_t decodeTime = 0;
  std::int64_t presentationTime = 0;
  std::int64_t duration = 0;
  std::int32_t size = 0;
  bool isKeyframe = false;
  std::uint64_t offset = 0;
};

class IAVContainer {
 public:
  virtual ~IAVContainer() = default;

  virtual AVContainerType getContainerType() const = 0;
  // The whole file; empty when an MP4 file is read through a data provider.
  virtual const types::Data& getData() const = 0;
  virtual bool hasVideo() const = 0;
  virtual bool hasAudio() const = 0;
  // The pictures must go through a video decoder.
  virtual bool hasEncodedVideo() const;
  virtual bool hasEncodedAudio() const = 0;

  // Video. Timestamps are ticks of getVideoTimescale; frame indexes are in
  // decode order.
  virtual const std::string& getVideoCodec() const;
  virtual const std::vector<std::uint8_t>& getVideoCodecConfiguration() const;
  virtual const std::vector<std::uint8_t>& getVideoPPS() const;
  virtual const std::vector<std::uint8_t>& getVideoSPS() const;
  virtual std::int32_t getNALLengthSize() const;
  virtual std::int32_t getDisplayWidth() const;
  virtual std::int32_t getDisplayHeight() const;
  virtual std::int32_t getCodedWidth() const;
  virtual std::int32_t getCodedHeight() const;
  virtual gfx::Matrix getVideoTransform() const;
  virtual std::int32_t getVideoTimescale() const;
  virtual std::int32_t getFirstCompositionOffset() const;
  virtual std::int32_t getMaxPresentationDelta() const;
  virtual std::int32_t getMaxCompositionOffset() const;
  virtual std::int32_t getVideoFrameCount() const;
  // Seconds added to a time before it is looked up in the video.
  virtual double getVideoStartTime() const;
  virtual double getVideoDuration() const;
  virtual double getDuration() const = 0;
  // The frame shown at `time`: frames of equal length over the video's
  // duration (MP4 searches its presentation times instead).
  virtual std::int32_t getVideoFrameIndexAtTime(double time, float frameRate) const;
  virtual bool isHDR() const;
  virtual std::uint16_t getColorPrimaries() const { return 0; }
  virtual std::uint16_t getTransferCharacteristics() const { return 0; }
  virtual std::uint16_t getMatrixCoefficients() const { return 0; }
  virtual bool isFullRange() const { return false; }
  // -1 when no keyframe precedes the frame.
  virtual std::int32_t getKeyframeAtOrBefore(std::int32_t frameIndex) const;
  // The frame count when no keyframe follows.
  virtual std::int32_t getNextKeyframe(std::int32_t frameIndex) const;
  virtual AVSample getVideoSample(std::int32_t index) const;
  virtual AVSampleLocation getVideoSampleLocation(std::int32_t index) const;

  // The default audio track.
  virtual const std::string& getAudioCodec() const;
  virtual const std::vector<std::uint8_t>& getAudioCodecConfiguration() const;
  virtual const std::vector<std::uint8_t>& getAudioExtraData() const;
  virtual std::int32_t getAudioChannelCount() const;
  virtual std::int32_t getAudioSampleRate() const;
  virtual std::int32_t getAudioBitsPerSample() const;
  virtual std::int32_t getAudioPacketCount() const;
  virtual std::int64_t getAudioFrameCount() const;
  virtual double getAudioStartTime() const;
  virtual double getAudioDuration() const;
  virtual AVSample getAudioPacket(std::int32_t index) const;
  virtual AVSampleLocation getAudioPacketLocation(std::int32_t index) const;
  // Every audio track, counted among the audio tracks.
  virtual std::int32_t getAudioTrackCount() const;
  virtual AudioTrackInfo getAudioTrack(std::int32_t trackIndex) const;
  virtual AVSample getAudioTrackPacket(std::int32_t packetIndex, std::int32_t trackIndex) const;
  virtual AVSampleLocation getAudioTrackPacketLocation(std::int32_t packetIndex, std::int32_t trackIndex) const;
  // The decoder configuration (an AAC AudioSpecificConfig) of one track.
  virtual const std::vector<std::uint8_t>& getAudioTrackCodecConfiguration(std::int32_t trackIndex) const;
  // PCM bytes sharing ownership of the file bytes.
  virtual types::Data getRawAudioData() const;
  virtual AudioSampleFormat getRawAudioSampleFormat() const;

  // Frame sequences draw their frames themselves.
  virtual std::shared_ptr<IImage> getFrameImage(double time) const;
  virtual std::shared_ptr<gfx::Image> getFrameSkImage(double time) const;
  virtual bool supportsFrameAccess() const = 0;
  // Whether the frame of `time` is there to be handed out without waiting.
  // A sequence that draws its frames on a thread of its own starts the
  // frame's drawing when it is not; the others always have their frames.
  virtual bool isFrameReady(double /*time*/) const { return true; }

  virtual std::vector<std::uint8_t> makeAVCConfigurationRecord(const std::vector<std::uint8_t>& sps,
                                                               const std::vector<std::uint8_t>& pps) const;
  virtual std::shared_ptr<IResourceDataProvider> getDataProvider() const { return nullptr; }
  // The file is read by ranges: its samples' bytes come through the data
  // provider as they arrive, and getData is empty.
  virtual bool isStreamed() const { return false; }
  virtual void setDataProvider(std::shared_ptr<IResourceDataProvider> /*provider*/) {}
};

// The frame index of equally long frames over `duration` seconds for
// `time` (the base rule of getVideoFrameIndexAtTime).
std::int32_t linearFrameIndex(std::int32_t frameCount, double time, double startTime, double duration);

// An empty byte vector and string, shared by containers that have none.
const std::vector<std::uint8_t>& emptyBytes();
const std::string& emptyString();

}  // namespace qor::compute
