/*
 * Builds a packet index of an MP3 file by walking its frame headers, then serves packets from it.
 * loadMP3 checks the leading tag, has loadMP3Track step through the bytes with nextFrame, and
 * wraps the track in a container. A Scan carries the last accepted header and the free-format size
 * from one step to the next, so a steady run of frames needs no new search. getAudioPacket derives
 * sizes from neighbouring offsets and times from an even share of the samples.
 */
#include "engine/media/mp3_container.h"

#include <limits>

#include "engine/media/id3_tag.h"
#include "engine/utils/abort.h"

namespace qor::media {

namespace {

// Kilobits per second by [MPEG-1 ? 0 : 1][layer 1..3 - 1][index].
constexpr std::uint16_t kBitrates[2][3][15] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
constexpr std::uint32_t kRates[3] = {44100, 48000, 32000};

// Refusing bitrate index 15, rate index 3 and layer bits 0 keeps the table lookups below in range,
// so the other helpers expect a header that passed here.
bool validHeader(const std::uint8_t* h) {
  return h[0] == 0xFF && ((h[1] & 0xF0) == 0xF0 || (h[1] & 0xFE) == 0xE2) && (h[1] & 0x06) != 0 &&
         (h[2] >> 4) != 15 && ((h[2] >> 2) & 3) != 3;
}
bool freeFormat(const std::uint8_t* h) { return (h[2] & 0xF0) == 0; }
// Version, layer, sample rate and free format must agree; the bitrate, padding and protection bits
// may differ, so variable bitrate streams still match.
bool compatible(const std::uint8_t* h, const std::uint8_t* earlier) {
  return validHeader(h) && ((h[1] ^ earlier[1]) & 0xFE) == 0 && ((h[2] ^ earlier[2]) & 0x0C) == 0 &&
         freeFormat(h) == freeFormat(earlier);
}
int layer(const std::uint8_t* h) { return 4 - ((h[1] >> 1) & 3); }
bool mpeg1(const std::uint8_t* h) { return (h[1] & 0x08) != 0; }
bool mpeg25(const std::uint8_t* h) { return (h[1] & 0x10) == 0; }
std::uint32_t samples(const std::uint8_t* h) {
  if (layer(h) == 1) return 384;
  return (layer(h) == 3 && !mpeg1(h)) ? 576 : 1152;
}
// The table holds the MPEG-1 rates; 44100 becomes 22050 for MPEG-2 and 11025 for MPEG-2.5.
std::uint32_t sampleRate(const std::uint8_t* h) {
  return kRates[(h[2] >> 2) & 3] >> (mpeg1(h) ? 0 : (mpeg25(h) ? 2 : 1));
}
std::uint32_t padding(const std::uint8_t* h) { return (h[2] & 0x02) ? (layer(h) == 1 ? 4 : 1) : 0; }
// 0 for a free-format header without a known size.
std::uint32_t frameLength(const std::uint8_t* h, std::uint32_t freeSize) {
  std::uint32_t length = freeSize;
  if (!freeFormat(h)) {
    const std::uint32_t kbps = kBitrates[mpeg1(h) ? 0 : 1][layer(h) - 1][h[2] >> 4];
    // 125 is 1000 bits over 8: an MPEG-1 layer 3 frame at 128 kbps and 44100 Hz has 1152 * 128 *
    // 125 / 44100 = 417 bytes, 418 with padding.
    length = samples(h) * kbps * 125 / sampleRate(h);
    // Layer 1 counts in slots of 4 bytes, so the length is rounded down to whole slots before its
    // padding is added.
    if (layer(h) == 1) length &= ~3u;
  } else if (freeSize == 0) {
    return 0;
  }
  return length + padding(h);
}

struct Scan {
  const std::uint8_t* data;
  std::size_t n;
  std::uint8_t last[4] = {0, 0, 0, 0};
  bool haveLast = false;
  std::uint32_t freeSize = 0;
};

// At most ten steps from frame to frame, each landing on a compatible header.
bool chainHolds(const Scan& s, std::size_t at, std::uint32_t length, std::uint32_t freeSize) {
  const std::uint8_t* first = s.data + at;
  std::size_t pos = at;
  int matched = 0;
  for (int step = 0; step < 10; ++step) {
    pos += length;
    // Data that ends early is enough after one match; a frame with no header behind it fails here.
    if (pos + 4 > s.n) return matched > 0;
    if (!compatible(s.data + pos, first)) return false;
    ++matched;
    length = frameLength(s.data + pos, freeSize);
    if (length == 0) return false;
  }
  return true;
}

// Free-format headers give no bitrate, so the size is measured as the distance k to the next
// compatible header and confirmed by a third one. Returns k, padding included, and sets freeSize
// without it: k = 418 with one padding byte gives 417.
std::uint32_t findFreeFormatSize(const Scan& s, std::size_t at, std::size_t r, std::size_t i, std::uint32_t& freeSize) {
  const std::uint8_t* h = s.data + at;
  for (std::size_t k = 4; k < 2304 && i + 2 * k < r - 4; ++k) {
    const std::uint8_t* next = h + k;
    if (!compatible(next, h)) continue;
    const std::size_t after = k - padding(h) + padding(next);
    if (at + k + after + 4 > s.n || !compatible(next + after, h)) continue;
    freeSize = std::uint32_t(k - padding(h));
    return std::uint32_t(k);
  }
  return 0;
}

// The offset (from p) and length of the next frame, or false.
bool nextFrame(Scan& s, std::size_t p, std::size_t& offset, std::uint32_t& length) {
  const std::size_t r = s.n - p;
  // Right after an accepted frame, one matching header at its end is enough, or an end exactly at
  // the end of the data.
  if (s.haveLast && compatible(s.data + p, s.last)) {
    const std::uint32_t l = frameLength(s.data + p, s.freeSize);
    if (l == r || (l != 0 && r >= std::size_t(l) + 4 && compatible(s.data + p + l, s.data + p))) {
      offset = 0;
      length = l;
      return true;
    }
  }
  // Sync is lost: the old header and size must not influence the search, which may settle on
  // another format.
  s.haveLast = false;
  s.freeSize = 0;
  for (std::size_t i = 0; i + 4 < r; ++i) {
    const std::uint8_t* h = s.data + p + i;
    if (!validHeader(h)) continue;
    std::uint32_t freeSize = 0;
    std::uint32_t l = frameLength(h, 0);
    if (freeFormat(h)) l = findFreeFormatSize(s, p + i, r, i, freeSize);
    const bool fits = l != 0 && i + l <= r && chainHolds(s, p + i, l, freeSize);
    // A frame that fills all the remaining bytes has no successor to confirm it, so it is accepted
    // only when it starts right at p.
    if (fits || (i == 0 && l == r)) {
      offset = i;
      length = l;
      s.freeSize = freeSize;
      return true;
    }
  }
  return false;
}

}  // namespace

MP3Track loadMP3Track(const types::Data& data) {
  MP3Track track;
  track.data = data;
  const std::size_t n = data.size;
  // The upper bound lets offsets fit their 32-bit type.
  if (n == 0 || n > std::size_t(std::numeric_limits<std::int32_t>::max()) || !data.bytes) return track;
  Scan s{reinterpret_cast<const std::uint8_t*>(data.bytes.get()), n};
  std::size_t p = 0;
  while (p < n) {
    std::size_t offset = 0;
    std::uint32_t length = 0;
    if (n - p < 5 || !nextFrame(s, p, offset, length)) {
      // The unparsed rest becomes a last packet that adds no samples.
      track.packetOffsets.push_back(std::uint32_t(p));
      s.haveLast = false;
      break;
    }
    const std::uint8_t* h = s.data + p + offset;
    track.frameCount += samples(h);
    // Channels and sample rate end up as those of the last frame found.
    track.channels = (h[3] >> 6) == 3 ? 1 : 2;
    track.sampleRate = std::int32_t(sampleRate(h));
    track.packetOffsets.push_back(std::uint32_t(p + offset));
    std::copy(h, h + 4, s.last);
    s.haveLast = true;
    p += offset + length;
  }
  // Without a single frame the only offset is that of the rest, which is no packet.
  if (track.frameCount == 0) track.packetOffsets.clear();
  return track;
}

}  // namespace qor::media

