/*
 * Copies the packets of one audio track into a new audio file without decoding them. The codec
 * string is first mapped to an MP4 object type, then each packet goes to the muxer with one shared
 * duration. A negative start time on the first packet becomes an edit, which is set after the
 * samples and before the muxer closes.
 */
#include "engine/media/mp4_audio_track_writer.h"

#include <string>
#include <algorithm>
#include <span>

#include "engine/media/av_container.h"
#include "engine/media/mp4_muxer.h"

namespace qor::media {

namespace {

// On failure the error carries the first four characters packed big-endian, so "samr" gives
// 0x73616D72.
Result<std::uint32_t> objectTypeOf(const std::string& codec) {
  if (codec.starts_with("mp4a")) return 0x40u;
  if (codec == "mp3") return 0x6Bu;
  std::uint32_t entry = 0;
  for (std::size_t i = 0; i < 4 && i < codec.size(); ++i) entry = (entry << 8) | std::uint8_t(codec[i]);
  return makeError(ErrorId::UTILS_MP4_AUDIO_CODEC_UNSUPPORTED, {{"oti", std::int64_t(0)}, {"sampleEntry", std::int64_t(entry)}});
}

}  // namespace

Result<std::vector<std::uint8_t>> extractAudioTrack(const compute::IAVContainer& container, std::int32_t trackIndex) {
  const bool mp4 = container.getContainerType() == compute::AVContainerType::MP4;
  // Other containers count as having 0 tracks, so every index fails there and the reported maximum
  // is -1.
  const std::int32_t count = mp4 ? container.getAudioTrackCount() : 0;
  if (trackIndex < 0 || trackIndex >= count) {
    return makeError(ErrorId::UTILS_MP4_AUDIO_TRACK_INDEX_OUT_OF_BOUNDS, {{"index", std::int64_t(trackIndex)},
                                                                          {"max", std::int64_t(count) - 1}});
  }
  const AudioTrackInfo info = container.getAudioTrack(trackIndex);
  auto objectType = objectTypeOf(info.audioCodec);
  if (!objectType.hasValue()) return objectType.error();
  Mp4AudioFormat format;
  format.objectType = objectType.value();
  format.channels = std::uint32_t(std::max(0, info.channels));
  format.sampleRate = std::uint32_t(std::max(1, info.sampleRate));
  format.config = container.getAudioTrackCodecConfiguration(trackIndex);
  std::uint32_t framesPerPacket = 1024;
  // The shared duration is the average, rounded down: 10240 frames in 10 packets give 1024.
  // Without usable counts it stays 1024.
  if (info.numAudioPackets > 0 && info.numAudioFrames > 0) {
    framesPerPacket = std::uint32_t(std::max<std::int64_t>(1, info.numAudioFrames / info.numAudioPackets));
  }
  Mp4Muxer muxer(Mp4FileType::Audio);
  muxer.setAudioTrack(format);
  std::int64_t skipped = 0;
  for (std::int32_t i = 0; i < info.numAudioPackets; ++i) {
    const compute::AVSample packet = container.getAudioTrackPacket(i, trackIndex);
    // An empty packet may have a null pointer and is still written; only missing bytes stop the
    // copy.
    if (packet.size < 0 || (packet.size > 0 && packet.data == nullptr)) {
      return makeError(ErrorId::BLOCK_VIDEO_RESOURCE_NOT_LOADED_FOR_OPERATION, {{"operation", std::string("extracting audio")}});
    }
    if (i == 0) skipped = std::max<std::int64_t>(0, -packet.presentationTime);
    muxer.writeAudioSample(std::span(packet.data, std::size_t(packet.size)), framesPerPacket);
  }
  // Frames the source's edit list skips (an encoder's priming) stay skipped.
  const std::int64_t frames = std::int64_t(framesPerPacket) * info.numAudioPackets;
  // With 10 packets of 1024 and a first packet at -1024, the edit starts at 1024 and lasts 9216. A
  // skip that covers the whole track sets no edit.
  if (skipped > 0 && skipped < frames) muxer.setAudioEdit(std::uint64_t(skipped), std::uint64_t(frames - skipped));
  return muxer.close();
}

}  // namespace qor::media
