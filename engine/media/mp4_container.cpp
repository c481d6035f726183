/*
 * Answers questions about a demuxed MP4 file from the sample tables in the demuxer's record. A
 * time becomes a frame index, a frame index leads to a keyframe, and an index leads to a sample's
 * offset, size and times. The location methods stop there and touch no file bytes, while the
 * sample methods add a pointer from bytesAt, which is null when the bytes are not at hand. Audio
 * calls go through audioTrack, which checks the track number, and then packetLocation, which
 * follows the entry to the file's own track table.
 */
#include "engine/media/mp4_container.h"

#include <algorithm>
#include <cmath>

#include "engine/media/mp4_codec_strings.h"
#include "engine/utils/abort.h"

namespace qor::compute {

MP4Container::MP4Container(std::unique_ptr<media::MP4Demuxer> demuxer) : demuxer_(std::move(demuxer)) {}

const std::uint8_t* MP4Container::bytesAt(std::uint64_t offset, std::int32_t size) const {
  const types::Data& data = demuxer_->fileData;
  if (data.bytes) {
    if (offset >= data.size) return nullptr;
    return reinterpret_cast<const std::uint8_t*>(data.bytes.get()) + offset;
  }
  if (!provider_ || size <= 0) return nullptr;
  const ByteSpan bytes = provider_->getAvailableSpan(offset, offset + std::uint64_t(size));
  // A shorter span counts as nothing, so a sample read by ranges is either whole or null.
  return bytes.size() == std::uint64_t(size) ? bytes.data() : nullptr;
}

MP4Container::~MP4Container() {
  provider_.reset();
  demuxer_.reset();
}

std::int32_t MP4Container::getDisplayWidth() const {
  const auto& m = demuxer_->videoTransform;
  const float w = float(demuxer_->codedWidth), h = float(demuxer_->codedHeight);
  // The absolute value drops the sign a turn or mirror leaves, and adding 0.5 before the cast
  // rounds to the nearest pixel. A 1920x1080 picture turned by a quarter has ScaleX 0 and SkewY 1,
  // so the width is 1080.
  return std::int32_t(std::fabs(w * m[gfx::Matrix::kScaleX] + h * m[gfx::Matrix::kSkewY]) + 0.5f);
}

std::int32_t MP4Container::getDisplayHeight() const {
  const auto& m = demuxer_->videoTransform;
  const float w = float(demuxer_->codedWidth), h = float(demuxer_->codedHeight);
  return std::int32_t(std::fabs(w * m[gfx::Matrix::kSkewX] + h * m[gfx::Matrix::kScaleY]) + 0.5f);
}

std::int32_t MP4Container::getVideoFrameIndexAtTime(double time, float frameRate) const {
  if (!hasVideo()) return 0;
  const auto& times = demuxer_->videoTrack().sortedPresentationTimes;
  if (times.empty()) return 0;
  const double seconds = std::max(0.0, time + demuxer_->videoStartTime);
  // Edit-adjusted seconds become track ticks; a NaN counts as 0, since casting it to an integer
  // below would be undefined.
  const double ticks = std::round(double(demuxer_->videoTimescale) * (std::isnan(seconds) ? 0.0 : seconds));
  const float f = frameRate > 0.0f ? 1.0f / frameRate : 0.0f;
  const float half = std::round(float(demuxer_->videoTimescale) * f * 0.5f);
  // The cap keeps an infinite or huge time within what the integer cast can hold. With timescale
  // 30000 and 30 fps, half a frame is 500 ticks: 0.02 s gives 600 + 500 = 1100, which picks the
  // frame at 1000, not the one at 0.
  const double target = std::min(ticks, 4294967295.0) + double(half);
  const auto after = std::upper_bound(times.begin(), times.end(), std::int64_t(target));
  if (after == times.begin()) return 0;
  const std::int32_t index = std::int32_t(after - times.begin() - 1);
  return std::max(index, demuxer_->firstValidKeyFrame);
}

std::int32_t MP4Container::getKeyframeAtOrBefore(std::int32_t frameIndex) const {
  const auto& sync = demuxer_->videoTrack().syncSamples;
  // A track without a sync table has only sync samples, so each frame is its own keyframe.
  if (sync.empty()) return frameIndex;
  const auto after = std::upper_bound(sync.begin(), sync.end(), std::uint32_t(frameIndex));
  // With keyframes 0, 30 and 60, frame 45 gives 30; a frame ahead of the first entry gives -1.
  if (after == sync.begin()) return -1;
  return std::int32_t(*(after - 1));
}

std::int32_t MP4Container::getNextKeyframe(std::int32_t frameIndex) const {
  const auto& sync = demuxer_->videoTrack().syncSamples;
  if (sync.empty()) return std::min(frameIndex + 1, demuxer_->videoSampleCount);
  // Entries are compared as signed 64-bit values, so a negative index sorts before keyframe 0
  // instead of wrapping to a huge one.
  const auto after = std::upper_bound(sync.begin(), sync.end(), frameIndex,
                                      [](std::int32_t v, std::uint32_t entry) { return v < std::int64_t(entry); });
  // The sample count, one past the last index, means that no keyframe follows.
  return after == sync.end() ? demuxer_->videoSampleCount : std::int32_t(*after);
}

// The index counts samples in the track table's order and must lie inside it, as nothing here
// checks it.
AVSampleLocation MP4Container::getVideoSampleLocation(std::int32_t index) const {
  const auto& track = demuxer_->videoTrack();
  const auto i = std::size_t(index);
  AVSampleLocation s;
  s.decodeTime = std::int64_t(track.decodeTimes[i]);
  s.presentationTime = track.compositionTimes.empty() ? s.decodeTime : track.compositionTimes[i];
  s.duration = track.durations[i];
  s.size = std::int32_t(track.sizes[i]);
  const std::int32_t key = track.syncSamples.empty() ? index : getKeyframeAtOrBefore(index);
  // Samples ahead of the first sync entry (-1) are reported as keyframes too.
  s.isKeyframe = key == index || key == -1;
  s.offset = track.offsets[i];
  return s;
}

AVSample MP4Container::getVideoSample(std::int32_t index) const {
  const AVSampleLocation l = getVideoSampleLocation(index);
  return {l.decodeTime, l.presentationTime, l.duration, l.size, l.isKeyframe, bytesAt(l.offset, l.size)};
}

const media::MP4AudioTrack& MP4Container::audioTrack(std::int32_t trackIndex) const {
  if (trackIndex < 0 || trackIndex >= getAudioTrackCount()) utils::abortWithMessage("Audio track index out of bounds");
  return demuxer_->audioTracks[std::size_t(trackIndex)];
}

AVSampleLocation MP4Container::packetLocation(const media::MP4AudioTrack& audio, std::int32_t index) const {
  const auto& track = demuxer_->movie.tracks[std::size_t(audio.trackIndex)];
  const auto i = std::size_t(index);
  const auto shift = std::int64_t(double(audio.sampleRate) * audio.startTime);
  AVSampleLocation s;
  s.decodeTime = s.presentationTime = std::int64_t(track.decodeTimes[i]) - shift;
  s.duration = track.durations[i];
  s.size = std::int32_t(track.sizes[i]);
  s.isKeyframe = true;
  s.offset = track.offsets[i];
  return s;
}

AVSampleLocation MP4Container::getAudioPacketLocation(std::int32_t index) const {
  return packetLocation(audioTrack(0), index);
}

AVSample MP4Container::getAudioPacket(std::int32_t index) const { return getAudioTrackPacket(index, 0); }

AVSampleLocation MP4Container::getAudioTrackPacketLocation(std::int32_t packetIndex, std::int32_t trackIndex) const {
  return packetLocation(audioTrack(trackIndex), packetIndex);
}

AVSample MP4Container::getAudioTrackPacket(std::int32_t packetIndex, std::int32_t trackIndex) const {
  const AVSampleLocation l = packetLocation(audioTrack(trackIndex), packetIndex);
  return {l.decodeTime, l.presentationTime, l.duration, l.size, l.isKeyframe, bytesAt(l.offset, l.size)};
}

AudioTrackInfo MP4Container::getAudioTrack(std::int32_t trackIndex) const {
  const media::MP4AudioTrack& t = audioTrack(trackIndex);
  // The track index in the result is the position in the file's track table, not the argument,
  // which counts accepted tracks only.
  return {t.codec, t.channels, t.sampleRate, t.duration, t.packetCount, t.frameCount, t.trackName, t.trackIndex,
          t.language};
}

std::vector<std::uint8_t> MP4Container::makeAVCConfigurationRecord(const std::vector<std::uint8_t>& sps,
                                                                   const std::vector<std::uint8_t>& pps) const {
  return media::makeAVCConfigurationRecord(*demuxer_, sps, pps);
}

}  // namespace qor::compute
