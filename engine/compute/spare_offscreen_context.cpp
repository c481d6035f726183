#include "engine/compute/spare_offscreen_context.h"

#include <mutex>
#include <utility>

namespace qor::compute {

namespace {

std::mutex spareMutex;
// Reached from here until the process ends, so leak reports do not count the
// driver's memory behind it.
std::optional<BaseEGLContext::Handles>* spareSlot = new std::optional<BaseEGLContext::Handles>();

}  // namespace

void keepSpareOffscreenContext(BaseEGLContext::Handles handles) {
  {
    const std::scoped_lock lock(spareMutex);
    if (!spareSlot->has_value()) {
      *spareSlot = std::move(handles);
      return;
    }
  }
  BaseEGLContext::destroyHandles(handles);
}

std::optional<BaseEGLContext::Handles> takeSpareOffscreenContext() {
  const std::scoped_lock lock(spareMutex);
  return std::exchange(*spareSlot, std::nullopt);
}

}  // namespace qor::compute
