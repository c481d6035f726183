#include "engine/media/mp4_audio_track_writer.h"

#include <string>
#include <string_view>
#include <utility>

#include "engine/media/av_container.h"

namespace qor::media {

namespace {

// Big-endian box writing with sizes patched when a box is closed.
class TrackBoxWriter {
 public:
  void u8(std::uint32_t v) { bytes_.push_back(std::uint8_t(v)); }
  void u16(std::uint32_t v) { u8(v >> 8), u8(v); }
  void u24(std::uint32_t v) { u8(v >> 16), u16(v); }
  void u32(std::uint32_t v) { u16(v >> 16), u16(v); }
  void zeros(std::size_t n) { bytes_.insert(bytes_.end(), n, 0); }
  void fourcc(std::string_view code) { bytes_.insert(bytes_.end(), code.begin(), code.end()); }
  void append(const std::uint8_t* data, std::size_t size) { bytes_.insert(bytes_.end(), data, data + size); }
  void open(std::string_view type) {
    open_.push_back(bytes_.size());
    u32(0);
    fourcc(type);
  }
  // A full box: version 0 and the flags.
  void openFull(std::string_view type, std::uint32_t flags = 0) {
    open(type);
    u32(flags);
  }
  void close() {
    const std::size_t start = open_.back();
    open_.pop_back();
    patch32(start, std::uint32_t(bytes_.size() - start));
  }
  void patch32(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_[at + std::size_t(i)] = std::uint8_t(v >> (24 - 8 * i));
  }
  std::size_t size() const { return bytes_.size(); }
  std::vector<std::uint8_t> take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
  std::vector<std::size_t> open_;
};

void identityMatrix(TrackBoxWriter& w) {
  for (const std::uint32_t v : {0x00010000u, 0u, 0u, 0u, 0x00010000u, 0u, 0u, 0u, 0x40000000u}) w.u32(v);
}

// An MPEG-4 descriptor with a one-byte length (the payloads here are small).
void descriptor(TrackBoxWriter& w, std::uint32_t tag, std::uint32_t length) { w.u8(tag), w.u8(length); }

void writeEsds(TrackBoxWriter& w, std::uint32_t objectType, const std::vector<std::uint8_t>& config) {
  const auto configSize = std::uint32_t(std::min<std::size_t>(config.size(), 100));
  const std::uint32_t specific = configSize > 0 ? 2 + configSize : 0;
  const std::uint32_t decoderConfig = 13 + specific;
  w.openFull("esds");
  descriptor(w, 3, 3 + 2 + decoderConfig + 3);
  w.u16(1), w.u8(0);
  descriptor(w, 4, decoderConfig);
  w.u8(objectType), w.u8(0x15), w.u24(0), w.u32(0), w.u32(0);
  if (configSize > 0) {
    descriptor(w, 5, configSize);
    w.append(config.data(), configSize);
  }
  descriptor(w, 6, 1);
  w.u8(2);
  w.close();
}

struct TrackLayout {
  std::uint32_t objectType = 0x40;
  std::int32_t channels = 2;
  std::uint32_t sampleRate = 48000;
  std::uint32_t framesPerPacket = 1024;
  std::uint64_t dataOffset = 0;
  std::vector<std::uint32_t> sizes;
};

void writeSampleTable(TrackBoxWriter& w, const TrackLayout& t, const std::vector<std::uint8_t>& config) {
  w.open("stbl");
  w.openFull("stsd"), w.u32(1);
  w.open("mp4a");
  w.zeros(6), w.u16(1), w.zeros(8);
  w.u16(std::uint32_t(t.channels)), w.u16(16), w.u32(0);
  w.u32(t.sampleRate > 0xFFFF ? 0 : t.sampleRate << 16);
  writeEsds(w, t.objectType, config);
  w.close();
  w.close();
  w.openFull("stts"), w.u32(1), w.u32(std::uint32_t(t.sizes.size())), w.u32(t.framesPerPacket), w.close();
  w.openFull("stsc"), w.u32(1), w.u32(1), w.u32(std::uint32_t(t.sizes.size())), w.u32(1), w.close();
  w.openFull("stsz"), w.u32(0), w.u32(std::uint32_t(t.sizes.size()));
  for (const std::uint32_t size : t.sizes) w.u32(size);
  w.close();
  w.openFull("stco"), w.u32(1), w.u32(std::uint32_t(t.dataOffset)), w.close();
  w.close();
}

void writeMovie(TrackBoxWriter& w, const TrackLayout& t, const std::vector<std::uint8_t>& config) {
  const std::uint64_t ticks = std::uint64_t(t.sizes.size()) * t.framesPerPacket;
  const auto duration = std::uint32_t(std::min<std::uint64_t>(ticks, 0xFFFFFFFFu));
  w.open("moov");
  w.openFull("mvhd"), w.u32(0), w.u32(0), w.u32(t.sampleRate), w.u32(duration);
  w.u32(0x00010000), w.u16(0x0100), w.zeros(10), identityMatrix(w), w.zeros(24), w.u32(2), w.close();
  w.open("trak");
  w.openFull("tkhd", 3), w.u32(0), w.u32(0), w.u32(1), w.u32(0), w.u32(duration);
  w.zeros(8), w.u16(0), w.u16(0), w.u16(0x0100), w.u16(0), identityMatrix(w), w.u32(0), w.u32(0), w.close();
  w.open("mdia");
  // Language "und", packed as three 5-bit letters.
  w.openFull("mdhd"), w.u32(0), w.u32(0), w.u32(t.sampleRate), w.u32(duration), w.u16(0x55C4), w.u16(0), w.close();
  w.openFull("hdlr"), w.u32(0), w.fourcc("soun"), w.zeros(12), w.fourcc("SoundHandler"), w.u8(0), w.close();
  w.open("minf");
  w.openFull("smhd"), w.u16(0), w.u16(0), w.close();
  w.open("dinf"), w.openFull("dref"), w.u32(1), w.openFull("url ", 1), w.close(), w.close(), w.close();
  writeSampleTable(w, t, config);
  w.close();
  w.close();
  w.close();
  w.close();
}

Result<std::uint32_t> objectTypeOf(const std::string& codec) {
  if (codec.starts_with("mp4a")) return 0x40u;
  if (codec == "mp3") return 0x6Bu;
  std::uint32_t entry = 0;
  for (std::size_t i = 0; i < 4 && i < codec.size(); ++i) entry = (entry << 8) | std::uint8_t(codec[i]);
  return makeError(ErrorId::UTILS_MP4_AUDIO_CODEC_UNSUPPORTED, {{"oti", std::int64_t(0)}, {"sampleEntry", std::int64_t(entry)}});
}

}  // namespace

Result<std::vector<std::uint8_t>> extractAudioTrack(const compute::IAVContainer& container, std::int32_t trackIndex) {
  const bool mp4 = container.getContainerType() == compute::AVContainerType::MP4;
  const std::int32_t count = mp4 ? container.getAudioTrackCount() : 0;
  if (trackIndex < 0 || trackIndex >= count) {
    return makeError(ErrorId::UTILS_MP4_AUDIO_TRACK_INDEX_OUT_OF_BOUNDS, {{"index", std::int64_t(trackIndex)},
                                                                          {"max", std::int64_t(count) - 1}});
  }
  const AudioTrackInfo info = container.getAudioTrack(trackIndex);
  auto objectType = objectTypeOf(info.audioCodec);
  if (!objectType.hasValue()) return objectType.error();
  TrackLayout layout;
  layout.objectType = objectType.value();
  layout.channels = info.channels;
  layout.sampleRate = std::uint32_t(std::max(1, info.sampleRate));
  if (info.numAudioPackets > 0 && info.numAudioFrames > 0) {
    layout.framesPerPacket = std::uint32_t(std::max<std::int64_t>(1, info.numAudioFrames / info.numAudioPackets));
  }
  TrackBoxWriter w;
  w.open("ftyp"), w.fourcc("mp42"), w.u32(0), w.fourcc("mp42"), w.fourcc("isom"), w.close();
  w.open("mdat");
  layout.dataOffset = w.size();
  layout.sizes.reserve(std::size_t(std::max(0, info.numAudioPackets)));
  for (std::int32_t i = 0; i < info.numAudioPackets; ++i) {
    const compute::AVSample packet = container.getAudioTrackPacket(i, trackIndex);
    if (packet.size < 0 || (packet.size > 0 && packet.data == nullptr)) {
      return makeError(ErrorId::BLOCK_VIDEO_RESOURCE_NOT_LOADED_FOR_OPERATION, {{"operation", std::string("extracting audio")}});
    }
    w.append(packet.data, std::size_t(packet.size));
    layout.sizes.push_back(std::uint32_t(packet.size));
  }
  w.close();
  writeMovie(w, layout, container.getAudioTrackCodecConfiguration(trackIndex));
  return w.take();
}

}  // namespace qor::media
