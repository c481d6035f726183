#include "engine/media/wav_container.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "engine/media/load_failure_text.h"
#include "engine/utils/abort.h"

namespace qor::media {

namespace {

std::uint32_t le32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
std::uint16_t le16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }

// What a refused format code names, for the host to tell what it gave: the
// codes the usual writers use by their names, others by their number.
std::string refusedFormat(std::uint16_t format) {
  static constexpr std::pair<std::uint16_t, const char*> kNames[] = {
      {2, "a Microsoft ADPCM file"}, {6, "an A-law file"}, {7, "a \u00b5-law file"}, {17, "an IMA ADPCM file"},
      {85, "an MPEG layer 3 file"}, {0xFFFE, "a WAVE_FORMAT_EXTENSIBLE file"}};
  std::string what = "a file";
  for (const auto& [code, name] : kNames) {
    if (code == format) what = name;
  }
  return fmt::format("{} (format {}); the engine reads PCM (1) and IEEE float (3)", what, format);
}

Result<void> readFormat(const std::uint8_t* payload, std::uint64_t size, WAVTrack& track) {
  if (size < 16) {
    return Error(ErrorId::UTILS_WAV_FMT_CHUNK_TOO_SMALL, {{"expected", std::int64_t(16)}, {"actual", std::int64_t(size)}});
  }
  const std::uint16_t format = le16(payload);
  if (format != 1 && format != 3) {
    Error error(ErrorId::UTILS_WAV_UNSUPPORTED_AUDIO_FORMAT, {{"audioFormat", std::int64_t(format)}});
    error.entries()[0].context = refusedFormat(format);
    return error;
  }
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

// What writers that do not know the length when they start put in the data
// chunk's size: the samples then run to the end of the file (ffmpeg writes
// the first to a pipe, sox the second).
bool lengthUnknown(std::uint64_t size) { return size == 0xFFFFFFFFu || size == 0x7FFFF000u; }

// A chunk id as text: its printable bytes, "?" for any other.
std::string chunkName(const std::uint8_t* id) {
  std::string name;
  for (int i = 0; i < 4; ++i) name += id[i] >= 0x20 && id[i] < 0x7F ? char(id[i]) : '?';
  return name;
}

Result<WAVTrack> walkChunks(const types::Data& data) {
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
      // A file cut short (a download or copy that stopped) is not played
      // with silence in place of what it lacks.
      if (q + s > n && !lengthUnknown(s)) {
        return Error(ErrorId::UTILS_WAV_TRUNCATED_DATA_CHUNK,
                     {{"claimed", std::int64_t(s)}, {"held", std::int64_t(n - q)}});
      }
      track.dataOffset = std::uint32_t(q);
      track.dataLength = std::min(s, n - q);
      const std::uint64_t frameBytes = std::uint64_t(track.bitsPerSample / 8) * std::uint64_t(track.channels);
      track.frameCount = std::int64_t(track.dataLength / frameBytes);
      return track;
    } else {
      if (s == 0) return Error(ErrorId::UTILS_WAV_ZERO_SIZE_CHUNK);
      if (q + s > n) {
        return compute::withContext(Error(ErrorId::UTILS_WAV_TRUNCATED_UNKNOWN_CHUNK),
                           fmt::format("its \"{}\" chunk claims {} bytes, the file holds {}", chunkName(id), s, n - q));
      }
    }
    header = q + s;
  }
  return Error(ErrorId::UTILS_WAV_MISSING_FMT_OR_DATA);
}

}  // namespace

Result<WAVTrack> loadWAVTrack(const types::Data& data) {
  auto track = walkChunks(data);
  if (track.hasValue()) return track;
  // A file of another kind (a text, a picture named .wav) fails on what its
  // first bytes seem to say; the error says what the file is not.
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.bytes.get());
  const bool wavStart = bytes != nullptr && data.size >= 4 &&
                        (std::memcmp(bytes, "RIFF", 4) == 0 || std::memcmp(bytes, "fmt ", 4) == 0);
  if (wavStart) return track;
  return compute::withContext(std::move(track).error(), "no WAV file: it does not begin with \"RIFF\"");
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
