// The media container of an MP4 file: one optional H.264 or H.265 video
// track and the accepted audio tracks, answered from the demuxer's record
// and the box reader's sample tables. Immutable once the demuxing service
// has set its data provider, so any thread may read it; only the sample
// views of a file read by ranges look at the provider, on the engine
// thread.
#pragma once

#include <memory>

#include "engine/media/av_container.h"
#include "engine/media/mp4_demuxer.h"

namespace qor::compute {

// Owns the demuxer's record and answers from it. References returned by the getters point into
// that record and die with the container. The keyframe and video sample methods index the track
// table with videoTrackIndex, so callers must check hasVideo() first; without a video track that
// index is -1.
class MP4Container final : public IAVContainer {
 public:
  // Takes ownership; the pointer must not be null, because the getters dereference it without a
  // test.
  explicit MP4Container(std::unique_ptr<media::MP4Demuxer> demuxer);
  ~MP4Container() override;

  AVContainerType getContainerType() const override { return AVContainerType::MP4; }
  // Has size 0 for a file that is read by ranges; its bytes then come from the provider.
  const types::Data& getData() const override { return demuxer_->fileData; }
  bool hasVideo() const override { return demuxer_->videoTrackIndex != -1; }
  // Counts accepted tracks only: a sound track the demuxing step rejected is not in the list.
  bool hasAudio() const override { return !demuxer_->audioTracks.empty(); }
  bool hasEncodedVideo() const override { return hasVideo(); }
  bool hasEncodedAudio() const override { return hasAudio(); }
  bool supportsFrameAccess() const override { return false; }

  const std::string& getVideoCodec() const override { return demuxer_->videoCodec; }
  const std::vector<std::uint8_t>& getVideoCodecConfiguration() const override {
    return demuxer_->videoCodecConfiguration;
  }
  const std::vector<std::uint8_t>& getVideoPPS() const override { return demuxer_->videoPPS; }
  const std::vector<std::uint8_t>& getVideoSPS() const override { return demuxer_->videoSPS; }
  // The record stores the size less one, as avcC does: a stored 3 means 4-byte lengths in front of
  // the NAL units. Without a video track the default still yields 4.
  std::int32_t getNALLengthSize() const override { return demuxer_->nalLengthSizeMinusOne + 1; }
  std::int32_t getDisplayWidth() const override;
  std::int32_t getDisplayHeight() const override;
  std::int32_t getCodedWidth() const override { return demuxer_->codedWidth; }
  std::int32_t getCodedHeight() const override { return demuxer_->codedHeight; }
  gfx::Matrix getVideoTransform() const override { return demuxer_->videoTransform; }
  std::int32_t getVideoTimescale() const override { return std::int32_t(demuxer_->videoTimescale); }
  // This and the next two values are in video timescale ticks and stay 0 when the track has no
  // composition times.
  std::int32_t getFirstCompositionOffset() const override { return demuxer_->firstCompositionOffset; }
  std::int32_t getMaxPresentationDelta() const override { return demuxer_->maxPresentationDelta; }
  std::int32_t getMaxCompositionOffset() const override { return demuxer_->maxCompositionOffset; }
  std::int32_t getVideoFrameCount() const override { return demuxer_->videoSampleCount; }
  // In seconds: positive when the edit list skips media at the start, negative when it opens with
  // an empty edit.
  double getVideoStartTime() const override { return demuxer_->videoStartTime; }
  // Comes from the video track's own duration and timescale, while getDuration() uses the movie
  // header's, so the two can differ.
  double getVideoDuration() const override { return demuxer_->videoDuration; }
  double getDuration() const override { return demuxer_->movieDuration; }
  // The last frame whose presentation time (less half a frame) has come,
  // never before the first decodable keyframe.
  std::int32_t getVideoFrameIndexAtTime(double time, float frameRate) const override;
  bool isHDR() const override { return demuxer_->hdr; }
  std::uint16_t getColorPrimaries() const override { return demuxer_->colorPrimaries; }
  std::uint16_t getTransferCharacteristics() const override { return demuxer_->transferCharacteristics; }
  std::uint16_t getMatrixCoefficients() const override { return demuxer_->matrixCoefficients; }
  bool isFullRange() const override { return demuxer_->fullRange; }
  std::int32_t getKeyframeAtOrBefore(std::int32_t frameIndex) const override;
  std::int32_t getNextKeyframe(std::int32_t frameIndex) const override;
  AVSample getVideoSample(std::int32_t index) const override;
  AVSampleLocation getVideoSampleLocation(std::int32_t index) const override;

