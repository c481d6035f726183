/*
 * Moves each waveform request forward by a bounded amount per pass and keeps what must survive
 * between passes in an AudioSampleReading, which the request holds as its decoderHandle. The
 * reading is made in the first pass that finds the source loaded, and later passes go on from its
 * frame count. Frames flow from the source into the levels, whose sink gathers finished chunks in
 * the reading. The chunks reach the callback only after the reading step, and in the last pass
 * after the request is removed. A callback may change the scene, so the registry is not touched
 * once the first one has run.
 */
#include "engine/designblocks/playback/audio_sample_requests.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/service_registry.h"
#include "engine/designblocks/playback/media_request_serving.h"
#include "engine/designblocks/playback/waveform_levels.h"
#include "engine/designblocks/playback/waveform_source.h"
#include "engine/entities/entities_service.h"
#include "engine/model/compute/audio_sample_request.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"

namespace qor::editor {

struct AudioSampleReading {
  std::string uri;
  std::unique_ptr<WaveformSource> source;
  // Empty until the source is open, since the levels need its sample rate and channel count.
  std::optional<WaveformLevels> levels;
  // Frames given to `levels` so far, counted from its first frame; it bounds the next read.
  std::uint64_t consumed = 0;
  // Set by the chunk sink: the values to hand out after this block.
  std::vector<std::pair<std::int32_t, std::vector<float>>> chunks;
};

namespace {

using compute::AudioSampleRequest;

// At 48000 frames a second, ten blocks of 1024 carry a request about 0.21 s of sound further per
// pass, so a long range is spread over many passes.
constexpr std::uint64_t kWaveformBlockFrames = 1024;
constexpr int kWaveformBlocksPerPass = 10;

// The request is removed even if it has no callback. An error is always reported with chunk index
// 0, which says nothing about how many chunks were delivered before.
void failSampleRequest(ecs::Registry& registry, ecs::Entity entity, Error error) {
  if (auto callback = takeRequestCallback<AudioSampleRequest>(registry, entity)) callback(0, std::move(error));
}

// The reading of a request whose source has loaded; null while it loads or
// when the request ended.
std::shared_ptr<AudioSampleReading> openReading(core::ServiceRegistry& services, ecs::Registry& registry, ecs::Entity entity,
                                         const std::string& uri) {
  auto opening = openWaveformSource(services, uri);
  if (std::holds_alternative<WaveformSourceLoading>(opening)) return nullptr;
  auto& opened = std::get<Result<std::unique_ptr<WaveformSource>>>(opening);
  if (!opened.hasValue()) {
    failSampleRequest(registry, entity, opened.error());
    return nullptr;
  }
  const AudioSampleRequest& request = registry.get<AudioSampleRequest>(entity);
  auto reading = std::make_shared<AudioSampleReading>();
  reading->uri = uri;
  reading->source = std::move(opened).value();
  const WaveformShape shape{request.numberOfSamples, request.numberOfChannels, request.samplesPerChunk,
                            request.timeBegin, request.timeEnd};
  // The sink keeps a pointer to the reading's own `chunks`. It stays valid because the reading
  // lives on the heap and is shared by pointer, so it must not be copied or moved elsewhere.
  reading->levels.emplace(shape, reading->source->sampleRate(), reading->source->channels(),
                          [chunks = &reading->chunks](std::int32_t index, std::vector<float> values) {
                            chunks->emplace_back(index, std::move(values));
                          });
  reading->source->seek(reading->levels->firstFrame());
  registry.patch<AudioSampleRequest>(entity, [&](AudioSampleRequest& r) { r.decoderHandle = reading; });
  return reading;
}

// Up to kWaveformBlocksPerPass blocks of the source into waveform values; an error
// of the source, or nothing when it is to go on in a later pass.
std::optional<Error> readBlocks(AudioSampleReading& reading) {
  std::vector<float> block(kWaveformBlockFrames * reading.source->channels());
  WaveformLevels& levels = *reading.levels;
  for (int i = 0; i < kWaveformBlocksPerPass && !levels.finished(); ++i) {
    // With 2500 frames in the range and full reads, the turns ask for 1024, 1024 and 452. If the
    // levels are not finished by then, the next turn wants 0 and finishes them without touching
    // the source.
    const std::uint64_t wanted = std::min(kWaveformBlockFrames, levels.frameCount() - reading.consumed);
    auto got = wanted == 0 ? Result<std::uint64_t>(std::uint64_t(0)) : reading.source->read(block.data(), wanted);
    if (!got.hasValue()) return got.error();
    if (got.value() == 0) {
      // No frames from a source that has not ended means none are ready yet, so the reading is
      // left as it is for a later pass. An ended source finishes the levels even when the range is
      // longer than the sound.
      if (wanted != 0 && !reading.source->ended()) return std::nullopt;
      levels.finish();
      return std::nullopt;
    }
    levels.addFrames(block.data(), got.value());
    reading.consumed += got.value();
  }
  return std::nullopt;
}

void serveSampleRequest(core::ServiceRegistry& services, ecs::Registry& registry, ecs::Entity entity) {
  const std::string uri = waveformUri(services, entity);
  std::shared_ptr<AudioSampleReading> reading = registry.get<AudioSampleRequest>(entity).decoderHandle;
  // An entity given another source ends its request rather than mixing
  // the sound of two sources.
  if (givenAnotherSource(reading ? &reading->uri : nullptr, uri)) {
    return failSampleRequest(registry, entity, Error(ErrorId::EDITOR_AUDIO_FETCH_FAILED));
  }
  if (!reading && !(reading = openReading(services, registry, entity, uri))) return;
  const std::optional<Error> failure = readBlocks(*reading);
  const bool finished = reading->levels->finished();
  auto chunks = std::move(reading->chunks);
  reading->chunks.clear();
  compute::AudioSampleCallback callback = registry.get<AudioSampleRequest>(entity).callback;
  // Removed before the callbacks run, so a new request that a callback puts on this entity is not
  // deleted here.
  if (failure || finished) registry.remove<AudioSampleRequest>(entity);
  for (auto& [index, values] : chunks) callback(index, std::move(values));
  // Chunks completed before the failure are still delivered; the error comes last.
  if (failure) callback(0, *failure);
}

template <typename Owner>
void serveSampleRequestsOf(core::ServiceRegistry& services, ecs::Registry& registry) {
  serveEachRequest<Owner, AudioSampleRequest>(
      registry, [&](ecs::Entity entity) { serveSampleRequest(services, registry, entity); });
}

}  // namespace

void handlePendingAudioThumbnailRequests(core::ServiceRegistry& services) {
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  serveSampleRequestsOf<designblocks::Audio>(services, registry);
  serveSampleRequestsOf<designblocks::VideoFill>(services, registry);
}

}  // namespace qor::editor
