// Codec strings and decoder configurations of MP4 tracks: the avc1/hvc1
// string of a video track with its rebuilt avcC and parameter sets, the
// description of an audio track (mp4a, "mp3", "samr", "sawb"), the AAC
// AudioSpecificConfig, and avcC records made from one SPS and one PPS.
// Every read of a configuration record stops at its end.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/media/mp4_demuxer.h"
#include "engine/result/result.h"

namespace qor::media {

struct MP4AudioConfig {
  std::int32_t objectType = 0;
  std::int32_t samplingFrequency = 0;
  std::int32_t channelConfiguration = 0;
  std::int32_t frameLength = 1024;
  std::int32_t outputSamplingFrequency = 0;
  std::int32_t outputChannels = 0;
  bool sbr = false;
  bool ps = false;
};

struct MP4AudioTrackDescription {
  std::string codec;
  std::int32_t sampleRate = 0;
  std::int32_t channels = 0;
  std::int32_t framesPerPacket = 0;
};

// Fills the demuxer's video configuration, parameter sets and NAL length
// size. "UTILS.MP4_VIDEO_CODEC_UNSUPPORTED" for other object types and for
// configuration records too short for their header.
Result<std::string> getVideoCodecString(MP4Demuxer& demuxer, const MP4Track& track);

// "UTILS.MP4_AUDIO_CODEC_UNSUPPORTED" for codecs other than AAC, MP3 and AMR.
Result<MP4AudioTrackDescription> getAudioTrackInfo(const MP4Track& track);

// Reads as many fields as the bytes hold; what lies past them stays at its
// default.
MP4AudioConfig parseMP4AudioConfig(std::span<const std::uint8_t> bytes);

// An avcC with one SPS and one PPS and the track's header bytes; empty
// without video track.
std::vector<std::uint8_t> makeAVCConfigurationRecord(const MP4Demuxer& demuxer, std::span<const std::uint8_t> sps,
                                                     std::span<const std::uint8_t> pps);

}  // namespace qor::media
