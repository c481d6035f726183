/*
 * Encodes float samples to AAC and wraps the result in an MP4 audio file held in memory. start()
 * hands over all input at once; poll() is then called until it returns a value, which is the
 * finished file or an error.
 */
#include "engine/export/aac_file_encoder.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/media/audio_encoder.h"
#include "engine/media/mp4_muxer.h"

namespace qor::exports {

namespace {

constexpr std::uint32_t kAacFrameLength = 1024;

}  // namespace

AacFileEncoder::~AacFileEncoder() = default;

Result<std::unique_ptr<AacFileEncoder>> AacFileEncoder::start(std::span<const float> samples) {
  auto file = std::unique_ptr<AacFileEncoder>(new AacFileEncoder());
  QOR_TRY(file->encoder_, codec::AacEncoderPipeline::create(48000, 2, 128000));
  // Passes on at most 960 floats at a time: 2000 samples go as 960, 960 and 80, and empty input
  // makes no call.
  for (std::size_t at = 0; at < samples.size(); at += 960) {
    QOR_TRY_VOID(file->encoder_->encode(samples.data() + at, std::min<std::size_t>(960, samples.size() - at)));
  }
  file->encoder_->finish();
  return file;
}

std::optional<Result<types::Data>> AacFileEncoder::poll() {
  auto finished = encoder_->poll();
  // No result yet: the caller has to poll again.
  if (!finished) return std::nullopt;
  if (!finished->hasValue()) return Result<types::Data>(std::move(*finished).error());
  const std::vector<std::vector<std::uint8_t>> frames = encoder_->takeFrames();
  // Encoding that succeeds without producing a frame counts as an error, not as an empty file.
  if (frames.empty()) return Result<types::Data>(Error(ErrorId::ENCODE_AUDIO_MP4_NO_DATA_MUXED));
  media::Mp4Muxer muxer(media::Mp4FileType::Audio);
  muxer.setAudioTrack({0x40, encoder_->sampleRate(), encoder_->channels(), 128000, encoder_->config()});
  for (const auto& frame : frames) muxer.writeAudioSample(frame, kAacFrameLength);
  muxer.setAudioEdit(encoder_->primingFrames(), encoder_->framesEncoded());
  auto file = muxer.close();
  if (!file.hasValue()) return Result<types::Data>(std::move(file).error());
  const std::vector<std::uint8_t>& bytes = file.value();
  // The nothrow form returns null when memory runs out, which becomes an error result instead of
  // an exception.
  std::unique_ptr<std::byte[]> copy(new (std::nothrow) std::byte[bytes.size()]);
  if (!copy) return Result<types::Data>(Error(ErrorId::ENCODE_INSUFFICIENT_RESOURCES));
  std::memcpy(copy.get(), bytes.data(), bytes.size());
  return Result<types::Data>(types::Data(std::move(copy), std::uint32_t(bytes.size())));
}

}  // namespace qor::exports
