/*
 * Keeps two tables of decoders, video and audio, and turns calls on a handle into calls on the
 * pipeline behind it. A video decoder is created, set playing and asked for time 0 at once; after
 * that updateVideo drives it, checking for errors, requesting a frame, restarting or feeding the
 * stream where needed. The video table has no lock, so its calls belong on one thread. The audio
 * table is guarded by a shared mutex, held only for the lookup or change and not while a decoder
 * works.
 */
#include "engine/media/codec_service.h"

#include <fmt/format.h>

#include <atomic>
#include <cmath>

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/media/audio_decoder.h"
#include "engine/media/video_decoder.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/scene/scene_components.h"
#include "engine/utils/abort.h"

namespace qor::codec {

namespace {

// Video and audio decoders draw from the same counter, so their handles do not overlap. fetch_add
// returns the old value, hence the + 1 where it is used: the first handle is 1.
std::atomic<std::uint32_t> codecHandleCounter{0};

// The frame rate decoders work at (half a frame decides which frame a time
// shows).
constexpr double kDecoderFrameRate = 30.0;

// Tags the last root in the storage. getOrEmplace makes repeated marking harmless, and a missing
// scene service or root is passed over.
void markRootSceneForDrawing(entities::SceneEntitiesService* scene) {
  if (scene == nullptr) return;
  auto& registry = scene->registry;
  const auto* roots = registry.findStorage<scene::RootSceneTag>();
  if (roots == nullptr || roots->empty()) return;
  const ecs::Entity root = roots->at(roots->size() - 1);
  if (registry.valid(root)) registry.getOrEmplace<designblocks::NeedsRenderTag>(root);
}

// True when the keyframe of the wanted frame lies beyond the next sample to be pushed. With sample
// 40 next, a keyframe at 90 is worth a restart, while one at 30 is already behind and decoding
// just runs on.
bool streamedJumpAhead(VideoPipeline& p, std::uint64_t pts) {
  const std::int32_t key = p.container->getKeyframeAtOrBefore(std::int32_t(p.video->entryAt(pts).sampleIndex));
  return key > p.sourceCallbacks->nextSample();
}

}  // namespace

CodecService::CodecService()
    : mainThreadQueue_(std::make_shared<MainThreadCallbackQueueImpl>()),
      self_(std::make_shared<CodecService* const>(this)) {}

CodecService::~CodecService() {
  // Expires what lifetime() gave out before the decoders go, so that holders see the service as
  // gone while the table is being emptied.
  self_.reset();
  videoDecoders_.clear();
}

Result<VideoDecoderHandle> CodecService::createVideoDecoder(core::ServiceRegistry& services,
                                                            std::shared_ptr<const compute::IAVContainer> container) {
  if (auto started = initializeGstreamer(); !started.hasValue()) return started.error();
  // The order matters: the base hasEncodedVideo ends the process, so hasVideo must have answered
  // true first.
  if (!container || !container->hasVideo() || !container->hasEncodedVideo()) {
    return Error(ErrorId::CODEC_VIDEO_TRACK_NOT_FOUND);
  }
  // One pointer serves all video decoders, and each creation sets it anew.
  sceneEntities_ = services.getService<entities::SceneEntitiesService>();
  auto pipeline = makeVideoPipeline(std::move(container), kDecoderFrameRate);
  if (!pipeline.hasValue()) return pipeline.error();
  const VideoDecoderHandle handle = codecHandleCounter.fetch_add(1) + 1;
  const std::string name = "video-dec-" + std::to_string(handle);
  gst_element_set_name(pipeline.value()->pipeline.get(), name.c_str());
  GST_CAT_INFO_OBJECT(gstreamerDebugCategory(), pipeline.value()->pipeline.get(), "Created video decoder %u", handle);
  gst_element_set_state(pipeline.value()->pipeline.get(), GST_STATE_PLAYING);
  // The decoder has to be in the table before the first request, because updateVideo finds it by
  // handle.
  videoDecoders_.emplace(handle, std::move(pipeline.value()));
  if (auto first = updateVideo(handle, 0.0); !first.hasValue()) {
    // Nobody receives the handle of a decoder whose first request failed.
    destroyVideoDecoder(handle);
    return first.error();
  }
  return handle;
}

Result<void> CodecService::updateVideo(VideoDecoderHandle handle, double time) {
  auto it = videoDecoders_.find(handle);
  if (it == videoDecoders_.end()) {
    return Error(ErrorId::CODEC_UNKNOWN_VIDEO_DECODER_HANDLE, {{"handle", std::int64_t(handle)}});
  }
  VideoPipeline& p = *it->second;
  // An error already posted by the pipeline is returned before the request changes any state.
  if (auto polled = p.pollForErrors(); !polled.hasValue()) return polled.error();
  const std::uint64_t pts = p.video->presentationTimeFor(time);
  bool backwards = false;
  const std::uint64_t previous = p.sinkCallbacks->requestFrame(pts, backwards);
  if (time != p.lastRequestedTime || std::isnan(time)) p.lastRequestedTime = time;
  // Frames are compared by timestamp, not by time, so different times within one frame count as
  // the same request. Requests for A, B, B, B mark the scene on the third call: the first B clears
  // the flag, the second sets it and marks, and the last finds it set.
  if (pts == previous) {
    if (!p.frameReadyNotified) {
      p.frameReadyNotified = true;
      markRootSceneForDrawing(sceneEntities_);
    }
  } else {
    p.frameReadyNotified = false;
  }
  // Earlier frames are reached by starting again at their keyframe: the
  // stream decodes only forward. A streamed video starts again at the
  // keyframe of a later frame too, once that keyframe has not been pushed
  // yet: the bytes before it are not needed.
  if (backwards || (p.video->streamed && pts != previous && streamedJumpAhead(p, pts))) p.restartAt(pts);
  // Feeding comes after the restart, so that samples are pushed from the new position.
  if (p.video->streamed) {
    if (auto pumped = p.sourceCallbacks->pump(pts); !pumped.hasValue()) return pumped.error();
  }
  // A stream that ended without the frame never brings it: the request
  // fails rather than wait. An element that fails posts its error before
  // the stream's end reaches the sink, so the error read now is the cause.
  if (!p.sinkCallbacks->isFrameReady() && p.sinkCallbacks->endedWithoutRequest()) {
    if (auto polled = p.pollForErrors(); !polled.hasValue()) return polled.error();
    return Error(ErrorId::CODEC_VIDEO_DECODER_FATAL,
                 {{"reason", fmt::format("the stream ended without the frame at {:.3f} s", time)}});
  }
  return {};
}

bool CodecService::isVideoFrameReady(VideoDecoderHandle handle) {
  auto it = videoDecoders_.find(handle);
  if (it == videoDecoders_.end()) utils::abortWithMessage("Unknown video decoder handle {}", handle);
  return it->second->sinkCallbacks->isFrameReady();
}

std::shared_ptr<gfx::Image> CodecService::getVideoFrame(VideoDecoderHandle handle) {
  auto it = videoDecoders_.find(handle);
  if (it == videoDecoders_.end()) return nullptr;
  return it->second->sinkCallbacks->currentImage();
}

void CodecService::destroyVideoDecoder(VideoDecoderHandle handle) {
  auto it = videoDecoders_.find(handle);
  if (it == videoDecoders_.end()) utils::abortWithMessage("Unknown video decoder handle {}", handle);
  // GStreamer requires an element to be in the NULL state before its last reference is dropped;
  // this also stops its streaming threads before the table lets go of the pipeline.
  gst_element_set_state(it->second->pipeline.get(), GST_STATE_NULL);
  videoDecoders_.erase(it);
}

Result<AudioDecoderHandle> CodecService::createAudioDecoder(std::shared_ptr<const compute::IAVContainer> container) {
  QOR_TRY(auto decoder, AudioDecoderPipeline::create(std::move(container)));
  // A decoder that has already failed is dropped here, before it gets a handle or an entry in the
  // table.
  QOR_TRY_VOID(decoder->pollErrors());
  const AudioDecoderHandle handle = codecHandleCounter.fetch_add(1) + 1;
  // The lock is taken only now, so building the pipeline does not hold up audio reads on other
  // decoders.
  std::unique_lock lock(audioDecodersMutex_);
  audioDecoders_.emplace(handle, std::move(decoder));
  return handle;
}

// Returns a shared reference, not a plain pointer: the decoder stays alive for the caller after
// the lock is released, even if destroyAudioDecoder removes it meanwhile.
std::shared_ptr<AudioDecoderPipeline> CodecService::findAudioDecoder(AudioDecoderHandle handle) const {
  std::shared_lock lock(audioDecodersMutex_);
  auto it = audioDecoders_.find(handle);
  return it == audioDecoders_.end() ? nullptr : it->second;
}

std::uint64_t CodecService::readAudioFrames(AudioDecoderHandle handle, float* out, std::uint64_t frames) {
  auto decoder = findAudioDecoder(handle);
  return decoder ? decoder->read(out, frames) : 0;
}

std::uint64_t CodecService::getAudioCursor(AudioDecoderHandle handle) {
  auto decoder = findAudioDecoder(handle);
  return decoder ? decoder->cursor() : 0;
}

void CodecService::setAudioCursor(AudioDecoderHandle handle, std::uint64_t frame) {
  if (auto decoder = findAudioDecoder(handle)) decoder->setCursor(frame);
}

std::uint64_t CodecService::getAvailableAudioFrames(AudioDecoderHandle handle) {
  auto decoder = findAudioDecoder(handle);
  return decoder ? decoder->available() : 0;
}

// An unknown handle counts as ended, so a loop that reads until the end stops once its decoder has
// been destroyed.
bool CodecService::isAudioDecoderAtEnd(AudioDecoderHandle handle) {
  auto decoder = findAudioDecoder(handle);
  return !decoder || decoder->atEnd();
}

bool CodecService::hasAudioDecoderDecodedAll(AudioDecoderHandle handle) {
  auto decoder = findAudioDecoder(handle);
  return !decoder || decoder->decodedAll();
}

// Gives 0 for an unknown handle, so check the rate before dividing by it.
std::uint32_t CodecService::getAudioDecoderSampleRate(AudioDecoderHandle handle) {
  auto decoder = findAudioDecoder(handle);
  return decoder ? decoder->sampleRate() : 0;
}

Result<void> CodecService::pollAudioDecoderErrors(AudioDecoderHandle handle) {
  auto decoder = findAudioDecoder(handle);
  if (!decoder) return Error(ErrorId::CODEC_UNKNOWN_AUDIO_DECODER_HANDLE);
  return decoder->pollErrors();
}

void CodecService::destroyAudioDecoder(AudioDecoderHandle handle) {
  // Declared outside the locked block so that the decoder is torn down after the lock is released,
  // without blocking the audio thread. If a call on another thread still holds a reference, the
  // teardown happens when that call lets go. Unlike the video counterpart, an unknown handle is
  // ignored.
  std::shared_ptr<AudioDecoderPipeline> gone;
  {
    std::unique_lock lock(audioDecodersMutex_);
    auto it = audioDecoders_.find(handle);
    if (it == audioDecoders_.end()) return;
    gone = std::move(it->second);
    audioDecoders_.erase(it);
  }
}

bool CodecService::hasAudioDecoder(AudioDecoderHandle handle) const { return findAudioDecoder(handle) != nullptr; }

}  // namespace qor::codec
