// The bytes of a container's samples when its file is read by ranges: a
// reader asks whether a sample's bytes are there, and the missing ones are
// asked of the data provider (with what follows them, up to a limit) until
// they arrive or the stream fails. Engine thread only, like the provider.
#pragma once

#include <cstdint>
#include <span>

namespace qor::compute {
class IAVContainer;
}

namespace qor::media {

enum class SampleArrival : std::uint8_t {
  // The bytes can be read now (a file in memory always has them).
  Here,
  // They have been asked for.
  Coming,
  // They will not come: the stream failed, or the range lies outside a
  // file that has every byte it will get.
  Lost,
};

// The most a single call asks for beyond the sample itself.
inline constexpr std::uint64_t kMaxSampleReadAhead = 4ull << 20;

// Whether the `size` bytes at `offset` have arrived; when they have not,
// asks for [offset, max(offset + size, aheadEnd)), at most
// kMaxSampleReadAhead past the sample's end.
SampleArrival awaitSampleBytes(const compute::IAVContainer& container, std::uint64_t offset, std::uint64_t size,
                               std::uint64_t aheadEnd = 0);

// Whether the bytes of the packets of audio track `track` (counted among
// the audio tracks) that sound in [start, end) seconds have all arrived;
// the first missing one is asked for with what follows it.
SampleArrival awaitTrackPackets(const compute::IAVContainer& container, std::int32_t track, double start,
                                double end);

// Whether `bytes` are NAL units behind big-endian lengths of `lengthSize`
// bytes (1 to 4) that fill them exactly, none empty and each with its
// forbidden bit clear: what every H.264 and H.265 sample of an MP4 file
// is, and what bytes from elsewhere hardly ever are.
bool holdsLengthPrefixedUnits(std::span<const std::uint8_t> bytes, std::int32_t lengthSize);

// Asks for [start, end) of a file read by ranges without waiting for it,
// as far as kMaxSampleReadAhead (the bytes a reader will need soon).
void prefetchSampleBytes(const compute::IAVContainer& container, std::uint64_t start, std::uint64_t end);

}  // namespace qor::media
