// The MP4 and M4A files of the engine, written into memory as their
// samples arrive: the 24-byte file type box ("mp42", compatible with
// "mp42" and "isom") at 0, an 8-byte placeholder at 24 (room for a 64-bit
// media data size), the media data box with every sample in the order
// written from byte 40, and the index ("moov") after the data when the file
// is closed. At most one H.264 video track (Annex B access units in, avcC
// from the stream's parameter sets) and one audio track (MPEG-4 audio
// object types through an esds); an audio-only file is an M4A file. The
// audio track can carry an edit list that skips the frames an encoder puts
// before the sound (its priming) and ends where the sound ends.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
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
  Mp4Muxer();
  ~Mp4Muxer();
  Mp4Muxer(const Mp4Muxer&) = delete;
  Mp4Muxer& operator=(const Mp4Muxer&) = delete;

  void setVideoTrack(const Mp4VideoFormat& format);
  void setAudioTrack(const Mp4AudioFormat& format);
  // The decoder-specific info of the audio track, when the encoder makes it
  // known only after the first samples.
  void setAudioConfig(std::vector<std::uint8_t> config) { audioFormat_.config = std::move(config); }
  // The audio track presents `presented` frames from frame `skipped` on
  // (both in its time scale); without this call, all its frames.
  void setAudioEdit(std::uint64_t skipped, std::uint64_t presented);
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
  std::optional<std::pair<std::uint64_t, std::uint64_t>> audioEdit_;  // skipped, presented
  std::vector<std::uint8_t> sps_;
  std::vector<std::uint8_t> pps_;
  bool closed_ = false;
};

}  // namespace qor::media
