#include "engine/export/aac_file_encoder.h"

#include <algorithm>
#include <cstring>

#include "engine/media/audio_encoder.h"
#include "engine/media/mp4_audio_muxer.h"

namespace qor::exports {

AacFileEncoder::~AacFileEncoder() = default;

Result<std::unique_ptr<AacFileEncoder>> AacFileEncoder::start(std::span<const float> samples) {
  auto file = std::unique_ptr<AacFileEncoder>(new AacFileEncoder());
  QOR_TRY(file->encoder_, codec::AacEncoderPipeline::create(48000, 2, 128000));
  for (std::size_t at = 0; at < samples.size(); at += 960) {
    QOR_TRY_VOID(file->encoder_->encode(samples.data() + at, std::min<std::size_t>(960, samples.size() - at)));
  }
  file->encoder_->finish();
  return file;
}

std::optional<Result<types::Data>> AacFileEncoder::poll() {
  auto finished = encoder_->poll();
  if (!finished) return std::nullopt;
  if (!finished->hasValue()) return Result<types::Data>(std::move(*finished).error());
  media::AacTrack track;
  track.sampleRate = encoder_->sampleRate();
  track.channels = encoder_->channels();
  track.averageBitrate = 128000;
  track.config = encoder_->config();
  const std::vector<std::vector<std::uint8_t>> frames = encoder_->takeFrames();
  const std::vector<std::uint8_t> bytes = media::muxAacTrack(track, frames);
  if (bytes.empty()) return Result<types::Data>(Error(ErrorId::ENCODE_AUDIO_MP4_NO_DATA_MUXED));
  auto copy = std::make_unique<std::byte[]>(bytes.size());
  std::memcpy(copy.get(), bytes.data(), bytes.size());
  return Result<types::Data>(types::Data(std::move(copy), std::uint32_t(bytes.size())));
}

}  // namespace qor::exports
