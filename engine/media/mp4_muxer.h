// An MP4 file written into memory as its samples arrive: the file type box
// at 0, an 8-byte placeholder (room for a 64-bit media data size), the
// media data box with every sample in the order written, and the index
// ("moov") after the data when the file is closed. At most one H.264 video
// track (Annex B access units in, avcC from the stream's parameter sets)
// and one audio track (MPEG-4 audio object types through an esds).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/media/mp4_box_writer.h"
#include "engine/result/result.h"

namespace qor::media {

struct Mp4VideoFormat {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t timescale = 90000;
};

struct Mp4AudioFormat {
  std::uint32_t objectType = 0x40;  // MPEG-4 audio; 0x6B MP3
  std::uint32_t sampleRate = 48000;  // also the track's time scale
  std::uint32_t channels = 2;
  std::uint32_t averageBitrate = 0;
  std::vector<std::uint8_t> config;  // decoder-specific info (AudioSpecificConfig)
};

struct Mp4TrackState;

class Mp4Muxer {
 public:
  // The major brand, then the compatible brands, four characters each.
  explicit Mp4Muxer(std::span<const std::string_view> brands);
  Mp4Muxer();  // "mp42", compatible with "mp42" and "isom"
  ~Mp4Muxer();
  Mp4Muxer(const Mp4Muxer&) = delete;
  Mp4Muxer& operator=(const Mp4Muxer&) = delete;

  void setVideoTrack(const Mp4VideoFormat& format);
  void setAudioTrack(const Mp4AudioFormat& format);
  // The decoder-specific info of the audio track, when the encoder makes it
  // known only after the first samples.
  void setAudioConfig(std::vector<std::uint8_t> config) { audioFormat_.config = std::move(config); }
  // Durations in the track's time scale. Nothing is written without the
  // track or once the file is closed.
  void writeVideoSample(std::span<const std::uint8_t> annexB, std::uint32_t duration);
  void writeAudioSample(std::span<const std::uint8_t> sample, std::uint32_t duration);
  std::uint32_t videoSampleCount() const;
  std::uint32_t audioSampleCount() const;
  bool isClosed() const { return closed_; }

  // The whole file. "ENCODE.INSUFFICIENT_RESOURCES" when it would pass
  // 4 GiB - 1 bytes (the size a delivered file can have).
  Result<std::vector<std::uint8_t>> close();

 private:
  Mp4BoxWriter file_;
  std::size_t mdatStart_ = 0;
  std::unique_ptr<Mp4TrackState> video_;
  std::unique_ptr<Mp4TrackState> audio_;
  Mp4VideoFormat videoFormat_;
  Mp4AudioFormat audioFormat_;
  std::vector<std::uint8_t> sps_;
  std::vector<std::uint8_t> pps_;
  bool closed_ = false;
};

}  // namespace qor::media
