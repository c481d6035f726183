#include "engine/media/mp4_box_reader.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <span>

namespace qor::media {

namespace {

using Bytes = std::span<const std::uint8_t>;

// A cursor over bytes that turns every read past the end into a failure
// (the value read is then 0).
class Cursor {
 public:
  explicit Cursor(Bytes bytes) : bytes_(bytes) {}
  bool ok() const { return ok_; }
  std::size_t remaining() const { return ok_ ? bytes_.size() - pos_ : 0; }
  std::size_t position() const { return pos_; }
  bool skip(std::size_t n) {
    if (!ok_ || n > bytes_.size() - pos_) return ok_ = false;
    pos_ += n;
    return true;
  }
  std::uint64_t read(std::size_t n) {
    if (!ok_ || n > bytes_.size() - pos_) {
      ok_ = false;
      return 0;
    }
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < n; ++i) value = (value << 8) | bytes_[pos_ + i];
    pos_ += n;
    return value;
  }
  std::uint8_t u8() { return std::uint8_t(read(1)); }
  std::uint16_t u16() { return std::uint16_t(read(2)); }
  std::uint32_t u32() { return std::uint32_t(read(4)); }
  std::uint64_t u64() { return read(8); }
  Bytes rest() const { return ok_ ? bytes_.subspan(pos_) : Bytes(); }

