/*
 * Feeds an ALSA PCM from a thread that repeats one round: fill a period through the callback,
 * write it, ask the device how much it holds, and wait if the clock says the frames run too far
 * ahead. The PCM is configured before the thread can start, and the thread is joined before the
 * PCM is closed. The mutex and condition variable serve only to stop the thread; the clock fields
 * are used by that thread alone, and the time of the first frame reaches other threads through
 * atomics.
 */
#include "engine/audio/output_device.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <system_error>
#include <vector>

namespace qor::audio {

namespace {

using Clock = std::chrono::steady_clock;

// Three periods of the device's buffer.
constexpr unsigned kLatencyMicroseconds = 30000;
// How long one wait for room in the device's buffer lasts, and how many
// writes in a row may make no progress before the period is dropped.
constexpr int kWaitMilliseconds = 20;
constexpr int kMaxAttempts = 100;

}  // namespace

std::expected<std::unique_ptr<OutputDevice>, std::string> OutputDevice::open(std::uint32_t sampleRate,
                                                                             std::uint32_t channelCount,
                                                                             DataCallback callback, void* user) {
  const AlsaLibrary* alsa = AlsaLibrary::get();
  if (alsa == nullptr) return std::unexpected(AlsaLibrary::unavailableReason());
  AlsaQuietThread quiet(*alsa);
  AlsaLibrary::Pcm* pcm = nullptr;
  // Non-blocking, so that a full buffer returns to the write loop, which can then notice a stop.
  if (const int opened = alsa->open(&pcm, "default", AlsaLibrary::kPlayback, AlsaLibrary::kNonBlocking); opened < 0) {
    return std::unexpected("cannot open the \"default\" PCM: " + alsa->reason(opened));
  }
  if (const int set = alsa->setParams(pcm, AlsaLibrary::kFloat32LE, AlsaLibrary::kInterleaved, channelCount,
                                      sampleRate, 1, kLatencyMicroseconds);
      set < 0) {
    alsa->close(pcm);
    return std::unexpected("the \"default\" PCM takes no " + std::to_string(channelCount) + " channels of float at " +
                           std::to_string(sampleRate) + " Hz: " + alsa->reason(set));
  }
  // From here the destructor closes the PCM; the failure path above had to do it by hand.
  std::unique_ptr<OutputDevice> device(new OutputDevice(*alsa, pcm, sampleRate, channelCount, callback, user));
  unsigned long buffer = 0;
  unsigned long period = 0;
  // If the device does not tell its buffer size, one period is assumed.
  if (alsa->getParams(pcm, &buffer, &period) == 0 && buffer > 0) device->bufferFrames_ = std::int64_t(buffer);
  return device;
}

OutputDevice::OutputDevice(const AlsaLibrary& alsa, AlsaLibrary::Pcm* pcm, std::uint32_t sampleRate,
                           std::uint32_t channelCount, DataCallback callback, void* user)
    : alsa_(alsa), pcm_(pcm), sampleRate_(sampleRate), channelCount_(channelCount), callback_(callback), user_(user) {}

OutputDevice::~OutputDevice() {
  {
    // Set under the lock, so that the change cannot fall between the test of stop_ and the sleep
    // in pace and be missed.
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  AlsaQuietThread quiet(alsa_);
  // Discards what is still queued instead of playing it out.
  alsa_.drop(pcm_);
  alsa_.close(pcm_);
}

std::expected<void, std::string> OutputDevice::start() {
  // The thread stays joinable until the destructor joins it, so a second call changes nothing.
  if (thread_.joinable()) return {};
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error& failure) {
    return std::unexpected(std::string("no thread for the device: ") + failure.what());
  }
  return {};
}

bool OutputDevice::stopping() {
  std::lock_guard lock(mutex_);
  return stop_;
}

void OutputDevice::run() {
  AlsaQuietThread quiet(alsa_);
  std::vector<float> period(std::size_t(kPeriodFrames) * channelCount_);
  reference_ = Clock::now();
  sinceReference_ = 0;
  for (bool first = true; !stopping(); first = false) {
    callback_(user_, period.data(), kPeriodFrames);
    const bool written = write(period.data());
    AlsaLibrary::Frames held = 0;
    const bool played = written && alsa_.delay(pcm_, &held) == 0 && held > 0;
    // Must come before pace, which may move reference_ away from the start of the thread.
    if (first) noteFirstFrame(played, held);
    pace(played, held);
  }
}

void OutputDevice::noteFirstFrame(bool played, std::int64_t queued) {
  Clock::time_point heard = reference_;
  if (played) {
    // The count includes the period just written, so that is taken off: 1440 frames held leave 960
    // ahead of the first one, 20 ms at 48000 Hz.
    const double ahead = double(std::max<std::int64_t>(queued - kPeriodFrames, 0)) / double(sampleRate_);
    heard = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(ahead));
  }
  firstHeard_.store(heard.time_since_epoch().count(), std::memory_order_relaxed);
  // The release pairs with the acquire in firstFrameHeardAt: whoever sees the flag also sees the
  // time.
  firstHeardKnown_.store(true, std::memory_order_release);
}

