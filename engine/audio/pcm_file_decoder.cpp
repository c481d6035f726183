/*
 * Reads WAV or MP3 data as frames of the output's channel count and sample rate. Channels are
 * converted first, then the rate, if it differs. Without a resampler, frames go straight to the
 * caller's buffer; with one, they pass through converted_, where the range from convertedStart_ to
 * convertedEnd_ holds frames the resampler has not consumed yet and which the next read uses
 * first. Seeking empties that range.
 */
#include "engine/audio/pcm_file_decoder.h"

#include <algorithm>
#include <cmath>

#include "engine/settings/setting_limits.h"

namespace qor::audio {

PcmFileDecoder::PcmFileDecoder(std::unique_ptr<NativePcmReader> reader, std::uint32_t sampleRate,
                               std::uint32_t channels)
    : reader_(std::move(reader)), sampleRate_(sampleRate), channels_(channels) {
  if (reader_->sampleRate() != sampleRate_) {
    resampler_ = std::make_unique<LinearResampler>(reader_->sampleRate(), sampleRate_, channels_);
  }
}

Result<std::unique_ptr<PcmFileDecoder>> PcmFileDecoder::open(types::Data data, std::string_view codec,
                                                             std::uint32_t sampleRate, std::uint32_t channels,
                                                             int maxChannels) {
  Result<std::unique_ptr<NativePcmReader>> reader = Error(ErrorId::AUDIO_UNSUPPORTED_CODEC);
  if (codec == "wav") {
    reader = openWavReader(std::move(data));
  } else if (codec == "mp3") {
    reader = openMp3Reader(std::move(data));
  } else {
    return Error(ErrorId::AUDIO_UNSUPPORTED_CODEC);
  }
  if (!reader.hasValue()) return std::move(reader).error();
  // Checked on the file's own channel count, before a decoder is built around the reader.
  if (auto refused = settings::checkSettingLimit(maxChannels, "audioDecoding/maxChannels", "The number of channels",
                                                 std::int64_t(reader.value()->channels()))) {
    return std::move(*refused);
  }
  return std::unique_ptr<PcmFileDecoder>(new PcmFileDecoder(std::move(reader).value(), sampleRate, channels));
}

std::uint64_t PcmFileDecoder::length() const {
  const std::uint64_t native = reader_->length();
  if (!resampler_) return native;
  // Rounded to the nearest frame: 1000 frames at 44100 Hz make 1088 at 48000 Hz.
  return std::uint64_t(std::llround(double(native) * double(sampleRate_) / double(reader_->sampleRate())));
}

bool PcmFileDecoder::seek(std::uint64_t frame, bool keepResampler) {
  std::uint64_t native = frame;
  // The frame is counted at the output's rate and rounded down here: frame 1000 at 48000 Hz is
  // frame 918 of a 44100 Hz file.
  if (resampler_) native = std::uint64_t(double(frame) * double(reader_->sampleRate()) / double(sampleRate_));
  if (!reader_->seek(native)) return false;
  if (resampler_ && !keepResampler) resampler_->reset();
  // Frames converted before the seek belong to the old place. A failed seek returns earlier and
  // keeps them, along with the cursor.
  convertedStart_ = convertedEnd_ = 0;
  cursor_ = frame;
  return true;
}

// Native frames with the output's channel count: a mono file goes to every
// channel, more channels than the output's are dropped beyond it. The file
// is read a slice at a time, so that its channel count sizes no buffer
// beyond a slice.
std::size_t PcmFileDecoder::readConverted(float* out, std::size_t frames) {
  const std::size_t from = std::max<std::size_t>(reader_->channels(), 1);
  const std::size_t slice = std::max<std::size_t>(kSliceBytes / (from * sizeof(float)), 1);
  native_.resize(std::min(frames, slice) * from);
  std::size_t done = 0;
  while (done < frames) {
    const std::size_t got = reader_->read(native_.data(), std::min(frames - done, slice));
    if (got == 0) break;
    for (std::size_t f = 0; f < got; ++f) {
      float* frame = out + (done + f) * channels_;
      // Output channels beyond the file's repeat its last one: stereo to four channels reads 0, 1,
      // 1, 1.
      for (std::size_t c = 0; c < channels_; ++c) frame[c] = native_[f * from + std::min(c, from - 1)];
    }
    done += got;
  }
  return done;
}

std::size_t PcmFileDecoder::read(float* out, std::size_t frames) {
  std::size_t made = 0;
  if (!resampler_) {
    made = readConverted(out, frames);
  } else {
    while (made < frames) {
      if (convertedStart_ == convertedEnd_) {
        // At least 64 frames, so that small requests do not go to the file for a few frames each
        // time.
        const std::size_t want = std::max<std::size_t>(resampler_->requiredInput(frames - made), 64);
        converted_.resize(want * channels_);
        convertedStart_ = 0;
        convertedEnd_ = readConverted(converted_.data(), want);
        if (convertedEnd_ == 0) break;
      }
      const auto [used, produced] =
          resampler_->process(converted_.data() + convertedStart_ * channels_, convertedEnd_ - convertedStart_,
                              out + made * channels_, frames - made);
      convertedStart_ += used;
      made += produced;
      // With no input used and no output made, another round would change nothing and the loop
      // would not end.
      if (used == 0 && produced == 0) break;
    }
  }
  cursor_ += made;
  return made;
}

}  // namespace qor::audio
