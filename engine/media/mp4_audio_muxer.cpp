#include "engine/media/mp4_audio_muxer.h"

#include <cstring>
#include <string_view>

namespace qor::media {

namespace {

class BoxWriter {
 public:
  explicit BoxWriter(std::vector<std::uint8_t>& out) : out_(out) {}
  void u8(std::uint32_t v) { out_.push_back(std::uint8_t(v)); }
  void u16(std::uint32_t v) {
    u8(v >> 8);
    u8(v);
  }
  void u24(std::uint32_t v) {
    u8(v >> 16);
    u16(v);
  }
  void u32(std::uint32_t v) {
    u16(v >> 16);
    u16(v);
  }
  void text(std::string_view s) { out_.insert(out_.end(), s.begin(), s.end()); }
  void zeros(std::size_t n) { out_.insert(out_.end(), n, 0); }
  void bytes(std::span<const std::uint8_t> b) { out_.insert(out_.end(), b.begin(), b.end()); }
  // Opens a box; close() writes its size.
  std::size_t open(std::string_view type, int version = -1, std::uint32_t flags = 0) {
    const std::size_t at = out_.size();
    u32(0);
    text(type);
    if (version >= 0) {
      u8(std::uint32_t(version));
      u24(flags);
    }
    return at;
  }
  void close(std::size_t at) {
    const std::uint32_t size = std::uint32_t(out_.size() - at);
    for (int i = 0; i < 4; ++i) out_[at + std::size_t(i)] = std::uint8_t(size >> (24 - 8 * i));
  }
  void matrix() {
    for (std::uint32_t v : {0x00010000u, 0u, 0u, 0u, 0x00010000u, 0u, 0u, 0u, 0x40000000u}) u32(v);
  }

 private:
  std::vector<std::uint8_t>& out_;
};

void writeEsds(BoxWriter& w, const AacTrack& track) {
  const std::size_t esds = w.open("esds", 0);
  const std::uint32_t configSize = std::uint32_t(track.config.size());
  w.u8(0x03);
  w.u8(3 + 2 + 13 + 2 + configSize + 3);
  w.u16(1);
  w.u8(0);
  w.u8(0x04);
  w.u8(13 + 2 + configSize);
  w.u8(0x40);  // MPEG-4 audio
  w.u8(0x15);  // audio stream
  w.u24(0);
  w.u32(track.averageBitrate);
  w.u32(track.averageBitrate);
  w.u8(0x05);
  w.u8(configSize);
  w.bytes(track.config);
  w.u8(0x06);
  w.u8(1);
  w.u8(0x02);
  w.close(esds);
}

void writeSampleTable(BoxWriter& w, const AacTrack& track, std::span<const std::vector<std::uint8_t>> frames,
                      std::uint32_t chunkOffset) {
  const std::size_t stbl = w.open("stbl");
  const std::size_t stsd = w.open("stsd", 0);
  w.u32(1);
  const std::size_t mp4a = w.open("mp4a");
  w.zeros(6);
  w.u16(1);
  w.zeros(8);
  w.u16(track.channels);
  w.u16(16);
  w.u32(0);
  w.u32(track.sampleRate > 0xffff ? 0 : track.sampleRate << 16);
  writeEsds(w, track);
  w.close(mp4a);
  w.close(stsd);
  const std::size_t stts = w.open("stts", 0);
  w.u32(1);
  w.u32(std::uint32_t(frames.size()));
  w.u32(track.frameDuration);
  w.close(stts);
  const std::size_t stsc = w.open("stsc", 0);
  w.u32(1);
  w.u32(1);
  w.u32(std::uint32_t(frames.size()));
  w.u32(1);
  w.close(stsc);
  const std::size_t stsz = w.open("stsz", 0);
  w.u32(0);
  w.u32(std::uint32_t(frames.size()));
  for (const auto& frame : frames) w.u32(std::uint32_t(frame.size()));
  w.close(stsz);
  const std::size_t stco = w.open("stco", 0);
  w.u32(1);
  w.u32(chunkOffset);
  w.close(stco);
  w.close(stbl);
}

void writeTrack(BoxWriter& w, const AacTrack& track, std::span<const std::vector<std::uint8_t>> frames,
                std::uint32_t chunkOffset, std::uint32_t samples, std::uint32_t milliseconds) {
  const std::size_t trak = w.open("trak");
  const std::size_t tkhd = w.open("tkhd", 0, 3);
  w.zeros(8);
  w.u32(1);
  w.u32(0);
  w.u32(milliseconds);
  w.zeros(8);
  w.u16(0);
  w.u16(0);
  w.u16(0x0100);
  w.u16(0);
  w.matrix();
  w.u32(0);
  w.u32(0);
  w.close(tkhd);
  const std::size_t mdia = w.open("mdia");
  const std::size_t mdhd = w.open("mdhd", 0);
  w.zeros(8);
  w.u32(track.sampleRate);
  w.u32(samples);
  w.u16(0x55c4);  // "und"
  w.u16(0);
  w.close(mdhd);
  const std::size_t hdlr = w.open("hdlr", 0);
  w.u32(0);
  w.text("soun");
  w.zeros(12);
  w.text("SoundHandler");
  w.u8(0);
  w.close(hdlr);
  const std::size_t minf = w.open("minf");
  const std::size_t smhd = w.open("smhd", 0);
  w.u32(0);
  w.close(smhd);
  const std::size_t dinf = w.open("dinf");
  const std::size_t dref = w.open("dref", 0);
  w.u32(1);
  const std::size_t url = w.open("url ", 0, 1);
  w.close(url);
  w.close(dref);
  w.close(dinf);
  writeSampleTable(w, track, frames, chunkOffset);
  w.close(minf);
  w.close(mdia);
  w.close(trak);
}

}  // namespace

std::vector<std::uint8_t> muxAacTrack(const AacTrack& track, std::span<const std::vector<std::uint8_t>> frames) {
  std::uint64_t payload = 0;
  for (const auto& frame : frames) payload += frame.size();
  if (frames.empty() || track.sampleRate == 0 || track.config.size() > 100 || payload > 0xf0000000ull) return {};
  std::vector<std::uint8_t> out;
  out.reserve(std::size_t(payload) + frames.size() * 4 + 1024);
  BoxWriter w(out);
  const std::size_t ftyp = w.open("ftyp");
  w.text("M4A ");
  w.u32(0x200);
  w.text("M4A isommp42");
  w.close(ftyp);
  const std::uint32_t chunkOffset = std::uint32_t(out.size() + 8);
  const std::size_t mdat = w.open("mdat");
  for (const auto& frame : frames) w.bytes(frame);
  w.close(mdat);
  const std::uint64_t samples64 = std::uint64_t(frames.size()) * track.frameDuration;
  const std::uint32_t samples = std::uint32_t(samples64);
  const std::uint32_t milliseconds = std::uint32_t(samples64 * 1000 / track.sampleRate);
  const std::size_t moov = w.open("moov");
  const std::size_t mvhd = w.open("mvhd", 0);
  w.zeros(8);
  w.u32(1000);
  w.u32(milliseconds);
  w.u32(0x00010000);
  w.u16(0x0100);
  w.zeros(10);
  w.matrix();
  w.zeros(24);
  w.u32(2);
  w.close(mvhd);
  writeTrack(w, track, frames, chunkOffset, samples, milliseconds);
  w.close(moov);
  return out;
}

}  // namespace qor::media
