/*
 * Turns a run of AAC frames into one finished file in memory, giving each frame the same duration.
 */
#include "engine/media/mp4_audio_muxer.h"

#include <array>
#include <string_view>

#include "engine/media/mp4_muxer.h"

namespace qor::media {

std::vector<std::uint8_t> muxAacTrack(const AacTrack& track, std::span<const std::vector<std::uint8_t>> frames) {
  std::uint64_t payload = 0;
  for (const auto& frame : frames) payload += frame.size();
  // The payload cap is 4026531840 bytes, which leaves 268435456 bytes below 4 GiB for everything
  // that is not sample data.
  if (frames.empty() || track.sampleRate == 0 || track.config.size() > 100 || payload > 0xf0000000ull) return {};
  static constexpr std::array<std::string_view, 4> kBrands = {"M4A ", "M4A ", "isom", "mp42"};
  Mp4Muxer muxer(kBrands);
  muxer.setAudioTrack({0x40, track.sampleRate, track.channels, track.averageBitrate, track.config});
  for (const auto& frame : frames) muxer.writeAudioSample(frame, track.frameDuration);
  auto file = muxer.close();
  // A muxer error also comes back as an empty vector.
  return file.hasValue() ? std::move(file).value() : std::vector<std::uint8_t>{};
}

}  // namespace qor::media
