#include "engine/export/video_chunk_interleaver.h"

#include <cmath>

#include "engine/media/mp4_muxer.h"

namespace qor::exports {

namespace {

constexpr double kAacFrameSeconds = 1024.0 / 48000.0;

std::int64_t micros(double seconds) { return std::int64_t(std::round(seconds * 1000000.0)); }

}  // namespace

VideoChunkInterleaver::VideoChunkInterleaver(media::Mp4Muxer& muxer, double frameDuration)
    : muxer_(muxer),
      frameDuration_(frameDuration),
      videoTicks_(frameDuration > 0.0 ? std::uint32_t(std::trunc(90000.0 * frameDuration + 1e-9)) : 0) {}

double VideoChunkInterleaver::videoTime() const { return double(muxer_.videoSampleCount()) * frameDuration_; }
double VideoChunkInterleaver::audioTime() const { return double(muxer_.audioSampleCount()) * kAacFrameSeconds; }

bool VideoChunkInterleaver::videoMayGo() const {
  return micros(videoTime()) < micros(audioTime() + kAacFrameSeconds);
}

bool VideoChunkInterleaver::audioMayGo() const {
  return micros(audioTime()) < micros(videoTime() + frameDuration_);
}

void VideoChunkInterleaver::addVideo(std::span<const std::uint8_t> accessUnit) {
  write(false);
  if (video_.empty() && videoMayGo()) {
    muxer_.writeVideoSample(accessUnit, videoTicks_);
    return write(false);
  }
  video_.emplace_back(accessUnit.begin(), accessUnit.end());
}

void VideoChunkInterleaver::addAudio(std::span<const std::uint8_t> frame) {
  write(false);
  if (audio_.empty() && audioMayGo()) {
    muxer_.writeAudioSample(frame, kAacFrameTicks);
    return write(false);
  }
  audio_.emplace_back(frame.begin(), frame.end());
}

void VideoChunkInterleaver::write(bool flush) {
  while (!video_.empty() || !audio_.empty()) {
    const bool video = !video_.empty() && (flush || videoMayGo());
    const bool audio = !audio_.empty() && (flush || audioMayGo());
    if (!video && !audio) return;
    const bool audioFirst = audio && (!video || audioTime() + kAacFrameSeconds <= videoTime() + frameDuration_);
    if (audioFirst) {
      muxer_.writeAudioSample(audio_.front(), kAacFrameTicks);
      audio_.pop_front();
    } else {
      muxer_.writeVideoSample(video_.front(), videoTicks_);
      video_.pop_front();
    }
  }
}

}  // namespace qor::exports
