/*
 * Picks out the resources worth loading away from the engine thread, runs loadContainerBytes in an
 * asynchronous task and hands over its result. The future is the only state: while it is valid, an
 * outcome is still to be collected.
 */
#include "engine/media/background_container_load.h"

#include <chrono>

#include "engine/media/container_loading.h"

namespace qor::compute {

std::optional<types::Data> BackgroundContainerLoad::wanted(const resource::Resource& resource) {
  if (resource.state != resource::ResourceState::Ready || !resource.data) return std::nullopt;
  if (resource.mimeType != types::MimeType::ImageGif && resource.mimeType != types::MimeType::ImageApng &&
      resource.mimeType != types::MimeType::Json) {
    return std::nullopt;
  }
  auto data = resource.data->getData();
  // The limit is 256 << 10 = 262144 bytes; a file one byte smaller is refused, as is one whose
  // data cannot be had.
  if (!data.hasValue() || data.value().size < kMinimumSize) return std::nullopt;
  return data.value();
}

// std::launch::async is needed: a deferred task would never become ready under the zero-length
// wait in poll.
BackgroundContainerLoad::BackgroundContainerLoad(types::MimeType mimeType, types::Data bytes,
                                                 const gfx::DecodeLimits& limits)
    : outcome_(std::async(std::launch::async, [mimeType, bytes = std::move(bytes), limits] {
        return loadContainerBytes(mimeType, bytes, limits);
      })) {}

BackgroundContainerLoad::~BackgroundContainerLoad() {
  if (outcome_.valid()) outcome_.wait();
}

std::optional<Result<std::shared_ptr<IAVContainer>>> BackgroundContainerLoad::poll() {
  // get() leaves the future invalid, so validity is tested first; waiting on an invalid future is
  // undefined.
  if (!outcome_.valid() || outcome_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return std::nullopt;
  return outcome_.get();
}

}  // namespace qor::compute