std::optional<Clock::time_point> OutputDevice::firstFrameHeardAt() const {
  if (!firstHeardKnown_.load(std::memory_order_acquire)) return std::nullopt;
  return Clock::time_point(Clock::duration(firstHeard_.load(std::memory_order_relaxed)));
}

// The device may take a period in parts, so each write goes on from the frames already done. A
// stop ends the loop early and still returns true.
bool OutputDevice::write(const float* frames) {
  std::uint32_t done = 0;
  for (int attempts = 0; done < kPeriodFrames && !stopping(); ++attempts) {
    if (attempts >= kMaxAttempts) return false;
    const AlsaLibrary::Frames written =
        alsa_.writeInterleaved(pcm_, frames + std::size_t(done) * channelCount_, kPeriodFrames - done);
    if (written > 0) {
      done += std::uint32_t(written);
      // The loop's increment brings this to 0, so that only attempts without progress in a row are
      // counted.
      attempts = -1;
      continue;
    }
    if (written == 0 || written == -EAGAIN) {
      const int ready = alsa_.wait(pcm_, kWaitMilliseconds);
      if (ready < 0 && alsa_.recover(pcm_, ready, 1) < 0) return false;
      continue;
    }
    // An underrun or a suspended device starts again; anything else ends
    // this period.
    if (alsa_.recover(pcm_, int(written), 1) < 0) return false;
  }
  return true;
}

void OutputDevice::pace(bool played, std::int64_t queued) {
  const Clock::time_point now = Clock::now();
  if (played) {
    reference_ = now;
    sinceReference_ = queued;
    return;
  }
  sinceReference_ += kPeriodFrames;
  // With a buffer of 1440 frames at 48000 Hz and no reports from the device, three periods pass
  // without a wait; the fourth makes 1920 frames and is due 480 frames, or 10 ms, after the
  // reference.
  const auto lead = std::chrono::duration<double>(double(sinceReference_ - bufferFrames_) / double(sampleRate_));
  const Clock::time_point due = reference_ + std::chrono::duration_cast<Clock::duration>(lead);
  if (due <= now) {
    // Behind the clock (the thread did not run for a while): the clock
    // starts again from here rather than hurrying to catch up.
    if (now - due > std::chrono::duration<double>(double(bufferFrames_) / double(sampleRate_))) {
      reference_ = now;
      // A full buffer counts as written, so the next period falls due one period from now.
      sinceReference_ = bufferFrames_;
    }
    return;
  }
  std::unique_lock lock(mutex_);
  wake_.wait_until(lock, due, [this] { return stop_; });
}

}  // namespace qor::audio
