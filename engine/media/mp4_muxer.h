// The MP4 and M4A files of the engine, written into memory as their
// samples arrive: the file type box at 0, an 8-byte placeholder after it
// (room for a 64-bit media data size), the media data box with every sample
// in the order written, and the index ("moov") after the data when the file
// is closed. A movie's file type box has 24 bytes ("mp42", compatible with
// "mp42" and "isom"), so that its samples start at byte 40; an audio file
// (M4A) names the brand players take for sound alone, in 28 bytes ("M4A ",
// compatible with "M4A ", "mp42" and "isom"), its samples from byte 44. At
// most one H.264 video track (Annex B access units in, avcC from the
// stream's parameter sets; none in an audio file) and one audio track
// (MPEG-4 audio object types through an esds). The
// audio track can carry an edit list that skips the frames an encoder puts
// before the sound (its priming) and ends where the sound ends. The movie's
// time scale is the sound's sample rate (the video's scale without sound),
// so that the edit list gives the sound's length to its sample.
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

// What the file holds, which its file type box says: a movie (video, with or
// without sound) or sound alone (an M4A file).
enum class Mp4FileType : std::uint8_t { Movie, Audio };

class Mp4Muxer {
 public:
  explicit Mp4Muxer(Mp4FileType type = Mp4FileType::Movie);
  ~Mp4Muxer();
  Mp4Muxer(const Mp4Muxer&) = delete;
  Mp4Muxer& operator=(const Mp4Muxer&) = delete;

  // Nothing in an audio file.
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
  Mp4FileType type_;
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
