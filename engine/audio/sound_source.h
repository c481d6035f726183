// The data sources of sounds: each turns its input (a WAV or MP3 file in
// memory, raw float samples of a "buffer://" buffer, or a codec-service
// audio decoder) into interleaved float frames at the context's rate and
// channel count, taking `speed` input frames per output frame through its
// own time-stretcher. The stretcher delays what it is given; after a seek
// (and when the speed changes) the first stretched read reads that much of
// the input ahead and drops the output it gives for it, and at the input's
// end as much silence follows, so a stretched sound is heard at the times
// of its input, to its end. A source with a loop range goes on from the
// range's start within the read that reaches its end, so what the
// stretcher takes runs on without a seek and without its delay again.
// Reads, seeks, speed changes, loop changes and removal hold the source's
// recursive lock; reads report the status codes below.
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

// Frames [start, end) of a source's rate that it plays again and again.
struct LoopRange {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  bool operator==(const LoopRange&) const = default;
};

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
  // Within a read, the frame at the range's end is followed by its start
  // (by the input's end when it comes first); none: the source plays to
  // its end. A range that is empty or starts at the input's end plays
  // nothing more once it is reached. The same range again changes nothing.
  void setLoop(std::optional<LoopRange> range);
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
  // Up to `frames` frames, none from input frame `until` (of sampleRate)
  // on.
  virtual std::uint64_t fetch(float* in, std::uint64_t frames, std::uint64_t until) = 0;
  virtual bool inputEnded() const = 0;
  virtual bool seekInput(std::uint64_t frame) = 0;
  // Moves the input back to the loop's start, keeping what smooths the
  // frames read (a resampler's last frames and filter), so that the frame
  // after the loop's last one follows it as the next frame of the input
  // would.
  virtual bool rewindInput(std::uint64_t frame) { return seekInput(frame); }

 private:
  ReadResult readLocked(float* out, std::uint64_t frameCount);
  // Feeds the stretcher the input that its delay holds back and drops
  // what it gives for it; false when that input has not arrived yet.
  bool preroll();
  // fetch, through the loop range: the read that reaches its end goes on
  // from its start.
  std::uint64_t fetchInput(float* in, std::uint64_t frames);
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
  std::optional<LoopRange> loop_;
  // Where the input last went back to the loop's start (the frame after
  // the pass's last one), so that the frame heard behind the input read
  // ahead is found in the pass before.
  std::optional<std::uint64_t> wrappedAt_;
  // Input frames (of sampleRate) that fetchInput moved on by through the
  // loop, over every pass.
  std::uint64_t advanced_ = 0;
};

}  // namespace qor::audio