 private:
  Bytes bytes_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

// Calls `visit(type, payload)` for each box of `bytes`; false when a box's
// size is smaller than its header or reaches past `bytes`, or when a visit
// answers false.
template <typename Visit>
bool forEachBox(Bytes bytes, Visit&& visit) {
  std::size_t offset = 0;
  while (bytes.size() - offset >= 8) {
    Cursor header(bytes.subspan(offset));
    std::uint64_t size = header.u32();
    const std::uint32_t type = header.u32();
    std::size_t headerSize = 8;
    if (size == 1) {
      size = header.u64();
      headerSize = 16;
      if (!header.ok()) return false;
    } else if (size == 0) {
      size = bytes.size() - offset;
    }
    if (size < headerSize || size > bytes.size() - offset) return false;
    if (!visit(type, bytes.subspan(offset + headerSize, std::size_t(size) - headerSize))) return false;
    offset += std::size_t(size);
  }
  return true;
}

// The payload of the first child box of `type`, if any.
bool findBox(Bytes bytes, std::uint32_t type, Bytes& found) {
  bool seen = false;
  const bool sound = forEachBox(bytes, [&](std::uint32_t t, Bytes payload) {
    if (t == type && !seen) {
      found = payload;
      seen = true;
    }
    return true;
  });
  return sound && seen;
}

float fixed16(std::uint32_t v) { return float(std::int32_t(v)) / 65536.0f; }
float fixed30(std::uint32_t v) { return float(std::int32_t(v)) / 1073741824.0f; }

bool readTrackHeader(Bytes payload, MP4Track& track) {
  Cursor c(payload);
  const std::uint8_t version = c.u8();
  c.skip(3);
  c.skip(version == 1 ? 8 + 8 + 4 + 4 + 8 : 4 + 4 + 4 + 4 + 4);
  c.skip(8 + 2 + 2 + 2 + 2);
  for (int i = 0; i < 9; ++i) {
    const std::uint32_t v = c.u32();
    track.matrix[i] = (i % 3 == 2) ? fixed30(v) : fixed16(v);
  }
  track.tkhdWidth = fixed16(c.u32());
  track.tkhdHeight = fixed16(c.u32());
  return c.ok();
}

bool readMediaHeader(Bytes payload, MP4Track& track) {
  Cursor c(payload);
  const std::uint8_t version = c.u8();
  c.skip(3);
  if (version == 1) {
    c.skip(16);
    track.timescale = c.u32();
    track.duration = c.u64();
  } else {
    c.skip(8);
    track.timescale = c.u32();
    track.duration = c.u32();
  }
  const std::uint16_t language = c.u16();
  if (!c.ok()) return false;
  if (language != 0 && language != 0x7FFF) {
    for (int shift : {10, 5, 0}) track.language.push_back(char(((language >> shift) & 0x1F) + 0x60));
  }
  return true;
}

bool readEditList(Bytes payload, MP4Track& track) {
  Cursor c(payload);
  const std::uint8_t version = c.u8();
  c.skip(3);
  track.editList.entryCount = c.u32();
  if (track.editList.entryCount == 0) return c.ok();
  if (version == 1) {
    track.editList.firstSegmentDuration = c.u64();
    track.editList.firstMediaTime = std::int64_t(c.u64());
  } else {
    track.editList.firstSegmentDuration = c.u32();
    track.editList.firstMediaTime = std::int32_t(c.u32());
  }
  return c.ok();
}

// An MPEG-4 descriptor's header: tag and a length of up to four 7-bit
// groups. False past the end or for a length beyond the bytes left.
bool readDescriptor(Cursor& c, std::uint8_t& tag, std::size_t& length) {
  tag = c.u8();
  length = 0;
  for (int i = 0; i < 4; ++i) {
    const std::uint8_t b = c.u8();
    length = (length << 7) | (b & 0x7F);
    if (!(b & 0x80)) break;
  }
  return c.ok() && length <= c.remaining();
}

void readElementaryStreamDescriptor(Bytes payload, MP4Track& track) {
  Cursor c(payload);
  c.skip(4);
  std::uint8_t tag = 0;
  std::size_t length = 0;
  if (!readDescriptor(c, tag, length) || tag != 3) return;
  c.skip(2);
  const std::uint8_t flags = c.u8();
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
  track.sampleRate = std::int32_t(c.u32() >> 16);
  if (!c.ok()) return false;
  std::size_t children = 28;
  if (version == 1) children += 16;
  if (version == 2) {
    Cursor v2(entry.subspan(std::min<std::size_t>(entry.size(), 32)));
    const std::uint64_t bits = v2.u64();
    const std::uint32_t channels = v2.u32();
    if (!v2.ok()) return false;
    double rate = 0.0;
    static_assert(sizeof(rate) == sizeof(bits));
    std::memcpy(&rate, &bits, sizeof(rate));
    track.sampleRate = rate > 0.0 && rate < 1e7 ? std::int32_t(rate) : 0;
    track.channels = channels < 256 ? std::int32_t(channels) : 0;
    children += 36;
  }
  if (track.sampleEntry == fourCC(".mp3")) track.objectType = 0x6B;
  if (entry.size() < children) return true;
  return forEachBox(entry.subspan(children), [&](std::uint32_t type, Bytes payload) {
    if (type == fourCC("esds")) readElementaryStreamDescriptor(payload, track);
    if (type == fourCC("wave")) {
      Bytes esds;
      if (findBox(payload, fourCC("esds"), esds)) readElementaryStreamDescriptor(esds, track);
    }
    return true;
  });
}

bool readSampleDescription(Bytes payload, MP4Track& track) {
  Cursor c(payload);
  c.skip(4);
  if (c.u32() == 0 || !c.ok()) return true;
  bool read = false;
  bool sound = true;
  const bool boxes = forEachBox(c.rest(), [&](std::uint32_t type, Bytes entry) {
    if (read) return true;
    read = true;
    track.sampleEntry = type;
    if (track.handler == fourCC("vide")) sound = readVisualEntry(entry, track);
    if (track.handler == fourCC("soun")) sound = readAudioEntry(entry, track);
    return true;
  });
  return boxes && sound;
}

// The boxes of a sample table, gathered before the tables are built.
struct SampleTableBoxes {
  Bytes stsz, stz2, stts, ctts, stsc, stco, co64, stss;
  std::uint32_t cttsVersion = 0;
};

// The full-box payload after version and flags, with the entry count read
// and `count` entries of `entrySize` bytes checked to be there.
bool entries(Bytes payload, std::size_t entrySize, std::uint32_t& count, Bytes& table) {
  Cursor c(payload);
  c.skip(4);
  count = c.u32();
  if (!c.ok()) return false;
  table = c.rest();
  return std::uint64_t(count) * entrySize <= table.size();
}

bool readSampleSizes(const SampleTableBoxes& boxes, std::uint64_t fileSize, MP4Track& track) {
  if (!boxes.stsz.empty()) {
    Cursor c(boxes.stsz);
    c.skip(4);
    const std::uint32_t constant = c.u32();
    const std::uint32_t count = c.u32();
    if (!c.ok() || count > kMaxSamplesPerTrack) return false;
    if (constant != 0) {
      // Every sample lies in the file, so a constant size bounds the count.
      if (std::uint64_t(constant) * count > fileSize) return false;
      track.sizes.assign(count, constant);
      return true;
    }
    if (std::uint64_t(count) * 4 > c.remaining()) return false;
    track.sizes.resize(count);
    for (auto& size : track.sizes) size = c.u32();
    return c.ok();
  }
  if (boxes.stz2.empty()) return true;
  Cursor c(boxes.stz2);
  c.skip(7);
  const std::uint8_t field = c.u8();
  const std::uint32_t count = c.u32();
  if (!c.ok() || count > kMaxSamplesPerTrack || (field != 4 && field != 8 && field != 16)) return false;
  if ((std::uint64_t(count) * field + 7) / 8 > c.remaining()) return false;
  track.sizes.resize(count);
  std::uint8_t pair = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (field == 16) {
      track.sizes[i] = c.u16();
    } else if (field == 8) {
      track.sizes[i] = c.u8();
    } else {
      if (i % 2 == 0) pair = c.u8();
      track.sizes[i] = (i % 2 == 0) ? pair >> 4 : pair & 0x0F;
    }
  }
  return c.ok();
}

bool readTimes(const SampleTableBoxes& boxes, MP4Track& track) {
  const std::uint32_t n = track.sampleCount();
  track.durations.assign(n, 0);
  track.decodeTimes.assign(n, 0);
  std::uint32_t count = 0;
  Bytes table;
  if (!boxes.stts.empty()) {
    if (!entries(boxes.stts, 8, count, table)) return false;
    Cursor c(table);
    std::uint32_t sample = 0;
    for (std::uint32_t e = 0; e < count && sample < n; ++e) {
      const std::uint32_t run = c.u32();
      const std::uint32_t delta = c.u32();
      for (std::uint32_t k = 0; k < run && sample < n; ++k) track.durations[sample++] = delta;
    }
  }
  std::uint64_t time = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    track.decodeTimes[i] = time;
    time += track.durations[i];
  }
  if (boxes.ctts.empty()) return true;
  if (!entries(boxes.ctts, 8, count, table)) return false;
  track.compositionTimes.resize(n);
  for (std::uint32_t i = 0; i < n; ++i) track.compositionTimes[i] = std::int64_t(track.decodeTimes[i]);
  Cursor c(table);
  std::uint32_t sample = 0;
  for (std::uint32_t e = 0; e < count && sample < n; ++e) {
    const std::uint32_t run = c.u32();
    const std::uint32_t raw = c.u32();
    const std::int64_t offset = boxes.cttsVersion == 1 ? std::int64_t(std::int32_t(raw)) : std::int64_t(raw);
    for (std::uint32_t k = 0; k < run && sample < n; ++k, ++sample) track.compositionTimes[sample] += offset;
  }
  return true;
}

