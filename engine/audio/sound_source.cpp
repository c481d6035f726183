#include "engine/audio/sound_source.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace qor::audio {

namespace {

// The speeds whose stretcher delay a read makes up for: the sounds' range
// (0.25 to 3) with room for video fills and loaded documents, so that a
// pre-roll stays within a few seconds of frames.
bool makesUpDelay(double speed) { return speed >= 1.0 / 16.0 && speed <= 64.0; }

}  // namespace

void SoundSource::configureStretcher(std::uint32_t rate, std::uint64_t seed) {
  rate_ = rate;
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
  restartStretch();
  return true;
}

// The stretcher starts empty: it reads ahead by its delay again before the
// next frame is heard.
void SoundSource::restartStretch() {
  stretcher_.reset();
  frameRemainder_ = 0.0;
  flushing_ = false;
  flushFramesLeft_ = 0;
  prerollPending_ = true;
  lead_ = 0;
  tailLeft_ = 0;
  wrappedAt_.reset();
}

void SoundSource::setLoop(std::optional<LoopRange> range) {
  std::lock_guard lock(mutex_);
  if (range == loop_) return;
  loop_ = range;
  wrappedAt_.reset();
}

std::uint64_t SoundSource::fetchInput(float* in, std::uint64_t frames) {
  if (!loop_) return fetch(in, frames, std::numeric_limits<std::uint64_t>::max());
  std::uint64_t got = 0;
  bool rewound = false;
  while (got < frames) {
    const std::uint64_t at = inputCursor();
    const std::uint64_t n = at < loop_->end ? fetch(in + got * channels_, frames - got, loop_->end) : 0;
    got += n;
    const std::uint64_t to = inputCursor();
    advanced_ += to > at ? to - at : 0;
    if (n > 0) {
      rewound = false;
      continue;
    }
    // Input that has not arrived yet is waited for; a pass that gives
    // nothing ends the read.
    if (rewound || (at < loop_->end && !inputEnded())) break;
    wrappedAt_ = at;
    if (!rewindInput(loop_->start)) break;
    rewound = true;
  }
  return got;
}

std::optional<std::uint64_t> SoundSource::length() {
  std::lock_guard lock(mutex_);
  return inputLength();
}

std::uint64_t SoundSource::cursor() {
  std::lock_guard lock(mutex_);
  return cursorHeard();
}

std::uint64_t SoundSource::cursorHeard() const {
  const std::uint64_t read = inputCursor();
  // The input read ahead went back to the loop's start: the frame heard
  // is still in the pass before.
  if (loop_ && wrappedAt_ && *wrappedAt_ > loop_->start && read >= loop_->start && read - loop_->start < lead_) {
    // As many passes back as the input read ahead holds (the loop may be
    // shorter than it).
    const std::uint64_t pass = *wrappedAt_ - loop_->start;
    const std::uint64_t behind = (lead_ - (read - loop_->start) - 1) % pass + 1;
    return *wrappedAt_ - behind;
  }
  return read - std::min(read, lead_);
}

std::uint64_t SoundSource::inputNeeded(std::uint64_t outputFrames) {
  std::lock_guard lock(mutex_);
  const double ownFramesPerFrame = double(std::max(sampleRate(), 1u)) / double(rate_);
  double frames = double(outputFrames) * (stretches() ? speed_ : 1.0);
  if (prerollPending_ && stretches() && makesUpDelay(speed_)) frames += stretcher_.outputLatency(speed_) * speed_;
  const auto needed = std::uint64_t(std::ceil(frames * ownFramesPerFrame));
  if (!loop_) return needed;
  // Past the loop's end the read goes on from its start, read before.
  const std::uint64_t at = inputCursor();
  return at < loop_->end ? std::min(needed, loop_->end - at) : needed;
}

void SoundSource::setSpeed(double speed) {
  std::lock_guard lock(mutex_);
  if (speed == speed_ || (std::isnan(speed) && std::isnan(speed_))) return;
  const bool wasStretching = stretches();
  speed_ = speed;
  if (!wasStretching && !stretches()) return;
  // The stretcher's delay depends on the speed: go on from the frame heard
  // last, as after a seek.
  const std::uint64_t heard = cursorHeard();
  if (lead_ > 0) seekInput(heard);
  restartStretch();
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

bool SoundSource::preroll() {
  if (!makesUpDelay(speed_)) return true;
  const auto outFrames = std::uint64_t(std::llround(stretcher_.outputLatency(speed_)));
  const auto inFrames = std::uint64_t(std::llround(double(outFrames) * speed_));
  const std::uint64_t from = inputCursor();
  input_.assign(inFrames * channels_, 0.0f);
  advanced_ = 0;
  const std::uint64_t got = fetchInput(input_.data(), inFrames);
  if (got < inFrames && !inputEnded()) {
    seekInput(from);
    wrappedAt_.reset();
    return false;
  }
  // What the stretcher gives for this input belongs before the sought
  // frame; from here on its output is in step with the input read.
  dropped_.resize(outFrames * channels_);
  stretcher_.process(channels_, inFrames, outFrames, input_.data(), dropped_.data());
  // Without a loop the input only moved on.
  const std::uint64_t to = inputCursor();
  lead_ = loop_ ? advanced_ : (to > from ? to - from : 0);
  tailLeft_ = inFrames;
  return true;
}

ReadResult SoundSource::readLocked(float* out, std::uint64_t frameCount) {
  if (prerollPending_ && frameCount > 0) {
    if (stretches() && !preroll()) return {0, ReadStatus::Busy};
    prerollPending_ = false;
  }
  const double wanted = double(frameCount) * speed_ + frameRemainder_;
  const std::int64_t n = std::int64_t(std::floor(wanted));
  frameRemainder_ = wanted - double(n);
  const std::uint64_t inFrames = n < 0 ? 0 : std::uint64_t(n);
  input_.assign(inFrames * channels_, 0.0f);
  std::uint64_t got = inFrames == 0 ? 0 : fetchInput(input_.data(), inFrames);
  const bool passThrough = !stretches();
  if (!passThrough && got < inFrames && tailLeft_ > 0 && inputEnded()) {
    // The input read ahead has ended: silence takes its place until the
    // stretcher has given out what it holds back.
    const std::uint64_t silence = std::min(inFrames - got, tailLeft_);
    tailLeft_ -= silence;
    got += silence;
  }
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
