/*
 * Derives codec strings and audio parameters from the decoder configuration of a track. For video
 * this also fills the demuxer: configuration record, NAL length size and, for H.264, the header
 * bytes and parameter sets. makeAVCConfigurationRecord later builds on those header bytes, so the
 * codec string has to be produced first. For audio nothing is stored; the result is returned as a
 * description.
 */
#include "engine/media/mp4_codec_strings.h"

#include <fmt/format.h>

#include "engine/media/bit_reader.h"

namespace qor::media {

namespace {

constexpr std::int32_t kFrequencies[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                         22050, 16000, 12000, 11025, 8000,  7350};

// Index 15 announces an explicit 24-bit rate, which is consumed to keep the reader aligned but
// reported as 0. Indexes 13 and 14 have no table entry and also give 0.
std::int32_t frequency(BitReader& bits) {
  const std::uint32_t index = bits.read(4);
  if (index == 15) {
    bits.read(24);
    return 0;
  }
  return index < 13 ? kFrequencies[index] : 0;
}

// Type 31 is an escape to a longer form: 31 followed by the six-bit value 10 means type 42.
std::int32_t objectType(BitReader& bits) {
  const std::uint32_t type = bits.read(5);
  return type == 31 ? std::int32_t(32 + bits.read(6)) : std::int32_t(type);
}

Error unsupportedVideo(std::int64_t oti) { return Error(ErrorId::UTILS_MP4_VIDEO_CODEC_UNSUPPORTED, {{"oti", oti}}); }

Result<std::string> hevcCodecString(MP4Demuxer& demuxer, const MP4Track& track) {
  const auto& c = track.decoderConfig;
  // The fixed part of the record is 23 bytes, so the indexes used below, up to 21, are all
  // present.
  if (c.size() < 23) return unsupportedVideo(track.objectType);
  demuxer.videoCodecConfiguration = c;
  demuxer.nalLengthSizeMinusOne = c[21] & 0x03;
  const std::uint32_t compatibility = (std::uint32_t(c[2]) << 24) | (std::uint32_t(c[3]) << 16) |
                                      (std::uint32_t(c[4]) << 8) | std::uint32_t(c[5]);
  return fmt::format("hvc1.{:c}{:d}.{:08X}.{:c}{:d}.{:02X}.{:02X}.{:02X}.{:02X}.{:02X}.{:02X}",
                     char('A' + (c[1] >> 6)), c[1] & 0x1F, compatibility, (c[1] & 0x20) ? 'H' : 'L', c[12], c[6],
                     c[7], c[8], c[9], c[10], c[11]);
}

// Appends each parameter set of a run (count byte masked by `mask`) that
// fits in the record; returns the position after the run.
std::size_t readParameterSets(const std::vector<std::uint8_t>& c, std::size_t pos, std::uint8_t mask,
                              std::vector<std::vector<std::uint8_t>>& sets) {
  if (pos >= c.size()) return pos;
  const int count = c[pos++] & mask;
  for (int i = 0; i < count; ++i) {
    // A truncated set ends the run and returns the end of the record, so a following run finds
    // nothing to read. Sets already appended are kept.
    if (c.size() - pos < 2) return c.size();
    const std::size_t length = (std::size_t(c[pos]) << 8) | c[pos + 1];
    if (c.size() - pos - 2 < length) return c.size();
    sets.emplace_back(c.begin() + std::ptrdiff_t(pos + 2), c.begin() + std::ptrdiff_t(pos + 2 + length));
    pos += 2 + length;
  }
  return pos;
}

// Writes the 16-bit big-endian length that precedes each parameter set in the record.
void appendSet(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& set) {
  out.push_back(std::uint8_t(set.size() >> 8));
  out.push_back(std::uint8_t(set.size()));
  out.insert(out.end(), set.begin(), set.end());
}

Result<std::string> avcCodecString(MP4Demuxer& demuxer, const MP4Track& track) {
  const auto& c = track.decoderConfig;
  if (c.size() < 7) return unsupportedVideo(track.objectType);
  std::copy(c.begin(), c.begin() + 4, demuxer.avcHeader);
  // With an SPS present, byte 5 is the count, 6 and 7 its length and 8 its NAL header, so bytes 9
  // to 11 are the profile, constraints and level from the SPS itself. They replace the record's
  // own copy: 64 00 1f there yields "avc1.64001f".
  if (c.size() >= 12) std::copy(c.begin() + 9, c.begin() + 12, demuxer.avcHeader + 1);
  demuxer.nalLengthSizeMinusOne = c[4] & 0x03;
  std::vector<std::vector<std::uint8_t>> sps, pps;
  const std::size_t afterSps = readParameterSets(c, 5, 0x1F, sps);
  readParameterSets(c, afterSps, 0x1F, pps);
  auto& record = demuxer.videoCodecConfiguration;
  // The record is rebuilt from the sets that could be read, so its counts match its contents and
  // bytes after the last PPS are dropped.
  record = {demuxer.avcHeader[0], demuxer.avcHeader[1], demuxer.avcHeader[2], demuxer.avcHeader[3],
            std::uint8_t(0xFC | demuxer.nalLengthSizeMinusOne), std::uint8_t(0xE0 | sps.size())};
  demuxer.videoSPS.clear();
  demuxer.videoPPS.clear();
  for (const auto& set : sps) {
    appendSet(record, set);
    // The sets are joined here without lengths or start codes; only the record keeps their
    // boundaries.
    demuxer.videoSPS.insert(demuxer.videoSPS.end(), set.begin(), set.end());
  }
  record.push_back(std::uint8_t(pps.size()));
  for (const auto& set : pps) {
    appendSet(record, set);
    demuxer.videoPPS.insert(demuxer.videoPPS.end(), set.begin(), set.end());
  }
  return fmt::format("avc1.{:02x}{:02x}{:02x}", demuxer.avcHeader[1], demuxer.avcHeader[2], demuxer.avcHeader[3]);
}

}  // namespace

Result<std::string> getVideoCodecString(MP4Demuxer& demuxer, const MP4Track& track) {
  if (track.objectType == 0x23) return hevcCodecString(demuxer, track);
  if (track.objectType == 0x21) return avcCodecString(demuxer, track);
  return unsupportedVideo(track.objectType);
}

// Bytes 0x12 0x10 split into type 2, frequency index 4 and channel configuration 2, which gives
// 44100 Hz stereo with 1024 samples per frame. On truncated input the fields read so far are
// returned.
MP4AudioConfig parseMP4AudioConfig(std::span<const std::uint8_t> bytes) {
  MP4AudioConfig config;
  BitReader bits(bytes);
  config.objectType = objectType(bits);
  config.samplingFrequency = frequency(bits);
  config.channelConfiguration = std::int32_t(bits.read(4));
  config.outputSamplingFrequency = config.samplingFrequency;
  config.outputChannels = config.channelConfiguration;
  if (!bits.ok()) return config;
  if (config.objectType != 5 && config.objectType != 29) {
    config.frameLength = bits.read(1) ? 960 : 1024;
    return config;
  }
  if (config.objectType == 29) {
    // Peek at the next bits without consuming them.
    BitReader peek = bits;
    const std::uint32_t four = peek.read(4);
    const std::uint32_t six = peek.read(6);
    if ((four & 0x6) != 0 && six == 0) return config;
    config.ps = true;
    // Parametric stereo rebuilds two channels from a mono core, so the output count differs from
    // channelConfiguration.
    config.outputChannels = 2;
  }
  config.sbr = true;
  // With SBR a second frequency gives the output rate, and the core type follows it. A core of
  // 24000 Hz can thus report 48000 Hz output. If the core type is cut off, the outer type 5 or 29
  // stays.
  config.outputSamplingFrequency = frequency(bits);
  const std::int32_t core = objectType(bits);
  if (bits.ok()) config.objectType = core;
  return config;
}

Result<MP4AudioTrackDescription> getAudioTrackInfo(const MP4Track& track) {
  MP4AudioTrackDescription d;
  d.sampleRate = track.sampleRate;
  d.channels = track.channels;
  const bool narrow = track.sampleEntry == fourCC("samr");
  const bool wide = track.sampleEntry == fourCC("sawb");
  // AMR has fixed rates, 8000 Hz narrowband and 16000 Hz wideband, used only when the sample entry
  // gives none.
  if (d.sampleRate == 0 && (narrow || wide)) d.sampleRate = narrow ? 8000 : 16000;
  if (d.channels == 0 && (narrow || wide)) d.channels = 1;
  if (track.objectType == 0x40) {
    const MP4AudioConfig config = parseMP4AudioConfig(track.decoderConfig);
    // Positive values from the decoder configuration override the sample entry; zeros leave it in
    // place.
    if (config.outputSamplingFrequency > 0) d.sampleRate = config.outputSamplingFrequency;
    if (config.outputChannels > 0) d.channels = config.outputChannels;
    d.codec = fmt::format("mp4a.{:02x}.{}", 0x40, config.objectType);
    // SBR doubles the output samples, so a 1024-sample core frame counts as 2048.
    d.framesPerPacket = (config.frameLength < 1 ? 1024 : config.frameLength) * (config.sbr ? 2 : 1);
    return d;
  }
  // Both AMR values are 20 ms: 160 samples at 8000 Hz and 320 at 16000 Hz. MP3 gets 0 here, so
  // callers cannot divide by it unchecked.
  d.framesPerPacket = narrow ? 160 : wide ? 320 : 0;
  if (track.objectType == 0x6B) d.codec = "mp3";
  else if (wide) d.codec = "sawb";
  else if (narrow) d.codec = "samr";
  else {
    return Error(ErrorId::UTILS_MP4_AUDIO_CODEC_UNSUPPORTED,
                 {{"oti", std::int64_t(track.objectType)}, {"sampleEntry", std::int64_t(track.sampleEntry)}});
  }
  return d;
}

// Wraps exactly one SPS (0xE1) and one PPS (0x01), 11 bytes plus the two sets. The lengths are
// 16-bit fields, so each set must stay below 65536 bytes. Without a video track the result is
// empty.
std::vector<std::uint8_t> makeAVCConfigurationRecord(const MP4Demuxer& demuxer, std::span<const std::uint8_t> sps,
                                                     std::span<const std::uint8_t> pps) {
  if (demuxer.videoTrackIndex < 0) return {};
  std::vector<std::uint8_t> out = {demuxer.avcHeader[0], demuxer.avcHeader[1], demuxer.avcHeader[2],
                                   demuxer.avcHeader[3], std::uint8_t(0xFC | demuxer.nalLengthSizeMinusOne), 0xE1};
  out.push_back(std::uint8_t(sps.size() >> 8));
  out.push_back(std::uint8_t(sps.size()));
  out.insert(out.end(), sps.begin(), sps.end());
  out.push_back(0x01);
  out.push_back(std::uint8_t(pps.size() >> 8));
  out.push_back(std::uint8_t(pps.size()));
  out.insert(out.end(), pps.begin(), pps.end());
  return out;
}

}  // namespace qor::media