// The runs of the sample-to-chunk table checked against the chunk and
// sample counts: the first run starts at chunk 1, each later one after its
// predecessor and within the chunks, and every run puts between 1 and
// `samples` samples into each of its chunks.
bool checkChunkRuns(Bytes runTable, std::uint32_t runs, std::uint32_t chunks, std::uint32_t samples) {
  Cursor c(runTable);
  std::uint32_t previous = 0;
  for (std::uint32_t i = 0; i < runs; ++i) {
    const std::uint32_t first = c.u32();
    const std::uint32_t perChunk = c.u32();
    c.skip(4);
    if (!c.ok() || (i == 0 ? first != 1 : first <= previous) || first > chunks) return false;
    if (perChunk == 0 || perChunk > samples) return false;
    previous = first;
  }
  return true;
}

// Every sample's offset from the chunk offsets and the sample-to-chunk
// runs. Tables that cannot describe the file are refused: a chunk that
// starts past the file's end, samples that run into the track's next
// chunk or past the file, chunks left over once every sample has its
// place, or too few chunks for the samples.
bool readOffsets(const SampleTableBoxes& boxes, std::uint64_t fileSize, MP4Track& track) {
  const std::uint32_t n = track.sampleCount();
  track.offsets.assign(n, 0);
  if (n == 0) return true;
  std::uint32_t chunks = 0, runs = 0;
  Bytes chunkTable, runTable;
  const bool wide = boxes.stco.empty();
  if (!entries(wide ? boxes.co64 : boxes.stco, wide ? 8 : 4, chunks, chunkTable) || chunks == 0) return false;
  if (!entries(boxes.stsc, 12, runs, runTable) || runs == 0) return false;
  if (!checkChunkRuns(runTable, runs, chunks, n)) return false;
  const auto chunkOffset = [&](std::uint32_t chunk) {  // 1-based, within the table
    return Cursor(chunkTable.subspan(std::size_t(chunk - 1) * (wide ? 8 : 4))).read(wide ? 8 : 4);
  };
  Cursor runCursor(runTable);
  runCursor.skip(4);
  std::uint32_t perChunk = runCursor.u32();
  runCursor.skip(4);
  std::uint32_t nextFirst = runs > 1 ? runCursor.u32() : std::numeric_limits<std::uint32_t>::max();
  std::uint32_t run = 1;
  std::uint32_t sample = 0;
  std::uint32_t chunk = 1;
  for (; chunk <= chunks && sample < n; ++chunk) {
    while (chunk >= nextFirst && run < runs) {
      perChunk = runCursor.u32();
      runCursor.skip(4);
      ++run;
      nextFirst = run < runs ? runCursor.u32() : std::numeric_limits<std::uint32_t>::max();
    }
    std::uint64_t offset = chunkOffset(chunk);
    if (offset >= fileSize) return false;
    // Chunks of one track normally follow each other; where the next one
    // starts later, this one's samples end before it.
    const std::uint64_t next = chunk < chunks ? chunkOffset(chunk + 1) : fileSize;
    const std::uint64_t limit = next > offset ? next : fileSize;
    for (std::uint32_t k = 0; k < perChunk && sample < n; ++k, ++sample) {
      const std::uint64_t size = track.sizes[sample];
      if (size > limit - offset) return false;
      track.offsets[sample] = offset;
      offset += size;
    }
  }
  return sample == n && chunk > chunks && runCursor.ok();
}

