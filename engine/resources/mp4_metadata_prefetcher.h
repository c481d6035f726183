// Walks the top-level boxes of an MP4 file from its start and has the
// provider fetch every box but "mdat" whole, and of each "mdat" only its
// first bytes, so that the file's "moov" is there wherever it lies before
// media data is streamed on demand.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/resources/av_data_prefetcher.h"

namespace qor::compute {

class MP4MetadataPrefetcher final : public IAVDataPrefetcher {
 public:
  // How far past a box that runs to the unknown end of the file the first
  // probe for that end goes; each further probe doubles it.
  static constexpr std::uint64_t kFirstProbeDistance = 100ull << 20;

  Step step(IResourceDataProvider& provider) override;
  bool isDone() const override { return done_; }
  std::optional<std::uint64_t> getTotalSize() const override { return totalSize_; }
  void setTotalSize(std::uint64_t size) override;
  void reset() override { *this = MP4MetadataPrefetcher(); }
  std::uint64_t currentOffset() const override { return position_; }

 private:
  std::optional<std::uint64_t> limit() const { return totalSize_ ? totalSize_ : providerSize_; }
  // The size of the box at position_, or the step's answer when it cannot be
  // had yet.
  struct BoxSize {
    std::uint64_t size = 0;
    std::optional<Step> answer;
  };
  BoxSize boxSize(IResourceDataProvider& provider, const std::uint8_t* header);

  std::uint64_t position_ = 0;
  std::optional<std::uint64_t> providerSize_;
  std::optional<std::uint64_t> totalSize_;
  std::uint64_t probeDistance_ = kFirstProbeDistance;
  bool done_ = false;
  bool started_ = false;
};

}  // namespace qor::compute
