/*
 * Walks the top-level boxes of an MP4 file and has the provider fetch each one, except for the
 * bulk of the media data. step() goes as far as the available bytes allow; when some are missing
 * it requests them and returns Waiting, and the next call resumes at position_. boxSize works out
 * how far each box reaches, so the calls share the position, the known sizes and the probe
 * distance as state.
 */
#include "engine/resources/mp4_metadata_prefetcher.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/resources/data_provider.h"

namespace qor::compute {

namespace {

// Each byte shifts the earlier ones up by 8 bits: 00 00 01 20 gives 0x120, or 288. `count` may be
// at most 8, or the leading bytes would be shifted out.
std::uint64_t bigEndian(const std::uint8_t* bytes, int count) {
  std::uint64_t value = 0;
  for (int i = 0; i < count; ++i) value = (value << 8) | bytes[i];
  return value;
}

// Asks the provider for the range; the walk waits for it.
IAVDataPrefetcher::Step request(IResourceDataProvider& provider, std::uint64_t start, std::uint64_t end) {
  provider.readAsync(start, end, {});
  return IAVDataPrefetcher::Step::Waiting;
}

}  // namespace

void MP4MetadataPrefetcher::setTotalSize(std::uint64_t size) {
  // The first size other than zero wins; later calls change nothing.
  if (size != 0 && !totalSize_) totalSize_ = size;
}

// Returns a usable size when `answer` is empty, otherwise the step result that the walk must
// return at once. `header` must hold at least 8 bytes, and position_ must lie within the bound, or
// the subtractions below would wrap.
MP4MetadataPrefetcher::BoxSize MP4MetadataPrefetcher::boxSize(IResourceDataProvider& provider,
                                                              const std::uint8_t* header) {
  const std::uint64_t size32 = bigEndian(header, 4);
  const std::optional<std::uint64_t> bound = limit();
  std::uint64_t size = size32;
  // A size field of 1 means the real size follows the type as 64 bits. The header is then 16 bytes
  // long, so a smaller size cannot be right.
  if (size32 == 1) {
    if (!provider.isRangeAvailable(position_ + 8, position_ + 16)) return {0, request(provider, position_ + 8, position_ + 16)};
    const ByteSpan large = provider.getAvailableSpan(position_ + 8, position_ + 16);
    if (large.size() < 8) return {0, Step::Failed};
    size = bigEndian(large.data(), 8);
    if (size < 16) return {0, Step::Failed};
  } else if (size32 == 0) {
    if (!bound) {
      // The box runs to an end not known yet: probe further out each time.
      const std::uint64_t probe = std::min(position_ + probeDistance_, std::numeric_limits<std::uint64_t>::max() - 1);
      if (!provider.isRangeAvailable(probe, probe + 1)) provider.readAsync(probe, probe + 1, {});
      probeDistance_ = std::min(probeDistance_ * 2, std::uint64_t(std::numeric_limits<std::int64_t>::max()));
      return {0, Step::Waiting};
    }
    size = *bound - position_;
    if (size < 8) return {0, Step::Failed};
  } else if (size32 < 8) {
    return {0, Step::Failed};
  }
  // A box that claims to pass the end is cut to it: at position 900 with a bound of 1000, a
  // declared 500 becomes 100.
  if (bound) size = std::min(size, *bound - position_);
  return {size, std::nullopt};
}

IAVDataPrefetcher::Step MP4MetadataPrefetcher::step(IResourceDataProvider& provider) {
  if (done_) return Step::Finished;
  if (!started_) {
    const std::uint64_t size = provider.getSize();
    if (size > 0) providerSize_ = size;
    // Size 0 alone may only mean that the size is not known yet; together with a complete provider
    // it means there is nothing to walk.
    if (size == 0 && provider.isComplete()) {
      providerSize_ = 0;
      done_ = true;
      return Step::Finished;
    }
    position_ = 0;
    started_ = true;
  }
  while (true) {
    const std::optional<std::uint64_t> bound = limit();
    // Fewer than 8 bytes cannot hold a box header. With a bound of 100, position 92 is still read
    // and 93 ends the walk. The test for a bound under 8 comes first because the subtraction would
    // wrap.
    if (bound && (*bound < 8 || position_ > *bound - 8)) {
      done_ = true;
      return Step::Finished;
    }
    if (!provider.isRangeAvailable(position_, position_ + 8)) return request(provider, position_, position_ + 8);
    const ByteSpan header = provider.getAvailableSpan(position_, position_ + 8);
    if (header.size() < 8) {
      // A short header within a known bound is an error. Without a bound it marks the end of the
      // data, so the position reached becomes the total size.
      if (bound) return Step::Failed;
      totalSize_ = position_;
      done_ = true;
      return Step::Finished;
    }
    const BoxSize box = boxSize(provider, header.data());
    if (box.answer) return *box.answer;
    const bool media = std::memcmp(header.data() + 4, "mdat", 4) == 0;
    // Of an "mdat" box at most the first 20 bytes are needed, so the media data is stepped over
    // without being fetched. Other boxes must be available in full.
    const std::uint64_t needed = media ? std::min<std::uint64_t>(box.size, 20) : box.size;
    if (!provider.isRangeAvailable(position_, position_ + needed)) return request(provider, position_, position_ + needed);
    // An unsigned sum that wraps would send the walk backwards. Sizes from boxSize are at least 8,
    // so each round that passes this test moves on and the loop cannot stall.
    if (position_ + box.size < position_) return Step::Failed;
    position_ += box.size;
    if (bound && position_ >= *bound) {
      done_ = true;
      return Step::Finished;
    }
  }
}

}  // namespace qor::compute
