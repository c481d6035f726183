/*
 * Walks the top-level boxes of a file through a read callback until it meets the movie box, loads
 * that box whole and parses it from memory. Parsing goes down from movie to track to media, and
 * each level fills the same MP4Track before the sample tables are read. Nothing is kept between
 * calls, so after NotReady the caller runs readMP4 again from the start. A malformed track fails
 * the whole movie.
 */
#include "engine/media/mp4_box_reader.h"

#include <algorithm>
#include <limits>
#include <span>

#include "engine/media/mp4_box_cursor.h"
#include "engine/media/mp4_sample_table.h"

namespace qor::media {

namespace {

using mp4box::Bytes;
using mp4box::Cursor;
using mp4box::findBox;
using mp4box::forEachBox;
using mp4box::readSampleTable;

// The cast to signed comes first so that negative values survive: 0x00010000 gives 1.0 and
// 0xFFFF0000 gives -1.0.
float fixed16(std::uint32_t v) { return float(std::int32_t(v)) / 65536.0f; }
float fixed30(std::uint32_t v) { return float(std::int32_t(v)) / 1073741824.0f; }

bool readTrackHeader(Bytes payload, MP4Track& track) {
  Cursor c(payload);
  const std::uint8_t version = c.u8();
  c.skip(3);
  // Version 1 stores the two times and the duration in 64 bits, so 32 bytes are skipped instead of
  // 20. The cursor remembers a failed skip, so one check at the end covers all reads.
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
  // Three letters of 5 bits each, offset by 0x60: 0x15C7 splits into 5, 14 and 7, which is "eng".
  // The values 0 and 0x7FFF leave the language empty.
  if (language != 0 && language != 0x7FFF) {
    for (int shift : {10, 5, 0}) track.language.push_back(char(((language >> shift) & 0x1F) + 0x60));
  }
  return true;
}

// Only the first entry is read; entryCount still tells the caller whether there are more.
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
    // Going through a signed 32-bit type keeps 0xFFFFFFFF as -1, the mark of an empty edit,
    // instead of 4294967295.
    track.editList.firstMediaTime = std::int32_t(c.u32());
  }
  return c.ok();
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
  // A track without a sample table is accepted and simply has no samples.
  if (!findBox(mdia, fourCC("minf"), minf) || !findBox(minf, fourCC("stbl"), stbl)) return true;
  return readSampleTable(stbl, fileSize, track);
}

bool readTrack(Bytes trak, std::uint64_t fileSize, MP4Track& track) {
  bool sound = true;
  // The visitor always answers true and records failures in `sound`, so a false from the walk
  // itself means a broken box layout.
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
  // The product can need more than 64 bits, so it is formed in 128 and clamped. A track ending at
  // tick 180000 with 90000 ticks per second ends at 1200 in a movie timescale of 600.
  const unsigned __int128 end =
      (unsigned __int128)(track.decodeTimes.back() + track.durations.back()) * timescale / track.timescale;
  return end > std::numeric_limits<std::uint64_t>::max() ? std::numeric_limits<std::uint64_t>::max()
                                                          : std::uint64_t(end);
}

}  // namespace

// On false, `movie` may already hold the header values and the tracks read before the bad one.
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
      // The header's duration is only ever raised: 1000 becomes 1200 when an audio or video track
      // ends at 1200.
      movie.duration = std::max(movie.duration, trackEnd(track, movie.timescale));
    }
  }
  return true;
}

MP4ReadResult readMP4(std::uint64_t fileSize, const MP4ReadFunction& read) {
  MP4ReadResult result;
  std::uint64_t offset = 0;
  // Each accepted box is at least 8 bytes and ends within the file, so the offset advances and
  // this subtraction cannot wrap.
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
      // The status starts as Failed, so the plain returns in this loop report a malformed or
      // unusable file.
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
      // The stated size is checked before the buffer is allocated, since it comes straight from
      // the file.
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
      // The first movie box decides the result; later boxes are not looked at.
      return result;
    }
    offset += size;
  }
  return result;
}

}  // namespace qor::media
