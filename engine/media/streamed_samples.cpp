/*
 * Decides whether sample bytes can be read now, and asks the data provider for those that are
 * missing. Files in memory are answered from their size alone. For streamed files a caller repeats
 * the await calls until they stop returning Coming; no progress is kept here between calls.
 */
#include "engine/media/streamed_samples.h"

#include <algorithm>
#include <memory>

#include "engine/media/av_container.h"

namespace qor::media {

namespace {

// Saturates at the largest 64-bit value, since a wrapped sum would turn the limit into a tiny
// offset.
std::uint64_t aheadOf(std::uint64_t at) {
  return at > ~std::uint64_t(0) - kMaxSampleReadAhead ? ~std::uint64_t(0) : at + kMaxSampleReadAhead;
}

}  // namespace

SampleArrival awaitSampleBytes(const compute::IAVContainer& container, std::uint64_t offset, std::uint64_t size,
                               std::uint64_t aheadEnd) {
  const types::Data& data = container.getData();
  if (!container.isStreamed()) {
    // Comparing size with what is left after offset avoids a sum that could overflow.
    return offset <= data.size && size <= data.size - offset ? SampleArrival::Here : SampleArrival::Lost;
  }
  const auto provider = container.getDataProvider();
  // A size not known yet bounds nothing.
  const std::uint64_t total = provider->getSize() > 0 ? provider->getSize() : ~std::uint64_t(0);
  // A failed stream loses even ranges that had arrived. Past this check offset + size cannot
  // overflow.
  if (provider->hasFailed() || offset > total || size > total - offset) return SampleArrival::Lost;
  const std::uint64_t end = offset + size;
  if (size == 0 || provider->isRangeAvailable(offset, end)) return SampleArrival::Here;
  // Tested after availability: a complete provider still serves what it has, but nothing more will
  // come.
  if (provider->isComplete()) return SampleArrival::Lost;
  // For 500 bytes at 1000, an aheadEnd of 0 asks up to 1500, and an unlimited one up to 4195804,
  // or the file's end if sooner.
  provider->prefetch(offset, std::min({std::max(end, aheadEnd), aheadOf(end), total}));
  return SampleArrival::Coming;
}

SampleArrival awaitTrackPackets(const compute::IAVContainer& container, std::int32_t track, double start,
                                double end) {
  if (!container.isStreamed()) return SampleArrival::Here;
  const AudioTrackInfo info = container.getAudioTrack(track);
  // Without a rate no packet has a time: the reader reports it.
  if (info.sampleRate < 1) return SampleArrival::Here;
  const double rate = double(info.sampleRate);
  for (std::int32_t i = 0; i < info.numAudioPackets; ++i) {
    const compute::AVSampleLocation packet = container.getAudioTrackPacketLocation(i, track);
    const double t0 = double(packet.presentationTime) / rate;
    // A packet ending exactly at start is skipped. At 48000 Hz, one at 48000 lasting 1024 covers
    // 1.0 to about 1.021 s.
    if (t0 + double(packet.duration) / rate <= start) continue;
    // Stopping here relies on packets being listed in time order.
    if (t0 >= end) break;
    // The unlimited aheadEnd leaves the read-ahead limit to decide how much following data is
    // requested. A negative packet size counts as empty.
    const SampleArrival arrival =
        awaitSampleBytes(container, packet.offset, std::uint64_t(std::max(packet.size, 0)), ~std::uint64_t(0));
    if (arrival != SampleArrival::Here) return arrival;
  }
  return SampleArrival::Here;
}

bool holdsLengthPrefixedUnits(std::span<const std::uint8_t> bytes, std::int32_t lengthSize) {
  if (lengthSize < 1 || lengthSize > 4 || bytes.empty()) return false;
  const std::size_t prefix = std::size_t(lengthSize);
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (bytes.size() - at < prefix) return false;
    std::size_t length = 0;
    for (std::size_t k = 0; k < prefix; ++k) length = (length << 8) | bytes[at + k];
    at += prefix;
    // The length tests come first, so that bytes[at] exists when its top bit is read. With 4-byte
    // lengths, 00 00 00 02 65 88 passes.
    if (length == 0 || length > bytes.size() - at || (bytes[at] & 0x80) != 0) return false;
    at += length;
  }
  return true;
}

void prefetchSampleBytes(const compute::IAVContainer& container, std::uint64_t start, std::uint64_t end) {
  if (!container.isStreamed() || end <= start) return;
  const auto provider = container.getDataProvider();
  if (provider->hasFailed() || provider->isComplete()) return;
  const std::uint64_t total = provider->getSize() > 0 ? provider->getSize() : ~std::uint64_t(0);
  // Here the limit counts from start, so one call asks for at most 4 MiB in all.
  provider->prefetch(start, std::min({end, aheadOf(start), total}));
}

}  // namespace qor::media
