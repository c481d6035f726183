/*
 * Writes the stsd box for one video or one audio track, each with a single entry. Fixed fields
 * come first, at the sizes the sample description reader skips, then the box with the decoder
 * configuration. Boxes nest, so every open is paired with a close, innermost first.
 */
#include "engine/media/mp4_sample_entries.h"

#include <algorithm>

#include "engine/media/mp4_box_writer.h"
#include "engine/media/mp4_muxer.h"

namespace qor::media {

namespace {

// An MPEG-4 descriptor with a one-byte length (the payloads here are small).
void descriptor(Mp4BoxWriter& w, std::uint32_t tag, std::uint32_t length) { w.u8(tag), w.u8(length); }

void writeEsds(Mp4BoxWriter& w, const Mp4AudioFormat& format) {
  // The cap keeps every length below 128, which one byte can hold: 100 config bytes give 115 for
  // tag 4 and 123 for tag 3. A 2-byte config gives 17 and 25.
  const auto configSize = std::uint32_t(std::min<std::size_t>(format.config.size(), 100));
  const std::uint32_t specific = configSize > 0 ? 2 + configSize : 0;
  const std::uint32_t decoderConfig = 13 + specific;
  w.openFull("esds");
  descriptor(w, 3, 3 + 2 + decoderConfig + 3);
  w.u16(1), w.u8(0);
  descriptor(w, 4, decoderConfig);
  w.u8(format.objectType), w.u8(0x15), w.u24(0), w.u32(format.averageBitrate), w.u32(format.averageBitrate);
  if (configSize > 0) {
    descriptor(w, 5, configSize);
    w.append(std::span(format.config).first(configSize));
  }
  descriptor(w, 6, 1);
  w.u8(2);
  w.close();
}

}  // namespace

void writeAvc1SampleEntry(Mp4BoxWriter& w, std::uint32_t width, std::uint32_t height,
                          std::span<const std::uint8_t> avcConfiguration) {
  w.openFull("stsd"), w.u32(1);
  w.open("avc1");
  // The fixed fields up to avcC add up to 78 bytes.
  w.zeros(6), w.u16(1), w.zeros(16);
  w.u16(width), w.u16(height), w.u32(0x00480000), w.u32(0x00480000), w.u32(0), w.u16(1);
  w.zeros(32), w.u16(0x18), w.u16(0xFFFF);
  w.open("avcC"), w.append(avcConfiguration), w.close();
  w.close();
  w.close();
}

void writeMp4aSampleEntry(Mp4BoxWriter& w, const Mp4AudioFormat& format) {
  w.openFull("stsd"), w.u32(1);
  w.open("mp4a");
  w.zeros(6), w.u16(1), w.zeros(8);
  w.u16(format.channels), w.u16(16), w.u32(0);
  // The field has 16 bits for whole hertz: 48000 fits, 96000 does not and is written as 0.
  w.u32(format.sampleRate > 0xFFFF ? 0 : format.sampleRate << 16);
  writeEsds(w, format);
  w.close();
  w.close();
}

}  // namespace qor::media
