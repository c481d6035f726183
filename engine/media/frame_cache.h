// The composed frames of a frame sequence (GIF, animated PNG) kept by
// frame index up to a byte budget, the least recently used going first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/gfx/scale/image.h"

namespace qor::media {

class FrameCache {
 public:
  explicit FrameCache(std::uint64_t budget) : budget_(budget) { entries_.max_load_factor(1.0f); }
  // A hit becomes the most recently used.
  std::shared_ptr<gfx::Image> find(std::size_t index);
  // Without touching the order.
  std::shared_ptr<gfx::Image> peek(std::size_t index) const;
  // Evicts from the back until the image fits; an image beyond the whole
  // budget is still kept once everything else is gone.
  void add(std::size_t index, std::shared_ptr<gfx::Image> image);
  std::uint64_t cachedBytes() const { return bytes_; }
  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    std::list<std::size_t>::iterator position;
    std::shared_ptr<gfx::Image> image;
    std::uint64_t bytes = 0;
  };
  std::uint64_t budget_;
  std::uint64_t bytes_ = 0;
  std::list<std::size_t> order_;
  std::unordered_map<std::size_t, Entry> entries_;
};

// The frame of a timeline of back-to-back intervals [start, end) in
// milliseconds for `time` seconds; `outside` when none holds it.
struct FrameInterval {
  std::int32_t startMs = 0;
  std::int32_t endMs = 0;
};
std::size_t frameAtTime(const std::vector<FrameInterval>& timeline, double time, std::size_t outside);
// Why an animation whose frame delays do not fit the timeline is refused.
inline constexpr const char* kTimelineTooLong = "the frame delays add up to more than 2147483647 ms (24.8 days)";

}  // namespace qor::media
