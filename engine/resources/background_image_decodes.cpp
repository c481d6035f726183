/*
 * Keeps one decode job per URI in a map that pixelsReady() fills and preUpdate() empties. Each job
 * takes a slot, decodes the bitmap and then builds the mipmaps, and its future tells the engine
 * thread when it has ended. Jobs that lose their URI move to a second list, because destroying a
 * std::async future blocks until its thread ends.
 */
#include "engine/resources/background_image_decodes.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <string>
#include <utility>
#include <vector>

#include "engine/entities/entities_service.h"
#include "engine/gfx/scale/image.h"
#include "engine/resources/waiting_blocks.h"
#include "engine/utils/background_priority.h"
#include "engine/utils/usable_cores.h"

namespace qor::compute {

namespace {

bool hasEnded(const std::future<void>& job) { return job.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }

}  // namespace

BackgroundImageDecodes::BackgroundImageDecodes(entities::SceneEntitiesService& scene)
    : scene_(scene), slots_(std::make_shared<DecodeSlots>(utils::usableCores() + 1)) {}

BackgroundImageDecodes::~BackgroundImageDecodes() = default;

// Leaves the job with an invalid future, so the caller must erase its entry before hasEnded() can
// see it.
void BackgroundImageDecodes::abandon(Job& job) { abandoned_.push_back(std::move(job.decoded)); }

bool BackgroundImageDecodes::pixelsReady(const std::string& uri, const std::shared_ptr<gfx::Image>& image) {
  if (!image) return true;
  const auto found = jobs_.find(uri);
  // The job goes on to the mipmaps after the pixels: it has ended only once
  // both are there.
  if (found != jobs_.end() && found->second.image == image) return hasEnded(found->second.decoded);
  // Either threshold is enough for a job: 1920 x 1080 is 2073600 pixels, below 2097152, so such a
  // picture in a 900 KB file is left to the caller, while a 2 MB file starts one.
  if (image->hasDecodeEnded() || (image->decodeWork() < kMinimumWork && image->encodedSize() < kMinimumEncodedBytes)) {
    return true;
  }
  if (found != jobs_.end()) {
    abandon(found->second);
    jobs_.erase(found);
  }
  // The old entry must be gone by now: emplace would not replace it, and the refused job's future
  // would block here.
  try {
    // The mipmaps too: a picture this large is mostly drawn smaller.
    jobs_.emplace(uri, Job{image, std::async(std::launch::async, [image, slots = slots_] {
                             utils::runAsBackgroundWork();
                             const DecodeSlots::Held slot(*slots);
                             if (image->bitmap() != nullptr) (void)image->mipmaps();
                           })});
  } catch (const std::system_error&) {
    // No thread to be had: the caller decodes.
    return true;
  }
  return false;
}

bool BackgroundImageDecodes::isDecoding(const std::string& uri) const {
  const auto found = jobs_.find(uri);
  return found != jobs_.end() && !hasEnded(found->second.decoded);
}

void BackgroundImageDecodes::preUpdate() {
  std::erase_if(abandoned_, [](const std::future<void>& job) { return hasEnded(job); });
  std::vector<std::string> ended;
  for (auto it = jobs_.begin(); it != jobs_.end();) {
    if (!hasEnded(it->second.decoded)) {
      ++it;
      continue;
    }
    ended.push_back(it->first);
    it = jobs_.erase(it);
  }
  if (ended.empty()) return;
  resource::wakeWaitingBlocks(
      scene_.registry, [&ended](const std::string& awaited) { return std::ranges::find(ended, awaited) != ended.end(); });
}

// Abandoned jobs do not count, as no block is woken for them; a later preUpdate() drops them.
bool BackgroundImageDecodes::hasHookWork() const { return !jobs_.empty(); }

void BackgroundImageDecodes::reset() {
  for (auto& [uri, job] : jobs_) abandon(job);
  jobs_.clear();
}

}  // namespace qor::compute