namespace qor::compute {

const std::string& MP3Container::getAudioCodec() const {
  static const std::string codec = "mp3";
  return codec;
}

AVSample MP3Container::getAudioPacket(std::int32_t index) const {
  const auto& offsets = track_.packetOffsets;
  if (index < 0 || std::size_t(index) >= offsets.size()) utils::abortWithMessage("MP3 packet index out of range");
  // Packets share the total evenly, rounded down: 3 offsets and 3456 samples give 1152 each.
  const std::uint64_t d = std::uint64_t(track_.frameCount) / offsets.size();
  const std::size_t i = std::size_t(index);
  // A packet runs up to the next offset, so bytes skipped between two frames belong to the earlier
  // packet.
  const std::uint32_t end = i + 1 < offsets.size() ? offsets[i + 1] : track_.data.size;
  AVSample sample;
  sample.decodeTime = sample.presentationTime = std::int64_t(i * d);
  sample.duration = std::int64_t(d);
  sample.size = std::int32_t(end - offsets[i]);
  sample.isKeyframe = true;
  sample.data = reinterpret_cast<const std::uint8_t*>(track_.data.bytes.get()) + offsets[i];
  return sample;
}

Result<std::unique_ptr<MP3Container>> loadMP3(const types::Data& data) {
  // Checked first, so that an oversized tag is reported as such and not as missing metadata.
  if (auto refused = media::checkId3Tag(data)) return std::move(*refused);
  media::MP3Track track = media::loadMP3Track(data);
  if (track.channels == 0 && track.sampleRate == 0 && track.frameCount == 0) {
    return Error(ErrorId::COMPUTE_MP3_PARSE_TRACK_METADATA_INVALID);
  }
  return std::make_unique<MP3Container>(std::move(track));
}

}  // namespace qor::compute
