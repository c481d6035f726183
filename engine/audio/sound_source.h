// The data sources of sounds: each turns its input (a WAV or MP3 file in
// memory, raw float samples of a "buffer://" buffer, or a codec-service
// audio decoder) into interleaved float frames at the context's rate and
// channel count, taking `speed` input frames per output frame through its
// own time-stretcher. The stretcher delays what it is given; after a seek
// (and when the speed changes) the first stretched read reads that much of
// the input ahead and drops the output it gives for it, and at the input's
// end as much silence follows, so a stretched sound is heard at the times
// of its input, to its end. Reads, seeks, speed changes
// and removal hold the source's recursive lock; reads report the status
// codes below.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "engine/audio/time_stretcher.h"

namespace qor::audio {

enum class SoundSourceKind : std::uint8_t { Data = 0, Buffer = 1, Decoder = 2 };

// Status of a read: frames were delivered (or 0 frames at the end), no
// frame is there yet, the input is gone, or memory ran out.
enum class ReadStatus : std::int32_t { Success = 0, OutOfMemory = -4, Busy = -19, NoDataAvailable = -32 };

struct ReadResult {
  std::uint64_t frames = 0;
  ReadStatus status = ReadStatus::Success;
};

class SoundSource {
 public:
  SoundSource(SoundSourceKind kind, std::uint32_t channels) : kind_(kind), channels_(channels) {}
  virtual ~SoundSource() = default;

  SoundSourceKind kind() const { return kind_; }
  std::uint32_t channels() const { return channels_; }
  // Sizes the stretcher for `rate`: blocks of 0.12 s every 0.03 s.
  void configureStretcher(std::uint32_t rate, std::uint64_t seed);

  ReadResult read(float* out, std::uint64_t frameCount);
  // A frame of the source's own rate (see sampleRate).
  bool seek(std::uint64_t frame);
  void setSpeed(double speed);
  // Whether reads go through the time-stretcher (a speed other than 1).
  bool stretches();
  // Waits until no read, seek or speed change of another thread runs.
  void quiesce() { std::lock_guard lock(mutex_); }

  // The rate that cursor and length count in.
  virtual std::uint32_t sampleRate() const = 0;
  // Both under the source's lock: the device thread may be reading. The
  // cursor is the frame heard next, behind the input read ahead for the
  // stretcher.
  std::optional<std::uint64_t> length();
  std::uint64_t cursor();
  // Source frames the next read of `outputFrames` takes.
  std::uint64_t inputNeeded(std::uint64_t outputFrames);

 protected:
  virtual std::optional<std::uint64_t> inputLength() const = 0;
  virtual std::uint64_t inputCursor() const = 0;
  // Whether the input exists at all (a buffer source's buffer).
  virtual bool present() const { return true; }
  virtual std::uint64_t fetch(float* in, std::uint64_t frames) = 0;
  virtual bool inputEnded() const = 0;
  virtual bool seekInput(std::uint64_t frame) = 0;

 private:
  ReadResult readLocked(float* out, std::uint64_t frameCount);
  // Feeds the stretcher the input that its delay holds back and drops
  // what it gives for it; false when that input has not arrived yet.
  bool preroll();
  std::uint64_t cursorHeard() const;
  void restartStretch();

  SoundSourceKind kind_;
  std::uint32_t channels_;
  std::recursive_mutex mutex_;
  TimeStretcher stretcher_;
  double speed_ = 1.0;
  double frameRemainder_ = 0.0;
  bool flushing_ = false;
  std::uint64_t flushFramesLeft_ = 0;
  std::vector<float> input_;
  std::vector<float> dropped_;
  std::uint32_t rate_ = 48000;  // of the frames delivered
  bool prerollPending_ = true;
  std::uint64_t lead_ = 0;  // source frames read ahead of the frame heard
  std::uint64_t tailLeft_ = 0;  // frames of silence that follow the input's end
};

}  // namespace qor::audio