bool readSyncSamples(const SampleTableBoxes& boxes, MP4Track& track) {
  track.syncSamples.clear();
  if (boxes.stss.empty()) return true;
  std::uint32_t count = 0;
  Bytes table;
  if (!entries(boxes.stss, 4, count, table)) return false;
  Cursor c(table);
  track.syncSamples.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t number = c.u32();
    if (number >= 1 && number <= track.sampleCount()) track.syncSamples.push_back(number - 1);
  }
  std::sort(track.syncSamples.begin(), track.syncSamples.end());
  track.syncSamples.erase(std::unique(track.syncSamples.begin(), track.syncSamples.end()), track.syncSamples.end());
  // A declared list whose entries all lay outside the track marks only its
  // first sample, when it has one: every entry names a sample of the track.
  if (track.syncSamples.empty() && count > 0 && track.sampleCount() > 0) track.syncSamples.push_back(0);
  return true;
}

bool readSampleTable(Bytes stbl, std::uint64_t fileSize, MP4Track& track) {
  SampleTableBoxes boxes;
  bool sound = true;
  const bool walked = forEachBox(stbl, [&](std::uint32_t type, Bytes payload) {
    if (type == fourCC("stsd")) sound = sound && readSampleDescription(payload, track);
    else if (type == fourCC("stsz")) boxes.stsz = payload;
    else if (type == fourCC("stz2")) boxes.stz2 = payload;
    else if (type == fourCC("stts")) boxes.stts = payload;
    else if (type == fourCC("ctts")) {
      boxes.ctts = payload;
      boxes.cttsVersion = payload.empty() ? 0 : payload[0];
    } else if (type == fourCC("stsc")) boxes.stsc = payload;
    else if (type == fourCC("stco")) boxes.stco = payload;
    else if (type == fourCC("co64")) boxes.co64 = payload;
    else if (type == fourCC("stss")) boxes.stss = payload;
    return true;
  });
  if (!walked || !sound) return false;
  if (!readSampleSizes(boxes, fileSize, track) || !readTimes(boxes, track)) return false;
  if (!readOffsets(boxes, fileSize, track) || !readSyncSamples(boxes, track)) return false;
  if (track.compositionTimes.empty()) {
    track.sortedPresentationTimes.assign(track.decodeTimes.begin(), track.decodeTimes.end());
  } else {
    track.sortedPresentationTimes = track.compositionTimes;
  }
  std::sort(track.sortedPresentationTimes.begin(), track.sortedPresentationTimes.end());
  return true;
}

bool readMedia(Bytes mdia, std::uint64_t fileSize, MP4Track& track) {
  Bytes payload;
  if (findBox(mdia, fourCC("mdhd"), payload) && !readMediaHeader(payload, track)) return false;
  if (findBox(mdia, fourCC("hdlr"), payload)) {
    Cursor c(payload);
    c.skip(8);
    track.handler = c.u32();
  }
  Bytes minf, stbl;
  if (!findBox(mdia, fourCC("minf"), minf) || !findBox(minf, fourCC("stbl"), stbl)) return true;
  return readSampleTable(stbl, fileSize, track);
}

