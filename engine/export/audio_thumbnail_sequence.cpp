// Audio waveform sequences: the sound of an audio block or a video fill
// over the range, read forward from its first frame (at most ten blocks of
// 1024 frames per step) and turned into waveform values chunk by chunk.
// When the sound ends early the chunks still owed arrive filled with
// zeros. An error (media without sound included) ends the request.
#include <algorithm>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/export/thumbnail_job.h"
#include "engine/export/waveform_levels.h"
#include "engine/export/waveform_source.h"

namespace qor::exports {

namespace {

constexpr std::uint64_t kBlockFrames = 1024;
constexpr int kBlocksPerStep = 10;

class WaveformJob final : public ThumbnailJob {
 public:
  WaveformJob(ecs::Entity entity, const WaveformShape& shape, media::AudioThumbnailCallback callback)
      : entity_(entity), shape_(shape), callback_(std::move(callback)) {}

  bool step(core::ServiceRegistry& services) override {
    if (!services.get<entities::SceneEntitiesService>().registry.valid(entity_)) {
      return report(Error(ErrorId::MEDIA_BLOCK_NOT_VALID));
    }
    if (!source_) {
      auto opening = openWaveformSource(services, waveformUri(services, entity_));
      if (std::holds_alternative<WaveformSourceLoading>(opening)) return false;
      auto& opened = std::get<Result<std::unique_ptr<WaveformSource>>>(opening);
      if (!opened.hasValue()) return report(opened.error());
      source_ = std::move(opened).value();
      levels_.emplace(shape_, source_->sampleRate(), source_->channels(),
                      [this](std::int32_t index, std::vector<float> values) { callback_(index, std::move(values)); });
      source_->seek(levels_->firstFrame());
    }
    std::vector<float> block(kBlockFrames * source_->channels());
    for (int i = 0; i < kBlocksPerStep && !levels_->finished(); ++i) {
      const std::uint64_t wanted = std::min(kBlockFrames, levels_->frameCount() - consumed_);
      auto read = wanted == 0 ? Result<std::uint64_t>(std::uint64_t(0)) : source_->read(block.data(), wanted);
      if (!read.hasValue()) return report(read.error());
      if (read.value() == 0) {
        if (wanted != 0 && !source_->ended()) return false;
        levels_->finish();
        break;
      }
      levels_->addFrames(block.data(), read.value());
      consumed_ += read.value();
    }
    return levels_->finished();
  }

 private:
  bool report(Error error) {
    callback_(0, std::move(error));
    return true;
  }

  ecs::Entity entity_;
  WaveformShape shape_;
  media::AudioThumbnailCallback callback_;
  std::unique_ptr<WaveformSource> source_;
  std::optional<WaveformLevels> levels_;
  std::uint64_t consumed_ = 0;
};

}  // namespace

std::unique_ptr<ThumbnailJob> makeWaveformJob(ecs::Entity entity, std::int32_t samplesPerChunk, SequenceRange range,
                                              std::int32_t numberOfChannels, media::AudioThumbnailCallback callback) {
  const WaveformShape shape{range.count, numberOfChannels, samplesPerChunk, range.timeBegin, range.timeEnd};
  return std::make_unique<WaveformJob>(entity, shape, std::move(callback));
}

}  // namespace qor::exports
