// Feeds arbitrary bytes as an HEVC decoder configuration record to the
// parameter-set colour reader, and as the hvcC box of an H.265 track of a
// small MP4 file (with and without a 'colr' box) to the demuxer, whose
// container then answers the track's codec string and colour. Built only
// with clang and libFuzzer (see scripts/fuzz.sh).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/media/hevc_color_info.h"
#include "engine/media/tests/hevc_track_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qor::media;
  const std::vector<std::uint8_t> record(data, data + size);
  const auto declared = parseHEVCColorInfo(record);
  for (const auto& colr : {std::optional<hevc_file::Colr>{}, std::optional(hevc_file::Colr{1, 1, 1, false})}) {
    const auto colour = hevc_file::demuxedColour(hevc_file::hevcTrackFile(record, colr));
    // A record the demuxer takes gives the stream's codes unless they are
    // unspecified, and the box's otherwise.
    if (colour && declared && declared->colorPrimaries != 2 && colour->primaries != declared->colorPrimaries) {
      __builtin_trap();
    }
  }
  return 0;
}
