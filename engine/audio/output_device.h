// The playback device of a Device audio context: the system's default
// output (ALSA's "default" PCM, which a sound server takes over where one
// runs) for interleaved 32-bit float frames, fed by a thread of its own that
// pulls one period of 480 frames at a time through the data callback and
// writes it to the device. Opening and configuring the device is one step
// (`open`), starting its thread another (`start`); destroying it stops the
// thread, waits for it and closes the device, so the callback never runs
// after the destructor has returned.
//
// A device that takes frames faster than it plays them (ALSA's null and
// file PCMs, or a device that was lost while playing) is held to the clock:
// the thread gets at most one buffer ahead of real time, so sounds keep
// their pace whatever the device does with the frames.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "engine/audio/alsa_library.h"

namespace qor::audio {

class OutputDevice {
 public:
  // Fills `out` with `frameCount` frames; runs on the device's thread.
  using DataCallback = void (*)(void* user, float* out, std::uint32_t frameCount);

  static constexpr std::uint32_t kPeriodFrames = 480;

  // The device, or ALSA's reason why there is none: the audio library
  // cannot be loaded, or the default device cannot be opened for this
  // format.
  static std::expected<std::unique_ptr<OutputDevice>, std::string> open(std::uint32_t sampleRate,
                                                                        std::uint32_t channelCount,
                                                                        DataCallback callback, void* user);
  ~OutputDevice();
  OutputDevice(const OutputDevice&) = delete;
  OutputDevice& operator=(const OutputDevice&) = delete;

  // Starts the thread; the reason when no thread can be started.
  std::expected<void, std::string> start();
  bool isStarted() const { return thread_.joinable(); }
  // When the device's first frame is heard: the start of its thread plus
  // the frames the device reported holding before that frame once the first
  // period was written (a device that reports none plays it at once);
  // nothing until the first period has been written.
  std::optional<std::chrono::steady_clock::time_point> firstFrameHeardAt() const;

 private:
  OutputDevice(const AlsaLibrary& alsa, AlsaLibrary::Pcm* pcm, std::uint32_t sampleRate, std::uint32_t channelCount,
               DataCallback callback, void* user);
  void run();
  // Writes one period; false when the device no longer takes frames.
  bool write(const float* frames);
  // Waits while the frames written lie more than a buffer ahead of the
  // clock; `played` says whether the device reported what it still holds.
  void pace(bool played, std::int64_t queued);
  bool stopping();
  void noteFirstFrame(bool played, std::int64_t queued);

  const AlsaLibrary& alsa_;
  AlsaLibrary::Pcm* pcm_;
  std::uint32_t sampleRate_;
  std::uint32_t channelCount_;
  std::int64_t bufferFrames_ = kPeriodFrames;
  DataCallback callback_;
  void* user_;
  // The device thread's clock: at `reference_`, `sinceReference_` frames
  // had been written that the device had not played.
  std::chrono::steady_clock::time_point reference_;
  std::int64_t sinceReference_ = 0;
  // firstFrameHeardAt's steady-clock ticks, written once by the thread.
  std::atomic<std::chrono::steady_clock::rep> firstHeard_{0};
  std::atomic<bool> firstHeardKnown_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;  // guarded by mutex_
};

}  // namespace qor::audio
