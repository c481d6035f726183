// Decodes a whole WAV or MP3 file held in memory, as it is read, into
// interleaved 32-bit float frames at a given rate and channel count: WAV
// samples are read in place, MP3 through libmpg123; other channel counts
// are mixed or copied to the output's, other rates go through the linear
// resampler. The decoder keeps a share of the bytes it reads, and reads
// the file in slices of at most kSliceBytes of samples (one frame when a
// frame is larger), whatever the frames asked for and the file's channels.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/audio/linear_resampler.h"
#include "engine/result/result.h"
#include "engine/types/data.h"

namespace qor::audio {

// The frames of a file at its own rate and channel count.
class NativePcmReader {
 public:
  virtual ~NativePcmReader() = default;
  virtual std::uint32_t sampleRate() const = 0;
  virtual std::uint32_t channels() const = 0;
  virtual std::uint64_t length() const = 0;
  // Reads up to `frames` frames; 0 at the end or on a decoding error.
  virtual std::size_t read(float* out, std::size_t frames) = 0;
  virtual bool seek(std::uint64_t frame) = 0;
};

class PcmFileDecoder {
 public:
  // The most samples' bytes one read of the file takes at a time.
  static constexpr std::size_t kSliceBytes = 256 * 1024;

  // codec: "wav" or "mp3". A file of more channels than `maxChannels` (the
  // setting "audioDecoding/maxChannels"; 0 or less: any) is refused before
  // anything is read. Errors: "AUDIO.UNSUPPORTED_CODEC",
  // "AUDIO.DECODER_INIT_FAILED" (with the reader's result code), those of
  // openWavReader and openMp3Reader, "UTILS.SETTING_LIMIT_EXCEEDED".
  static Result<std::unique_ptr<PcmFileDecoder>> open(types::Data data, std::string_view codec,
                                                      std::uint32_t sampleRate, std::uint32_t channels,
                                                      int maxChannels);

  // Frames at the output rate.
  std::size_t read(float* out, std::size_t frames);
  // `keepResampler`: the resampler's last frames and filter stay, so that
  // the frames from `frame` follow those read last without a new start
  // (a loop going back to its start).
  bool seek(std::uint64_t frame, bool keepResampler = false);
  std::uint64_t length() const;
  std::uint64_t cursor() const { return cursor_; }
  std::uint32_t sampleRate() const { return sampleRate_; }
  std::uint32_t channels() const { return channels_; }

 private:
  PcmFileDecoder(std::unique_ptr<NativePcmReader> reader, std::uint32_t sampleRate, std::uint32_t channels);
  std::size_t readConverted(float* out, std::size_t frames);

  std::unique_ptr<NativePcmReader> reader_;
  std::uint32_t sampleRate_;
  std::uint32_t channels_;
  std::unique_ptr<LinearResampler> resampler_;
  std::vector<float> native_, converted_;
  std::size_t convertedStart_ = 0, convertedEnd_ = 0;
  std::uint64_t cursor_ = 0;
};

Result<std::unique_ptr<NativePcmReader>> openWavReader(types::Data data);
// ID3v2 tags are skipped unread; a file whose first tag declares more bytes
// than the file holds is refused with "COMPUTE.MP3_PARSE_TRACK_DATA_FAILED"
// (the tag's and the file's sizes as its context).
Result<std::unique_ptr<NativePcmReader>> openMp3Reader(types::Data data);

}  // namespace qor::audio