bool readTrack(Bytes trak, std::uint64_t fileSize, MP4Track& track) {
  bool sound = true;
  const bool walked = forEachBox(trak, [&](std::uint32_t type, Bytes payload) {
    if (type == fourCC("tkhd")) sound = sound && readTrackHeader(payload, track);
    if (type == fourCC("mdia")) sound = sound && readMedia(payload, fileSize, track);
    if (type == fourCC("edts")) {
      Bytes elst;
      if (findBox(payload, fourCC("elst"), elst)) sound = sound && readEditList(elst, track);
    }
    return true;
  });
  if (!walked || !sound) return false;
  // A media track without ticks per second has no time.
  const bool media = track.handler == fourCC("vide") || track.handler == fourCC("soun");
  return !(media && track.timescale == 0);
}

// The end of a track's last sample in `timescale` ticks, without overflow.
std::uint64_t trackEnd(const MP4Track& track, std::uint32_t timescale) {
  if (track.sampleCount() == 0 || track.timescale == 0) return 0;
  const unsigned __int128 end =
      (unsigned __int128)(track.decodeTimes.back() + track.durations.back()) * timescale / track.timescale;
  return end > std::numeric_limits<std::uint64_t>::max() ? std::numeric_limits<std::uint64_t>::max()
                                                          : std::uint64_t(end);
}

}  // namespace

bool parseMovieBox(const std::uint8_t* data, std::size_t size, std::uint64_t fileSize, MP4Movie& movie) {
  const Bytes moov(data, size);
  Bytes mvhd;
  if (!findBox(moov, fourCC("mvhd"), mvhd)) return false;
  Cursor c(mvhd);
  const std::uint8_t version = c.u8();
  c.skip(3);
  c.skip(version == 1 ? 16 : 8);
  movie.timescale = c.u32();
  movie.duration = version == 1 ? c.u64() : c.u32();
  if (!c.ok()) return false;
  bool sound = true;
  const bool walked = forEachBox(moov, [&](std::uint32_t type, Bytes payload) {
    if (type != fourCC("trak") || !sound) return true;
    MP4Track track;
    sound = readTrack(payload, fileSize, track);
    if (sound) movie.tracks.push_back(std::move(track));
    return true;
  });
  if (!walked || !sound) return false;
  for (const MP4Track& track : movie.tracks) {
    if (track.handler == fourCC("vide") || track.handler == fourCC("soun")) {
      movie.duration = std::max(movie.duration, trackEnd(track, movie.timescale));
    }
  }
  return true;
}

MP4ReadResult readMP4(std::uint64_t fileSize, const MP4ReadFunction& read) {
  MP4ReadResult result;
  std::uint64_t offset = 0;
  while (fileSize - offset >= 8) {
    std::uint8_t header[16];
    if (const ReadStatus status = read(offset, header, 8); status != ReadStatus::Ok) {
      result.status = status;
      return result;
    }
    Cursor c(Bytes(header, 8));
    std::uint64_t size = c.u32();
    const std::uint32_t type = c.u32();
    std::uint64_t headerSize = 8;
    if (size == 1) {
      if (fileSize - offset < 16) return result;
      if (const ReadStatus status = read(offset + 8, header + 8, 8); status != ReadStatus::Ok) {
        result.status = status;
        return result;
      }
      size = Cursor(Bytes(header + 8, 8)).u64();
      headerSize = 16;
    } else if (size == 0) {
      size = fileSize - offset;
    }
    if (size < headerSize || size > fileSize - offset) return result;
    if (type == fourCC("moov")) {
      const std::uint64_t payloadSize = size - headerSize;
      if (payloadSize > kMaxMovieBoxBytes) return result;
      std::vector<std::uint8_t> payload;
      try {
        payload.resize(std::size_t(payloadSize));
      } catch (const std::bad_alloc&) {
        return result;
      }
      // An empty box is not read: read functions are never asked for no bytes.
      if (const ReadStatus status = payload.empty() ? ReadStatus::Ok
                                                    : read(offset + headerSize, payload.data(), payload.size());
          status != ReadStatus::Ok) {
        result.status = status;
        return result;
      }
      if (parseMovieBox(payload.data(), payload.size(), fileSize, result.movie)) result.status = ReadStatus::Ok;
      return result;
    }
    offset += size;
  }
  return result;
}

}  // namespace qor::media
