/*
 * Keeps images in two structures that change together: `order_` lists frame indices from most to
 * least recently used, and `entries_` holds each image with its place in that list. `bytes_` stays
 * the sum of the entries' sizes.
 */
#include "engine/media/frame_cache.h"

#include <cmath>
#include <limits>

namespace qor::media {

std::shared_ptr<gfx::Image> FrameCache::find(std::size_t index) {
  auto it = entries_.find(index);
  if (it == entries_.end()) return nullptr;
  // Splicing relinks the node without invalidating iterators, so the stored position stays right.
  order_.splice(order_.begin(), order_, it->second.position);
  return it->second.image;
}

std::shared_ptr<gfx::Image> FrameCache::peek(std::size_t index) const {
  auto it = entries_.find(index);
  return it == entries_.end() ? nullptr : it->second.image;
}

void FrameCache::add(std::size_t index, std::shared_ptr<gfx::Image> image) {
  if (!image || entries_.contains(index)) return;
  const std::uint64_t bytes = std::uint64_t(image->width()) * std::uint64_t(image->height()) * 4;
  // With a budget of 1000, a 10x10 image (400 bytes) evicts until at most 600 are held.
  while (!order_.empty() && bytes_ + bytes > budget_) {
    const std::size_t victim = order_.back();
    order_.pop_back();
    bytes_ -= entries_[victim].bytes;
    entries_.erase(victim);
  }
  order_.push_front(index);
  entries_.emplace(index, Entry{order_.begin(), std::move(image), bytes});
  bytes_ += bytes;
}

std::size_t frameAtTime(const std::vector<FrameInterval>& timeline, double time, std::size_t outside) {
  const double ms = time * 1000.0;
  // The negated range also catches NaN; converting a value outside it to int32 would be undefined.
  if (!(ms >= double(std::numeric_limits<std::int32_t>::min()) && ms <= double(std::numeric_limits<std::int32_t>::max()))) {
    return outside;
  }
  const auto t = std::int32_t(ms);
  for (std::size_t i = 0; i < timeline.size(); ++i) {
    if (timeline[i].startMs <= t && t < timeline[i].endMs) return i;
  }
  return outside;
}

}  // namespace qor::media
