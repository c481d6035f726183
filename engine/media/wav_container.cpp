#include "engine/media/wav_container.h"

#include <algorithm>
#include <cstring>

#include "engine/utils/abort.h"

namespace qor::media {

namespace {

std::uint32_t le32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
std::uint16_t le16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }

Result<void> readFormat(const std::uint8_t* payload, std::uint64_t size, WAVTrack& track) {
  if (size < 16) {
    return Error(ErrorId::UTILS_WAV_FMT_CHUNK_TOO_SMALL, {{"expected", std::int64_t(16)}, {"actual", std::int64_t(size)}});
  }
  const std::uint16_t format = le16(payload);
  if (format != 1 && format != 3) return Error(ErrorId::UTILS_WAV_UNSUPPORTED_AUDIO_FORMAT, {{"audioFormat", std::int64_t(format)}});
  const std::uint16_t channels = le16(payload + 2);
  if (channels == 0) return Error(ErrorId::UTILS_WAV_ZERO_CHANNELS);
  const std::uint16_t bits = le16(payload + 14);
  const bool integer = format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
  if (!integer && !(format == 3 && bits == 32)) {
    return Error(ErrorId::UTILS_WAV_INVALID_BITS_PER_SAMPLE, {{"bitsPerSample", std::int64_t(bits)}});
  }
  const std::uint32_t rate = le32(payload + 4);
  if (rate == 0) return Error(ErrorId::UTILS_WAV_ZERO_SAMPLE_RATE);
  track.audioFormat = format;
  track.channels = channels;
  track.bitsPerSample = bits;
  track.sampleRate = rate > 0x7FFFFFFFu ? 0x7FFFFFFF : std::int32_t(rate);
  return {};
}

}  // namespace

Result<WAVTrack> loadWAVTrack(const types::Data& data) {
  WAVTrack track;
  track.data = data;
  const std::uint64_t n = data.size;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.bytes.get());
  if (n < 8 || bytes == nullptr) return Error(ErrorId::UTILS_WAV_MISSING_FMT_OR_DATA);
  bool haveFormat = false;
  std::uint64_t header = 0;
  while (header + 8 <= n) {
    const std::uint8_t* id = bytes + header;
    const std::uint64_t s = le32(id + 4);
    const std::uint64_t q = header + 8;
    if (std::memcmp(id, "RIFF", 4) == 0) {
      if (q + 4 > n) return Error(ErrorId::UTILS_WAV_TRUNCATED_RIFF_HEADER);
      if (std::memcmp(bytes + q, "WAVE", 4) != 0) return Error(ErrorId::UTILS_WAV_NOT_WAVE);
      header = q + 4;
      continue;
    }
    if (std::memcmp(id, "fmt ", 4) == 0) {
      if (s >= 16 && q + s > n) return Error(ErrorId::UTILS_WAV_TRUNCATED_FMT_CHUNK);
      if (auto format = readFormat(bytes + q, s, track); !format.hasValue()) return format.error();
      haveFormat = true;
    } else if (std::memcmp(id, "data", 4) == 0) {
      if (!haveFormat) return Error(ErrorId::UTILS_WAV_DATA_BEFORE_FMT);
      track.dataOffset = std::uint32_t(q);
      track.dataLength = std::min(s, n - q);
      const std::uint64_t frameBytes = std::uint64_t(track.bitsPerSample / 8) * std::uint64_t(track.channels);
      track.frameCount = std::int64_t(track.dataLength / frameBytes);
      return track;
    } else {
      if (s == 0) return Error(ErrorId::UTILS_WAV_ZERO_SIZE_CHUNK);
      if (q + s > n) return Error(ErrorId::UTILS_WAV_TRUNCATED_UNKNOWN_CHUNK);
    }
    header = q + s;
  }
  return Error(ErrorId::UTILS_WAV_MISSING_FMT_OR_DATA);
}

}  // namespace qor::media

namespace qor::compute {

const std::string& WAVContainer::getAudioCodec() const {
  static const std::string codec = "wav";
  return codec;
}

types::Data WAVContainer::getRawAudioData() const {
  types::Data raw;
  raw.bytes = std::shared_ptr<std::byte[]>(track_.data.bytes, track_.data.bytes.get() + track_.dataOffset);
  raw.size = std::uint32_t(track_.dataLength);
  return raw;
}

AudioSampleFormat WAVContainer::getRawAudioSampleFormat() const {
  if (track_.audioFormat == 3) return AudioSampleFormat::Float32;
  if (track_.audioFormat == 1) return track_.bitsPerSample == 8 ? AudioSampleFormat::Unsigned8 : AudioSampleFormat::SignedInteger;
  utils::abortWithMessage("Unsupported WAV audio format");
}

Result<std::unique_ptr<WAVContainer>> loadWAV(const types::Data& data) {
  auto track = media::loadWAVTrack(data);
  if (!track.hasValue()) return track.error();
  return std::make_unique<WAVContainer>(std::move(track.value()));
}

}  // namespace qor::compute
