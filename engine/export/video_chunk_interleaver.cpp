#include "engine/export/video_chunk_interleaver.h"

#include <cmath>

#include "engine/media/mp4_muxer.h"

namespace qor::exports {

namespace {

constexpr double kAacFrameSeconds = 1024.0 / 48000.0;

std::int64_t micros(double seconds) { return std::int64_t(std::round(seconds * 1000000.0)); }

}  // namespace

VideoChunkInterleaver::VideoChunkInterleaver(media::Mp4Muxer& muxer, double frameDuration)
    : muxer_(muxer), frameDuration_(frameDuration > 0.0 && std::isfinite(frameDuration) ? frameDuration : 0.0) {}

// Frame n starts at the tick nearest to n frame durations: a duration that
// is no whole number of ticks (1 / 23.976 s is 3753.75) alternates between
// the ticks around it rather than losing the fraction on every frame, which
// put the frames of an hour at 23.976 fps 0.7 s ahead of their sound.
std::uint32_t VideoChunkInterleaver::nextVideoTicks() const {
  const double n = double(muxer_.videoSampleCount());
  const auto tick = [this](double frames) { return std::llround(kVideoTimescale * frames * frameDuration_); };
  return std::uint32_t(tick(n + 1.0) - tick(n));
}

double VideoChunkInterleaver::videoTime() const { return double(muxer_.videoSampleCount()) * frameDuration_; }
double VideoChunkInterleaver::audioTime() const { return double(muxer_.audioSampleCount()) * kAacFrameSeconds; }

bool VideoChunkInterleaver::videoIsNext() const {
  const double video = videoTime();
  const double audio = audioTime();
  const bool videoMayGo = micros(video) < micros(audio + kAacFrameSeconds);
  const bool audioMayGo = micros(audio) < micros(video + frameDuration_);
  if (videoMayGo && audioMayGo) return !(audio + kAacFrameSeconds <= video + frameDuration_);
  return videoMayGo;
}

void VideoChunkInterleaver::writeFront(bool video) {
  if (video) {
    muxer_.writeVideoSample(video_.front(), nextVideoTicks());
    video_.pop_front();
  } else {
    muxer_.writeAudioSample(audio_.front(), kAacFrameTicks);
    audio_.pop_front();
  }
}

void VideoChunkInterleaver::addVideo(std::span<const std::uint8_t> accessUnit) {
  if (video_.empty() && videoIsNext()) {
    muxer_.writeVideoSample(accessUnit, nextVideoTicks());
  } else {
    video_.emplace_back(accessUnit.begin(), accessUnit.end());
  }
  write(false);
}

void VideoChunkInterleaver::addAudio(std::span<const std::uint8_t> frame) {
  if (audio_.empty() && !videoIsNext()) {
    muxer_.writeAudioSample(frame, kAacFrameTicks);
  } else {
    audio_.emplace_back(frame.begin(), frame.end());
  }
  write(false);
}

// With `flush` both streams have ended: a track whose chunks are all
// written leaves the rest to the other.
void VideoChunkInterleaver::write(bool flush) {
  while (!video_.empty() || !audio_.empty()) {
    bool video = videoIsNext();
    if (video ? video_.empty() : audio_.empty()) {
      if (!flush) return;
      video = !video;
    }
    writeFront(video);
  }
}

}  // namespace qor::exports
