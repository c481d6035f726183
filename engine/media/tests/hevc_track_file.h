// A small MP4 file of one H.265 video track for the tests and the fuzzer of
// the parameter-set colour: one sample, the given decoder configuration
// record and, when given, a 'colr' box in the sample entry; and the colour
// that the demuxer gives such a file's container.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "engine/media/mp4_container.h"
#include "engine/media/video_demuxing_service.h"

namespace qor::media::hevc_file {

// Builds an MP4 file from the inside out as byte vectors, then has the demuxer read it back for
// its colour. Numbers are appended big-endian, as MP4 stores them, and a finished payload is
// wrapped in a box and joined to its siblings, so a box's size is known when its header is
// written. hevcTrackFile yields the bytes, and demuxedColour takes them and answers with the
// container's colour. The functions share no state.
inline void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int s : {24, 16, 8, 0}) out.push_back(std::uint8_t(v >> s));
}

// The size field counts its own 8 bytes of header, so a payload of 4 bytes gives 12. The type
// needs at least four characters, because four are copied whatever its length.
inline std::vector<std::uint8_t> box(const char* type, const std::vector<std::uint8_t>& payload) {
  std::vector<std::uint8_t> out;
  put32(out, std::uint32_t(payload.size() + 8));
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

inline std::vector<std::uint8_t> cat(std::initializer_list<std::vector<std::uint8_t>> parts) {
  std::vector<std::uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

struct Colr {
  std::uint8_t primaries, transfer, matrix;
  bool fullRange;
};

inline std::vector<std::uint8_t> hevcTrackFile(const std::vector<std::uint8_t>& configuration,
                                               std::optional<Colr> colr) {
  std::vector<std::uint8_t> entry(24, 0);
  entry[7] = 1;  // data reference index
  entry.insert(entry.end(), {0, 64, 0, 64});
  // The fixed part of a video sample entry is 78 bytes, with the width and height (64 by 64) at
  // bytes 24 to 27. The child boxes start right behind it, so another length would hide hvcC and
  // colr from a reader.
  entry.resize(78, 0);
  entry = cat({entry, box("hvcC", configuration)});
  if (colr) {
    // The three codes are 16-bit fields whose high byte stays 0, and the range flag is the top bit
    // of the last byte.
    entry = cat({entry, box("colr", {'n', 'c', 'l', 'x', 0, colr->primaries, 0, colr->transfer, 0, colr->matrix,
                                     std::uint8_t(colr->fullRange ? 0x80 : 0)})});
  }
  std::vector<std::uint8_t> stsd(4, 0), mdhd(12, 0), hdlr(8, 0), stsz(4, 0), stco(4, 0), stsc(4, 0), stts(4, 0),
      mvhd(12, 0);
  put32(stsd, 1);
  stsd = cat({stsd, box("hvc1", entry)});
  put32(mdhd, 30), put32(mdhd, 1), mdhd.resize(24, 0);
  hdlr.insert(hdlr.end(), {'v', 'i', 'd', 'e'}), hdlr.resize(24, 0);
  // A common size of 0 means that a table of sizes follows: one entry, 4 bytes.
  put32(stsz, 0), put32(stsz, 1), put32(stsz, 4);
  put32(stco, 1), put32(stco, 16);
  put32(stsc, 1), put32(stsc, 1), put32(stsc, 1), put32(stsc, 1);
  put32(stts, 1), put32(stts, 1), put32(stts, 1);
  put32(mvhd, 30), put32(mvhd, 1), mvhd.resize(100, 0);
  const auto stbl =
      box("stbl", cat({box("stsd", stsd), box("stts", stts), box("stsz", stsz), box("stco", stco), box("stsc", stsc)}));
  const auto trak = box("trak", box("mdia", cat({box("mdhd", mdhd), box("hdlr", hdlr), box("minf", stbl)})));
  return cat({box("ftyp", {'i', 's', 'o', 'm', 0, 0, 0, 0}), box("mdat", {0, 0, 0, 0}),
              box("moov", cat({box("mvhd", mvhd), trak}))});
}

struct TrackColour {
  std::uint16_t primaries = 0, transfer = 0, matrix = 0;
  bool fullRange = false, hdr = false;
  bool operator==(const TrackColour&) const = default;
};

// The container's colour; nothing when the file does not demux.
inline std::optional<TrackColour> demuxedColour(const std::vector<std::uint8_t>& file) {
  auto demuxer = std::make_unique<MP4Demuxer>();
  auto bytes = std::make_unique<std::byte[]>(file.size());
  std::memcpy(bytes.get(), file.data(), file.size());
  demuxer->fileData = types::Data(std::move(bytes), std::uint32_t(file.size()));
  demuxer->fileSize = file.size();
  // Taken before the move, which leaves demuxer null; the callback reads through this pointer
  // while demuxMP4 runs.
  MP4Demuxer* state = demuxer.get();
  auto result = compute::VideoDemuxingService::demuxMP4(
      std::move(demuxer), [state](std::uint64_t offset, std::uint8_t* out, std::size_t n) {
        return compute::readDemuxerBytes(*state, offset, out, n);
      });
  if (!result.hasValue()) return std::nullopt;
  // A result that holds another alternative than a container also counts as no colour.
  auto* container = std::get_if<std::unique_ptr<compute::IAVContainer>>(&result.value());
  if (container == nullptr) return std::nullopt;
  const compute::IAVContainer& c = **container;
  return TrackColour{c.getColorPrimaries(), c.getTransferCharacteristics(), c.getMatrixCoefficients(), c.isFullRange(),
                     c.isHDR()};
}

}  // namespace qor::media::hevc_file
