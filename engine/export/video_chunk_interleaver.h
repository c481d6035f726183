// The order in which a video export's encoded chunks enter its MP4 file:
// by time, so that the two tracks' samples interleave. A video sample may
// go once the video written so far ends before the next AAC frame would
// end, an AAC frame once the audio written so far ends before the next
// video sample would end (both in whole microseconds). When both may go,
// the one that ends first goes, the AAC frame on a tie. Which track goes
// next follows from what has been written alone, never from which encoder
// delivered first: a chunk whose turn has not come waits in its queue, and
// so does the other track while the chunk whose turn it is has not
// arrived, so the same streams always give the same file.
#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <vector>

namespace qor::media {
class Mp4Muxer;
}

namespace qor::exports {

class VideoChunkInterleaver {
 public:
  static constexpr std::uint32_t kAacFrameTicks = 1024;  // at 48000 Hz
  // The video track's time scale, which the muxer's video track must have.
  static constexpr double kVideoTimescale = 90000.0;
  VideoChunkInterleaver(media::Mp4Muxer& muxer, double frameDuration);

  void addVideo(std::span<const std::uint8_t> accessUnit);
  void addAudio(std::span<const std::uint8_t> frame);
  // Writes every chunk whose turn has come; with `flush`, all of them.
  void write(bool flush);
  std::size_t pendingVideo() const { return video_.size(); }
  std::size_t pendingAudio() const { return audio_.size(); }

 private:
  // Whether the next chunk written is the video track's.
  bool videoIsNext() const;
  void writeFront(bool video);
  // The duration of the next video sample, in ticks of kVideoTimescale.
  std::uint32_t nextVideoTicks() const;
  double videoTime() const;
  double audioTime() const;

  media::Mp4Muxer& muxer_;
  double frameDuration_;
  std::deque<std::vector<std::uint8_t>> video_;
  std::deque<std::vector<std::uint8_t>> audio_;
};

}  // namespace qor::exports
