#include "engine/audio/sound_source.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace qor::audio {

void SoundSource::configureStretcher(std::uint32_t rate, std::uint64_t seed) {
  const double r = double(float(rate));
  stretcher_.configure(std::int32_t(channels_), std::int32_t(r * 0.12), std::int32_t(r * 0.03));
  const float limit = float(8000.0 / r);
  stretcher_.setTransposeFactor(1.0f, limit > 0.0f ? limit : 1.0f);
  stretcher_.setEnvelopeFactor(1.0f, true);
  stretcher_.setFixedEnvelopeWidth(0.0f);
  stretcher_.seedRandom(seed);
}

bool SoundSource::seek(std::uint64_t frame) {
  std::lock_guard lock(mutex_);
  if (!seekInput(frame)) return false;
  stretcher_.reset();
  frameRemainder_ = 0.0;
  flushing_ = false;
  flushFramesLeft_ = 0;
  return true;
}

std::optional<std::uint64_t> SoundSource::length() {
  std::lock_guard lock(mutex_);
  return inputLength();
}

std::uint64_t SoundSource::cursor() {
  std::lock_guard lock(mutex_);
  return inputCursor();
}

void SoundSource::setSpeed(double speed) {
  std::lock_guard lock(mutex_);
  speed_ = speed;
}

bool SoundSource::stretches() {
  std::lock_guard lock(mutex_);
  return !(std::abs(speed_ - 1.0) < 0.0001);
}

ReadResult SoundSource::read(float* out, std::uint64_t frameCount) {
  if (!present()) return {0, ReadStatus::NoDataAvailable};
  std::lock_guard lock(mutex_);
  // The stretcher and the input buffer allocate; running out of memory
  // ends this read, never the audio thread.
  try {
    return readLocked(out, frameCount);
  } catch (const std::bad_alloc&) {
    return {0, ReadStatus::OutOfMemory};
  } catch (const std::length_error&) {
    return {0, ReadStatus::OutOfMemory};
  }
}

ReadResult SoundSource::readLocked(float* out, std::uint64_t frameCount) {
  const double wanted = double(frameCount) * speed_ + frameRemainder_;
  const std::int64_t n = std::int64_t(std::floor(wanted));
  frameRemainder_ = wanted - double(n);
  const std::uint64_t inFrames = n < 0 ? 0 : std::uint64_t(n);
  input_.assign(inFrames * channels_, 0.0f);
  const std::uint64_t got = inFrames == 0 ? 0 : fetch(input_.data(), inFrames);
  const bool passThrough = !stretches();
  if (got > 0) {
    if (passThrough) {
      const std::uint64_t frames = std::min(got, frameCount);
      std::copy(input_.begin(), input_.begin() + std::ptrdiff_t(frames * channels_), out);
      return {frames, ReadStatus::Success};
    }
    stretcher_.process(channels_, got, frameCount, input_.data(), out);
    return {frameCount, ReadStatus::Success};
  }
  if (!inputEnded()) return {0, ReadStatus::Busy};
  if (passThrough) return {0, ReadStatus::Success};
  const auto [frames, delivered] =
      stretcher_.flush(channels_, frameCount, out, flushing_, flushFramesLeft_, speed_);
  if (delivered) return {frames, ReadStatus::Success};
  frameRemainder_ = 0.0;
  return {0, ReadStatus::Busy};
}

}  // namespace qor::audio
