// Feeds arbitrary bytes to the MP4 box reader and, when it reads a movie,
// to the demuxer's analysis and the container's lookups, once with the file
// in memory and once from a provider that serves only ranges it was asked
// for before. Built only with clang and libFuzzer (see scripts/fuzz.sh).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/media/mp4_container.h"
#include "engine/media/video_demuxing_service.h"

namespace {

using namespace qor;

void exercise(const compute::IAVContainer& container) {
  if (container.hasVideo()) {
    const std::int32_t n = container.getVideoFrameCount();
    for (double t : {0.0, 0.5, 1e9, -3.0}) (void)container.getVideoFrameIndexAtTime(t, 30.0f);
    for (std::int32_t i = 0; i < n && i < 64; ++i) {
      (void)container.getVideoSample(i);
      (void)container.getKeyframeAtOrBefore(i);
      (void)container.getNextKeyframe(i);
    }
    (void)container.getDisplayWidth();
  }
  for (std::int32_t t = 0; t < (container.hasAudio() ? container.getAudioTrackCount() : 0); ++t) {
    const AudioTrackInfo info = container.getAudioTrack(t);
    for (std::int32_t i = 0; i < info.numAudioPackets && i < 16; ++i) (void)container.getAudioTrackPacket(i, t);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto bytes = std::make_unique<std::byte[]>(size);
  std::memcpy(bytes.get(), data, size);
  auto demuxer = std::make_unique<media::MP4Demuxer>();
  demuxer->fileData = types::Data(std::move(bytes), std::uint32_t(size));
  demuxer->fileSize = size;
  media::MP4Demuxer* state = demuxer.get();
  auto result = compute::VideoDemuxingService::demuxMP4(
      std::move(demuxer), [state](std::uint64_t offset, std::uint8_t* out, std::size_t n) {
        return compute::readDemuxerBytes(*state, offset, out, n);
      });
  if (result.hasValue()) {
    if (auto* container = std::get_if<std::unique_ptr<compute::IAVContainer>>(&result.value())) exercise(**container);
  }
  // Served in pieces: every read of a range not seen before is "not ready".
  std::vector<bool> seen(size + 1, false);
  const auto pieces = [&](std::uint64_t offset, std::uint8_t* out, std::size_t n) {
    if (offset > size || n > size - offset) return media::ReadStatus::Failed;
    if (!seen[offset]) {
      seen[offset] = true;
      return media::ReadStatus::NotReady;
    }
    std::memcpy(out, data + offset, n);
    return media::ReadStatus::Ok;
  };
  for (int attempt = 0; attempt < 64; ++attempt) {
    if (media::readMP4(size, pieces).status != media::ReadStatus::NotReady) break;
  }
  return 0;
}
