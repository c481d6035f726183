// Audio waveform sequences: the request is handed to the video playback
// system as a waveform request on the audio block or video fill, which
// reads the sound and hands out the chunks; the sequence stays at the
// front of its queue until that request is gone, so one waveform is made
// at a time. An entity that goes away ends it with an error.
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/export/thumbnail_job.h"
#include "engine/model/compute/audio_sample_request.h"

namespace qor::exports {

namespace {

using compute::AudioSampleRequest;

class WaveformJob final : public ThumbnailJob {
 public:
  WaveformJob(ecs::Entity entity, AudioSampleRequest request) : entity_(entity), request_(std::move(request)) {}

  bool step(core::ServiceRegistry& services) override {
    auto& registry = services.get<entities::SceneEntitiesService>().registry;
    if (!registry.valid(entity_)) {
      request_.callback(0, Error(ErrorId::MEDIA_BLOCK_NOT_VALID));
      return true;
    }
    if (registry.allOf<AudioSampleRequest>(entity_)) return false;
    // Gone after its last chunk or an error.
    if (requested_) return true;
    requested_ = true;
    registry.emplace<AudioSampleRequest>(entity_, request_);
    return false;
  }

  void cancel(core::ServiceRegistry& services) override {
    auto& registry = services.get<entities::SceneEntitiesService>().registry;
    if (requested_ && registry.valid(entity_)) registry.remove<AudioSampleRequest>(entity_);
  }

 private:
  ecs::Entity entity_;
  AudioSampleRequest request_;
  bool requested_ = false;
};

}  // namespace

std::unique_ptr<ThumbnailJob> makeWaveformJob(ecs::Entity entity, std::int32_t samplesPerChunk, SequenceRange range,
                                              std::int32_t numberOfChannels, media::AudioThumbnailCallback callback) {
  AudioSampleRequest request;
  request.numberOfSamples = range.count;
  request.numberOfChannels = numberOfChannels;
  request.samplesPerChunk = samplesPerChunk;
  request.timeBegin = range.timeBegin;
  request.timeEnd = range.timeEnd;
  request.callback = std::move(callback);
  return std::make_unique<WaveformJob>(entity, std::move(request));
}

}  // namespace qor::exports
