// The loading of a container whose frames are decoded or whose document is
// parsed when it loads (GIF, animated PNG, Lottie) from a file large enough
// that this would hold up the engine thread for frames on end: it runs on a
// thread of its own over its own reference to the file's bytes, and its
// owner polls it once a frame. Destroying a load that still runs waits for
// it to end.
#pragma once

#include <cstddef>
#include <future>
#include <memory>
#include <optional>

#include "engine/gfx/codec/image_decoding.h"
#include "engine/media/av_container.h"
#include "engine/resources/resource.h"
#include "engine/result/result.h"

namespace qor::compute {

class BackgroundContainerLoad {
 public:
  // Files of a container type decoded at load from this size on.
  static constexpr std::size_t kMinimumSize = std::size_t(256) << 10;
  // The bytes of the ready resource when it is loaded this way.
  static std::optional<types::Data> wanted(const resource::Resource& resource);

  BackgroundContainerLoad(types::MimeType mimeType, types::Data bytes, const gfx::DecodeLimits& limits);
  BackgroundContainerLoad(const BackgroundContainerLoad&) = delete;
  BackgroundContainerLoad& operator=(const BackgroundContainerLoad&) = delete;
  ~BackgroundContainerLoad();

  // Nothing while the load runs; then its outcome, once.
  std::optional<Result<std::shared_ptr<IAVContainer>>> poll();

 private:
  std::future<Result<std::shared_ptr<IAVContainer>>> outcome_;
};

}  // namespace qor::compute
