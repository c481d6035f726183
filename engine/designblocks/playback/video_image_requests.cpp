#include "engine/designblocks/playback/video_image_requests.h"

#include <utility>
#include <variant>

#include "engine/core/service_registry.h"
#include "engine/designblocks/playback/media_request_serving.h"
#include "engine/designblocks/playback/video_decoding_failure.h"
#include "engine/entities/entities_service.h"
#include "engine/gfx/scale/image.h"
#include "engine/media/load_failure_text.h"
#include "engine/media/video_frame_reader.h"
#include "engine/model/compute/video_fill_image_request.h"
#include "engine/model/designblocks/fill_props.h"

namespace qor::editor {

namespace {

using compute::VideoFillImageRequest;

// Hands the error to the request, at the index of the frame it waits
// for, and removes the request.
void failFrameRequest(ecs::Registry& registry, ecs::Entity fill, Error error) {
  const std::int32_t index = registry.get<VideoFillImageRequest>(fill).frameIndex;
  if (auto callback = takeRequestCallback<VideoFillImageRequest>(registry, fill)) {
    callback(std::move(error), gfx::Matrix(), index);
  }
}

// A video that loaded but cannot be decoded fails its fill, so that
// whoever waits for its frames stops.
void failDecoding(core::ServiceRegistry& services, ecs::Registry& registry, ecs::Entity fill, const std::string& uri,
                  Error error) {
  // The decoder tells what it missed; the file's earlier failure, why (its
  // own words again when an earlier request failed so).
  std::string reason = compute::loadFailureReason(services, uri);
  if (reason == decodingFailureReason(error)) reason.clear();
  failVideoDecoding(services, registry, fill, uri, error);
  failFrameRequest(registry, fill, compute::withContext(std::move(error), compute::failureText(reason, uri)));
}

// True once the request has its decoder; false while the video loads or
// when the request ended.
bool openDecoder(core::ServiceRegistry& services, ecs::Registry& registry, ecs::Entity fill, const std::string& uri) {
  auto opening = codec::VideoFrameReader::open(services, uri);
  if (std::holds_alternative<codec::VideoFrameReader::Loading>(opening)) return false;
  auto& opened = std::get<Result<std::unique_ptr<codec::VideoFrameReader>>>(opening);
  if (!opened.hasValue()) {
    if (opened.error().contains(ErrorId::EDITOR_VIDEO_FETCH_FAILED)) {
      failFrameRequest(registry, fill, opened.error());
    } else {
      failDecoding(services, registry, fill, uri, opened.error());
    }
    return false;
  }
  std::shared_ptr<codec::VideoFrameReader> reader = std::move(opened).value();
  registry.patch<VideoFillImageRequest>(fill, [&](VideoFillImageRequest& request) {
    request.decoderHandle = std::move(reader);
    request.uri = uri;
  });
  return true;
}

void serveFrameRequest(core::ServiceRegistry& services, ecs::Registry& registry, ecs::Entity fill) {
  const std::string uri = registry.get<designblocks::VideoFillSource>(fill).currentURI;
  const VideoFillImageRequest& request = registry.get<VideoFillImageRequest>(fill);
  // A fill given another video ends its request rather than mixing frames
  // of two videos.
  if (givenAnotherSource(request.decoderHandle ? &request.uri : nullptr, uri)) {
    return failFrameRequest(registry, fill, Error(ErrorId::MEDIA_VIDEO_FETCH_FAILED));
  }
  if (!request.decoderHandle && !openDecoder(services, registry, fill, uri)) return;
  const VideoFillImageRequest& current = registry.get<VideoFillImageRequest>(fill);
  const std::int32_t index = current.frameIndex;
  std::shared_ptr<codec::VideoFrameReader> reader = current.decoderHandle;
  auto frame = reader->frameAt(double(index) * current.timeStep + current.timeBegin);
  if (!frame.hasValue()) return failDecoding(services, registry, fill, uri, frame.error());
  if (!frame.value()) return;
  const bool last = index + 1 >= current.numberOfFrames;
  compute::VideoFrameCallback callback = last ? std::move(registry.get<VideoFillImageRequest>(fill).callback) : current.callback;
  if (last) {
    registry.remove<VideoFillImageRequest>(fill);
  } else {
    registry.patch<VideoFillImageRequest>(fill, [](VideoFillImageRequest& r) { ++r.frameIndex; });
  }
  if (callback) callback(std::move(frame).value(), reader->display(), index);
}

}  // namespace

void handlePendingVideoImageRequests(core::ServiceRegistry& services) {
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  serveEachRequest<designblocks::VideoFillSource, VideoFillImageRequest>(
      registry, [&](ecs::Entity fill) { serveFrameRequest(services, registry, fill); });
}

}  // namespace qor::editor
