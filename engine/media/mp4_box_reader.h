// The MP4 (ISO base media file) box reader: the movie header and, per
// track, everything the demuxer needs (handler, sample entry and decoder
// configuration, display matrix, colour, edit list and the per-sample
// tables). Bytes are read through a callback, so a file that arrives by
// ranges is read as far as its bytes are there.
//
// Every size the file states is checked before it is used: a box lies
// within its parent and the file (32- and 64-bit sizes), entry counts times
// entry sizes lie within their box, a sample lies within the file, and no
// allocation is sized by a count before those checks. A track has at most
// kMaxSamplesPerTrack samples.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qor::media {

inline constexpr std::uint32_t kMaxSamplesPerTrack = 1u << 22;
// The largest movie box read into memory.
inline constexpr std::uint64_t kMaxMovieBoxBytes = std::uint64_t(256) << 20;

enum class ReadStatus : std::uint8_t {
  Ok,
  // The bytes are not there yet; they have been asked for.
  NotReady,
  // The range lies outside the file or cannot be read at all.
  Failed,
};
// Copies `size` bytes at `offset` into `destination`; never asked for none.
using MP4ReadFunction = std::function<ReadStatus(std::uint64_t offset, std::uint8_t* destination, std::size_t size)>;

struct MP4EditList {
  std::uint32_t entryCount = 0;
  std::uint64_t firstSegmentDuration = 0;  // movie timescale
  std::int64_t firstMediaTime = 0;         // track timescale; -1 an empty edit
};

struct MP4ColorInfo {
  bool present = false;
  std::uint16_t primaries = 0;
  std::uint16_t transfer = 0;
  std::uint16_t matrix = 0;
  bool fullRange = false;
};

struct MP4Track {
  std::uint32_t handler = 0;      // 'vide', 'soun', ...
  std::uint32_t sampleEntry = 0;  // 'avc1', 'hvc1', 'mp4a', ...
  std::uint8_t objectType = 0;    // 0x21 H.264, 0x23 H.265, 0x40 AAC, 0x6B MP3; 0 unknown
  std::vector<std::uint8_t> decoderConfig;  // avcC, hvcC or AudioSpecificConfig payload
  std::uint32_t timescale = 0;
  std::uint64_t duration = 0;
  std::string language;  // three letters, empty when none is given
  // tkhd: a, b, u, c, d, v, x, y, w; 16.16 values (u, v, w from 2.30).
  std::array<float, 9> matrix{1, 0, 0, 0, 1, 0, 0, 0, 1};
  float tkhdWidth = 0;
  float tkhdHeight = 0;
  std::int32_t width = 0;  // visual sample entry
  std::int32_t height = 0;
  std::int32_t channels = 0;  // audio sample entry
  std::int32_t sampleRate = 0;
  MP4ColorInfo color;
  MP4EditList editList;

  // Per sample in decode order.
  std::vector<std::uint32_t> sizes;
  std::vector<std::uint64_t> offsets;
  std::vector<std::uint64_t> decodeTimes;
  std::vector<std::uint32_t> durations;
  std::vector<std::int64_t> compositionTimes;  // empty without composition offsets
  // Composition times (else decode times) in ascending order.
  std::vector<std::int64_t> sortedPresentationTimes;
  // 0-based sample indexes, ascending; empty when the file declares none.
  std::vector<std::uint32_t> syncSamples;

  std::uint32_t sampleCount() const { return std::uint32_t(sizes.size()); }
};

struct MP4Movie {
  std::uint32_t timescale = 0;
  std::uint64_t duration = 0;
  std::vector<MP4Track> tracks;
};

struct MP4ReadResult {
  ReadStatus status = ReadStatus::Failed;
  MP4Movie movie;  // set with Ok
};

// Finds the movie box of a file of `fileSize` bytes and reads it.
MP4ReadResult readMP4(std::uint64_t fileSize, const MP4ReadFunction& read);

// Reads a movie box payload held in memory, for a file of `fileSize` bytes
// (sample offsets are checked against it). False for a malformed box.
bool parseMovieBox(const std::uint8_t* data, std::size_t size, std::uint64_t fileSize, MP4Movie& movie);

constexpr std::uint32_t fourCC(const char (&code)[5]) {
  return (std::uint32_t(std::uint8_t(code[0])) << 24) | (std::uint32_t(std::uint8_t(code[1])) << 16) |
         (std::uint32_t(std::uint8_t(code[2])) << 8) | std::uint32_t(std::uint8_t(code[3]));
}

}  // namespace qor::media
