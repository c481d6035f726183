#include "engine/resources/background_image_decodes.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <utility>

#include "engine/entities/entities_service.h"
#include "engine/gfx/image.h"
#include "engine/model/designblocks/block_state_components.h"

namespace qor::compute {

namespace {

bool hasEnded(const std::future<void>& job) { return job.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }

}  // namespace

BackgroundImageDecodes::BackgroundImageDecodes(entities::SceneEntitiesService& scene) : scene_(scene) {}

BackgroundImageDecodes::~BackgroundImageDecodes() = default;

void BackgroundImageDecodes::abandon(Job& job) { abandoned_.push_back(std::move(job.decoded)); }

bool BackgroundImageDecodes::pixelsReady(const std::string& uri, const std::shared_ptr<gfx::Image>& image) {
  if (!image) return true;
  const auto found = jobs_.find(uri);
  // The job goes on to the mipmaps after the pixels: it has ended only once
  // both are there.
  if (found != jobs_.end() && found->second.image == image) return hasEnded(found->second.decoded);
  if (image->hasDecodeEnded() || image->decodeWork() < kMinimumWork) return true;
  if (found != jobs_.end()) {
    abandon(found->second);
    jobs_.erase(found);
  }
  try {
    // The mipmaps too: a picture this large is mostly drawn smaller.
    jobs_.emplace(uri, Job{image, std::async(std::launch::async, [image] {
                             if (image->bitmap() != nullptr) (void)image->mipmaps();
                           })});
  } catch (const std::system_error&) {
    // No thread to be had: the caller decodes.
    return true;
  }
  return false;
}

void BackgroundImageDecodes::postUpdate() {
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
  auto& registry = scene_.registry;
  auto* waiting = registry.findStorage<designblocks::WaitingOnResource>();
  if (waiting == nullptr || waiting->empty()) return;
  std::vector<ecs::Entity> woken;
  for (std::size_t pos = waiting->size(); pos > 0; --pos) {
    const ecs::Entity block = waiting->at(pos - 1);
    if (std::ranges::find(ended, waiting->get(block).uri) != ended.end()) woken.push_back(block);
  }
  for (const ecs::Entity block : woken) {
    registry.remove<designblocks::WaitingOnResource>(block);
    registry.getOrEmplace<designblocks::PendingDoneTag>(block);
  }
}

bool BackgroundImageDecodes::hasHookWork() const { return !jobs_.empty(); }

void BackgroundImageDecodes::reset() {
  for (auto& [uri, job] : jobs_) abandon(job);
  jobs_.clear();
}

}  // namespace qor::compute
