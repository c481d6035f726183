// Audio waveform sequences: the request is handed to the video playback
// system as a waveform request on the audio block or video fill, which
// reads the sound and hands out the chunks; the sequence stays at the
// front of its queue until that request is gone, so one waveform is made
// at a time. An entity that goes away ends it with an error.
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/export/thumbnail_job.h"
#include "engine/model/compute/audio_sample_request.h"

namespace qor::exports {

namespace {

using compute::AudioSampleRequest;

// The sequence's callback while chunks are owed: its last chunk or an
// error ends it, and it is let go then.
struct WaveformDelivery {
  media::AudioThumbnailCallback callback;
  std::int32_t lastChunk = 0;
  bool ended = false;

  void take(std::int32_t index, Result<std::vector<float>> values) {
    if (ended) return;
    if (values.hasValue() && index < lastChunk) return callback(index, std::move(values));
    end(index, std::move(values));
  }

  void end(std::int32_t index, Result<std::vector<float>> values) {
    if (ended) return;
    ended = true;
    auto last = std::move(callback);
    callback = nullptr;
    last(index, std::move(values));
  }
};

class WaveformJob final : public ThumbnailJob {
 public:
  WaveformJob(ecs::Entity entity, AudioSampleRequest request, std::shared_ptr<WaveformDelivery> delivery)
      : entity_(entity), request_(std::move(request)), delivery_(std::move(delivery)) {}

  bool step(core::ServiceRegistry& services) override {
    auto& registry = services.get<entities::SceneEntitiesService>().registry;
    if (!registry.valid(entity_)) {
      delivery_->end(0, Error(ErrorId::MEDIA_BLOCK_NOT_VALID));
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

  void end(core::ServiceRegistry& services, Error error) override {
    // Only the front waveform of the queue has a request on its entity.
    if (!delivery_->ended) cancel(services);
    delivery_->end(0, std::move(error));
  }

 private:
  ecs::Entity entity_;
  AudioSampleRequest request_;
  std::shared_ptr<WaveformDelivery> delivery_;
  bool requested_ = false;
};

}  // namespace

std::unique_ptr<ThumbnailJob> makeWaveformJob(ecs::Entity entity, std::int32_t samplesPerChunk, SequenceRange range,
                                              std::int32_t numberOfChannels, media::AudioThumbnailCallback callback) {
  auto delivery = std::make_shared<WaveformDelivery>();
  delivery->callback = std::move(callback);
  delivery->lastChunk = (range.count - 1) / samplesPerChunk;
  AudioSampleRequest request;
  request.numberOfSamples = range.count;
  request.numberOfChannels = numberOfChannels;
  request.samplesPerChunk = samplesPerChunk;
  request.timeBegin = range.timeBegin;
  request.timeEnd = range.timeEnd;
  request.callback = [delivery](std::int32_t index, Result<std::vector<float>> values) {
    delivery->take(index, std::move(values));
  };
  return std::make_unique<WaveformJob>(entity, std::move(request), std::move(delivery));
}

}  // namespace qor::exports