  // The getters without a track index read defaultAudio, a copy of the first accepted track.
  const std::string& getAudioCodec() const override { return demuxer_->defaultAudio.codec; }
  const std::vector<std::uint8_t>& getAudioCodecConfiguration() const override {
    return demuxer_->defaultAudio.codecConfiguration;
  }
  const std::vector<std::uint8_t>& getAudioExtraData() const override { return demuxer_->defaultAudio.extraData; }
  // Without audio this still gives the default of 2 channels, and the sample rate 48000, so check
  // hasAudio() before relying on either.
  std::int32_t getAudioChannelCount() const override { return demuxer_->defaultAudio.channels; }
  std::int32_t getAudioSampleRate() const override { return demuxer_->defaultAudio.sampleRate; }
  std::int32_t getAudioPacketCount() const override { return demuxer_->defaultAudio.packetCount; }
  std::int64_t getAudioFrameCount() const override { return demuxer_->defaultAudio.frameCount; }
  double getAudioStartTime() const override { return demuxer_->defaultAudio.startTime; }
  double getAudioDuration() const override { return demuxer_->defaultAudio.duration; }
  AVSample getAudioPacket(std::int32_t index) const override;
  AVSampleLocation getAudioPacketLocation(std::int32_t index) const override;
  // Valid track indices for the calls below run from 0 to this count less one; audioTrack() aborts
  // on others.
  std::int32_t getAudioTrackCount() const override { return std::int32_t(demuxer_->audioTracks.size()); }
  AudioTrackInfo getAudioTrack(std::int32_t trackIndex) const override;
  AVSample getAudioTrackPacket(std::int32_t packetIndex, std::int32_t trackIndex) const override;
  AVSampleLocation getAudioTrackPacketLocation(std::int32_t packetIndex, std::int32_t trackIndex) const override;
  const std::vector<std::uint8_t>& getAudioTrackCodecConfiguration(std::int32_t trackIndex) const override {
    return audioTrack(trackIndex).codecConfiguration;
  }

  std::vector<std::uint8_t> makeAVCConfigurationRecord(const std::vector<std::uint8_t>& sps,
                                                       const std::vector<std::uint8_t>& pps) const override;
  std::shared_ptr<IResourceDataProvider> getDataProvider() const override { return provider_; }
  // Must be called before other threads read the container, since the pointer is replaced without
  // a lock.
  void setDataProvider(std::shared_ptr<IResourceDataProvider> provider) override { provider_ = std::move(provider); }
  // Needs both an empty file buffer and a provider, so it stays false for a file read by ranges
  // until setDataProvider() has run.
  bool isStreamed() const override { return demuxer_->fileData.size == 0 && provider_ != nullptr; }

  const media::MP4Demuxer& demuxer() const { return *demuxer_; }

 private:
  const media::MP4AudioTrack& audioTrack(std::int32_t trackIndex) const;
  // Takes the accepted track's entry, whose trackIndex leads to the sample tables; the packet
  // index is not checked.
  AVSampleLocation packetLocation(const media::MP4AudioTrack& audio, std::int32_t index) const;
  // The bytes at `offset`: the file's in memory, else the provider's once
  // they have arrived (engine thread); null when there are none.
  const std::uint8_t* bytesAt(std::uint64_t offset, std::int32_t size) const;

  // Declared before the provider, so it is also destroyed after it, the order the destructor
  // spells out.
  std::unique_ptr<media::MP4Demuxer> demuxer_;
  // Null until setDataProvider() is called; bytesAt() then has only the in-memory file to answer
  // from.
  std::shared_ptr<IResourceDataProvider> provider_;
};

}  // namespace qor::compute
