/*
 * Fills a track's codec fields from its sample description, walking from the outer box inwards.
 * The entry point takes the first entry and picks the visual or audio reader by the track's
 * handler. Each reader steps over the fixed fields by byte offset, then walks the child boxes for
 * the decoder configuration. Results go straight into the track, so a false return can leave it
 * partly filled.
 */
#include "engine/media/mp4_sample_description.h"

#include <algorithm>
#include <cstring>

namespace qor::media::mp4box {

namespace {

// An MPEG-4 descriptor's header: tag and a length of up to four 7-bit
// groups. False past the end or for a length beyond the bytes left.
bool readDescriptor(Cursor& c, std::uint8_t& tag, std::size_t& length) {
  // Each length byte gives seven bits, high group first, and its top bit says that another
  // follows: 0x81 0x00 is 128.
  tag = c.u8();
  length = 0;
  for (int i = 0; i < 4; ++i) {
    const std::uint8_t b = c.u8();
    length = (length << 7) | (b & 0x7F);
    if (!(b & 0x80)) break;
  }
  return c.ok() && length <= c.remaining();
}

// Descends through nested descriptors: tag 3 holds tag 4, which holds tag 5. A mismatch just
// returns, so a bad esds does not fail the file, and an object type already read stays without a
// tag 5.
void readElementaryStreamDescriptor(Bytes payload, MP4Track& track) {
  Cursor c(payload);
  c.skip(4);
  std::uint8_t tag = 0;
  std::size_t length = 0;
  if (!readDescriptor(c, tag, length) || tag != 3) return;
  c.skip(2);
  const std::uint8_t flags = c.u8();
  // These flags announce optional fields that must be stepped over to reach tag 4: two bytes, a
  // string behind its one-byte length, and two bytes.
  if (flags & 0x80) c.skip(2);
  if (flags & 0x40) c.skip(c.u8());
  if (flags & 0x20) c.skip(2);
  if (!readDescriptor(c, tag, length) || tag != 4) return;
  track.objectType = c.u8();
  c.skip(1 + 3 + 4 + 4);
  if (!c.ok() || !readDescriptor(c, tag, length) || tag != 5) return;
  const Bytes info = c.rest().first(length);
  track.decoderConfig.assign(info.begin(), info.end());
}

void readColour(Bytes payload, MP4Track& track) {
  Cursor c(payload);
  const std::uint32_t kind = c.u32();
  if (kind != fourCC("nclx") && kind != fourCC("nclc")) return;
  // Built aside and stored only once everything was read, so a truncated box leaves the track's
  // colour unchanged.
  MP4ColorInfo color;
  color.primaries = c.u16();
  color.transfer = c.u16();
  color.matrix = c.u16();
  if (kind == fourCC("nclx")) color.fullRange = (c.u8() & 0x80) != 0;
  if (!c.ok()) return;
  color.present = true;
  track.color = color;
}

bool readVisualEntry(Bytes entry, MP4Track& track) {
  Cursor c(entry);
  c.skip(24);
  track.width = c.u16();
  track.height = c.u16();
  if (!c.ok() || entry.size() < 78) return false;
  // Child boxes start after 78 fixed bytes. The first avcC or hvcC wins, because it makes
  // objectType nonzero.
  return forEachBox(entry.subspan(78), [&](std::uint32_t type, Bytes payload) {
    if (type == fourCC("avcC") && track.objectType == 0) {
      track.objectType = 0x21;
      track.decoderConfig.assign(payload.begin(), payload.end());
    } else if (type == fourCC("hvcC") && track.objectType == 0) {
      track.objectType = 0x23;
      track.decoderConfig.assign(payload.begin(), payload.end());
    } else if (type == fourCC("colr")) {
      readColour(payload, track);
    }
    return true;
  });
}

bool readAudioEntry(Bytes entry, MP4Track& track) {
  Cursor c(entry);
  c.skip(8);
  const std::uint16_t version = c.u16();
  c.skip(6);
  track.channels = c.u16();
  c.skip(6);
  // The rate is 16.16 fixed point, so the shift keeps the whole hertz.
  track.sampleRate = std::int32_t(c.u32() >> 16);
  if (!c.ok()) return false;
  // Children start at byte 28 for version 0, 44 for version 1 and 64 for version 2.
  std::size_t children = 28;
  if (version == 1) children += 16;
  if (version == 2) {
    // The min keeps subspan within a short entry; the reads then fail through ok().
    Cursor v2(entry.subspan(std::min<std::size_t>(entry.size(), 32)));
    const std::uint64_t bits = v2.u64();
    const std::uint32_t channels = v2.u32();
    if (!v2.ok()) return false;
    double rate = 0.0;
    static_assert(sizeof(rate) == sizeof(bits));
    std::memcpy(&rate, &bits, sizeof(rate));
    // NaN fails both comparisons and gives 0, so the cast only sees values that fit.
    track.sampleRate = rate > 0.0 && rate < 1e7 ? std::int32_t(rate) : 0;
    track.channels = channels < 256 ? std::int32_t(channels) : 0;
    children += 36;
  }
  // Set before the children are walked, so an esds can still replace it.
  if (track.sampleEntry == fourCC(".mp3")) track.objectType = 0x6B;
  if (entry.size() < children) return true;
  return forEachBox(entry.subspan(children), [&](std::uint32_t type, Bytes payload) {
    if (type == fourCC("esds")) readElementaryStreamDescriptor(payload, track);
    // QuickTime files may wrap the esds in a 'wave' box.
    if (type == fourCC("wave")) {
      Bytes esds;
      if (findBox(payload, fourCC("esds"), esds)) readElementaryStreamDescriptor(esds, track);
    }
    return true;
  });
}

}  // namespace

bool readSampleDescription(Bytes payload, MP4Track& track) {
  Cursor c(payload);
  c.skip(4);
  // A table with no entries is accepted and leaves the track as it was.
  if (c.u32() == 0 || !c.ok()) return true;
  bool read = false;
  bool sound = true;
  const bool boxes = forEachBox(c.rest(), [&](std::uint32_t type, Bytes entry) {
    if (read) return true;
    read = true;
    // Must precede readAudioEntry, which looks at it for ".mp3".
    track.sampleEntry = type;
    if (track.handler == fourCC("vide")) sound = readVisualEntry(entry, track);
    if (track.handler == fourCC("soun")) sound = readAudioEntry(entry, track);
    return true;
  });
  return boxes && sound;
}

}  // namespace qor::media::mp4box
