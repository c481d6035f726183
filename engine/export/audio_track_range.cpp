/*
 * Checks the track, its codec, the times and the sample rate, then walks the packets once and
 * hands those that overlap the range to an MP4 muxer. The walk remembers the last packet that
 * ended before the range and writes it ahead of the first overlapping one. The time of the first
 * packet written anchors the edit, so the edit is set after the loop and before the muxer closes.
 */
#include "engine/export/audio_track_range.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <string>

#include "engine/media/av_container.h"
#include "engine/media/mp4_muxer.h"

namespace qor::encode {

namespace {

// Only AAC is copied: its decoder configuration is what the file's sample
// description carries.
Result<void> requireAac(const AudioTrackInfo& info) {
  if (info.audioCodec.starts_with("mp4a")) return {};
  // Packs up to four leading characters into one integer, first character highest: "Opus" gives
  // 0x4F707573. The cast to an unsigned byte keeps a negative char from overwriting the characters
  // before it.
  std::int64_t entry = 0;
  for (std::size_t i = 0; i < 4 && i < info.audioCodec.size(); ++i) {
    entry = (entry << 8) | std::uint8_t(info.audioCodec[i]);
  }
  return makeError(ErrorId::UTILS_MP4_AUDIO_CODEC_UNSUPPORTED, {{"oti", std::int64_t(0)}, {"sampleEntry", entry}});
}

Result<AudioTrackInfo> trackOf(const compute::IAVContainer& container, std::int32_t track) {
  const bool mp4 = container.getContainerType() == compute::AVContainerType::MP4;
  // A container that is not MP4 counts as having no tracks, so every index is refused, with a
  // "max" of -1.
  const std::int32_t count = mp4 ? container.getAudioTrackCount() : 0;
  if (track < 0 || track >= count) {
    return makeError(ErrorId::ENCODE_AUDIO_TRACK_INDEX_OUT_OF_BOUNDS,
                     {{"index", std::int64_t(track)}, {"max", std::int64_t(count) - 1}});
  }
  return container.getAudioTrack(track);
}

}  // namespace

Result<std::vector<std::uint8_t>> extractAudioTrackWithTimeRange(const compute::IAVContainer& container,
                                                                  std::int32_t track, double start, double end) {
  QOR_TRY(const AudioTrackInfo info, trackOf(container, track));
  QOR_TRY_VOID(requireAac(info));
  const double duration = info.audioDuration;
  // Negated so that a NaN start, which fails every comparison, is refused too; the check of the
  // end below works the same way.
  if (!(start >= 0.0) || start >= duration) {
    return makeError(ErrorId::ENCODE_AUDIO_START_TIME_OUT_OF_BOUNDS, {{"start", start}, {"max", duration}});
  }
  end = std::min(end, duration);
  if (!(start < end)) return makeError(ErrorId::ENCODE_AUDIO_TIME_RANGE_INVALID, {{"start", start}, {"end", end}});
  if (info.sampleRate < 1) return makeError(ErrorId::ENCODE_AUDIO_INVALID_SAMPLE_RATE_FOR_TIMESTAMP);
  const std::vector<std::uint8_t> config = container.getAudioTrackCodecConfiguration(track);
  if (config.size() > 100) return makeError(ErrorId::ENCODE_INSUFFICIENT_RESOURCES);
  const double rate = double(info.sampleRate);
  media::Mp4Muxer muxer(media::Mp4FileType::Audio);
  muxer.setAudioTrack({0x40, std::uint32_t(info.sampleRate), std::uint32_t(std::max(info.channels, 1)), 0, config});
  // The packet before the range goes too: a decoder needs it to complete the
  // first frames of the range (the encoder's priming, at the start).
  std::uint32_t framesPerPacket = 1024;
  if (info.numAudioPackets > 0 && info.numAudioFrames > 0) {
    // The average packet length, in whole frames: 48128 frames in 47 packets give 1024. Each
    // packet is written with this length, not with its own duration.
    framesPerPacket = std::uint32_t(std::max<std::int64_t>(1, info.numAudioFrames / info.numAudioPackets));
  }
  std::optional<std::int32_t> before;
  std::optional<double> firstTime;
  std::uint32_t written = 0;
  auto write = [&](const compute::AVSample& packet) -> Result<void> {
    if (packet.data == nullptr || packet.size <= 0) return makeError(ErrorId::ENCODE_AUDIO_CHUNK_READ_FAILED);
    if (!firstTime) firstTime = double(packet.presentationTime) / rate;
    muxer.writeAudioSample(std::span(packet.data, std::size_t(packet.size)), framesPerPacket);
    ++written;
    return {};
  };
  for (std::int32_t i = 0; i < info.numAudioPackets; ++i) {
    const compute::AVSample packet = container.getAudioTrackPacket(i, track);
    if (packet.size <= 0) continue;
    const double t0 = double(packet.presentationTime) / rate;
    const double length = double(packet.duration) / rate;
    if (!std::isfinite(t0) || !std::isfinite(length) || !std::isfinite(t0 + length)) continue;
    // A packet that ends exactly at the start is outside the range. With 1024-frame packets from
    // time 0 at 48000 Hz and a start of 0.1 s (frame 4800), the packet at 3072 ends at 4096 and
    // becomes `before`; the one at 4096 is the first in range.
    if (t0 + length <= start) {
      before = i;
      continue;
    }
    // Ending the walk here relies on packets coming in order of presentation time.
    if (t0 >= end) break;
    if (written == 0 && before) QOR_TRY_VOID(write(container.getAudioTrackPacket(*before, track)));
    QOR_TRY_VOID(write(packet));
  }
  if (written == 0) return makeError(ErrorId::ENCODE_AUDIO_NO_CHUNKS_IN_RANGE);
  // Frames to skip in the new file: in the example above the first packet written starts at 3072,
  // so the edit starts at 4800 - 3072 = 1728. A first packet later than the start would give a
  // negative offset, which is raised to 0 before the unsigned cast.
  muxer.setAudioEdit(std::uint64_t(std::max(0.0, std::round((start - *firstTime) * rate))),
                     std::uint64_t(std::round((end - start) * rate)));
  return muxer.close();
}

}  // namespace qor::encode
