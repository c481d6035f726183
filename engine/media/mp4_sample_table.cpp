#include "engine/media/mp4_sample_table.h"

#include <algorithm>
#include <limits>

#include "engine/media/mp4_sample_description.h"

namespace qor::media::mp4box {

namespace {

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

}  // namespace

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

}  // namespace qor::media::mp4box
