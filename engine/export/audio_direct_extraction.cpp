/*
 * Copies a block's sound without mixing it. The public check and the public extraction both look
 * at the block's own audio component or its video fill; the extraction then goes down an audio or
 * a video path. For MP4, both paths turn trim, block length and requested window into one time
 * range with audioTimeRange and end in copyTrackRange, which puts itself off to later update
 * passes until the packets are there. For WAV, the floats of a buffer are copied with no container
 * involved. A path returns as soon as it has called `done`, so that the callback is not called
 * again.
 */
#include "engine/export/audio_direct_extraction.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "engine/commands/command_queue.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/base/trim_window.h"
#include "engine/designblocks/playback/audio_playback.h"
#include "engine/entities/entities_service.h"
#include "engine/export/audio_track_range.h"
#include "engine/export/wav_file.h"
#include "engine/media/streamed_samples.h"
#include "engine/media/video_load_service.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/resources/buffer_registry.h"

namespace qor::encode {

namespace {

using Bytes = std::shared_ptr<const resource::BufferBytes>;

// The entity itself is tried before its fill, so callers may pass a block or the fill directly. A
// fill reference that is stale or names no video gives the null entity.
ecs::Entity videoFillOf(const ecs::Registry& registry, ecs::Entity block) {
  if (registry.allOf<designblocks::VideoFill>(block)) return block;
  const auto* fill = registry.tryGet<designblocks::Fill>(block);
  if (fill != nullptr && registry.valid(fill->value) && registry.allOf<designblocks::VideoFill>(fill->value)) {
    return fill->value;
  }
  return ecs::nullEntity;
}

// The source set counts only when the file URI is empty, and then by its first entry; with
// neither, the result is empty.
std::string videoUriOf(const designblocks::VideoFill& fill) {
  if (!fill.fileURI.empty() || fill.sourceSet.empty()) return fill.fileURI;
  return fill.sourceSet.begin()->uri;
}

// The buffer a "buffer://" URI names by its leading digits ("buffer://7x"
// is buffer 7); null for any other URI and for a missing buffer.
Bytes bufferOf(core::ServiceRegistry& services, const std::string& uri) {
  if (uri.size() < 9 || !uri.starts_with("buffer://")) return nullptr;
  const long id = std::strtol(uri.c_str() + 9, nullptr, 10);
  if (id < 1 || id > long(0xffffffffu)) return nullptr;
  return services.get<resource::BufferRegistry>().findBuffer(std::uint32_t(id));
}

std::shared_ptr<compute::IAVContainer> loadedContainer(core::ServiceRegistry& services, const std::string& uri) {
  if (uri.empty()) return nullptr;
  // Only the value is taken, so callers see null without learning why there is no container.
  return compute::getVideoContainer(services, uri, resource::ResourceLifetime::Referenced).value;
}

// A block without a duration gives 0, which the `blockDuration > 0.0` tests further on read as no
// limit.
double durationOf(const ecs::Registry& registry, ecs::Entity block) {
  const auto* duration = registry.tryGet<designblocks::Duration>(block);
  return duration != nullptr ? duration->value : 0.0;
}

// The samples of a buffer of raw floats as a WAV file; a positive block
// duration cuts a longer buffer.
void wavFromBuffer(const resource::BufferBytes& bytes, double blockDuration, const AudioEncodeOptions& options,
                   const AudioProgress& progress, const AudioDone& done) {
  if (bytes.empty()) return done(Error(ErrorId::ENCODE_AUDIO_BUFFER_EMPTY));
  // A frame is one 4-byte float per channel: 8 bytes for two channels, so 384000 bytes per second
  // at 48000 Hz.
  const std::uint64_t frameBytes = std::uint64_t(options.numberOfChannels) * 4;
  const double perSecond = double(frameBytes) * double(options.sampleRate);
  std::uint64_t length = bytes.size();
  // An infinite duration has no frame count and must not reach the cast below. A block longer than
  // the buffer leaves the length alone; no silence is added.
  if (blockDuration > 0.0 && std::isfinite(blockDuration) && double(length) / perSecond > blockDuration) {
    // Cutting at whole frames keeps the channels of a frame together: 0.5 seconds at 48000 Hz are
    // 24000 frames, or 192000 bytes.
    const double frames = std::trunc(blockDuration * double(options.sampleRate));
    length = std::min<std::uint64_t>(length, std::uint64_t(frames) * frameBytes);
  }
  // Progress is counted in signed 32-bit numbers. The cap touches only the reported count, not the
  // samples that are copied.
  const auto frames = std::int32_t(std::min<std::uint64_t>(length / frameBytes, 0x7fffffff));
  progress(0, 0, frames);
  // Trailing bytes that do not fill a float are dropped: 10 bytes give two samples.
  std::vector<float> samples(std::size_t(length / 4));
  std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
  auto file = exports::writeWavFile(samples);
  if (!file.hasValue()) return done(std::move(file).error());
  progress(frames, frames, frames);
  done(std::move(file).value());
}

// Copies the range once its packets' bytes are there; those of a file read
// by ranges are asked for and waited for over the next update passes.
void copyTrackRange(core::ServiceRegistry& services, std::shared_ptr<compute::IAVContainer> container,
                    AudioTimeRange range, AudioProgress progress, AudioDone done) {
  // Nothing is copied before the packets of the range have arrived. Lost packets end the export
  // with an error, coming ones lead to another try.
  const media::SampleArrival arrival = media::awaitTrackPackets(*container, 0, range.start, range.end);
  if (arrival == media::SampleArrival::Lost) return done(Error(ErrorId::ENCODE_AUDIO_CHUNK_READ_FAILED));
  if (arrival == media::SampleArrival::Coming) {
    // The retry owns the container and both callbacks, so they outlive this call; the services are
    // held by reference and must outlive the queued command. It moves what it holds onward and is
    // therefore good for one run.
    auto retry = [&services, container, range, progress = std::move(progress), done = std::move(done)]() mutable {
      copyTrackRange(services, std::move(container), range, std::move(progress), std::move(done));
    };
    // The deferred run starts this function from the top and asks for the packets again. Returning
    // here without calling `done` is right, as the retry now owes the result.
    services.get<commands::CommandQueue>().defer(commands::ExecuteFunction{std::move(retry)},
                                                 services.get<entities::MainEntitiesService>());
    return;
  }
  auto bytes = extractAudioTrackWithTimeRange(*container, 0, range.start, range.end);
  if (!bytes.hasValue()) return done(std::move(bytes).error());
  const std::vector<std::uint8_t>& file = bytes.value();
  // The data object is given a 32-bit size, so a larger file must be refused before the casts
  // below shorten its length.
  if (file.size() > 0xffffffffu) return done(Error(ErrorId::ENCODE_INSUFFICIENT_RESOURCES));
  types::Data data(std::make_unique<std::byte[]>(file.size()), std::uint32_t(file.size()));
  std::memcpy(data.bytes.get(), file.data(), file.size());
  // A copy has no rendered frames to count, so it reports one finished step of one.
  progress(1, 1, 1);
  done(std::move(data));
}

void extractFromAudioBlock(core::ServiceRegistry& services, ecs::Entity block, const AudioEncodeOptions& options,
                           AudioProgress progress, AudioDone done) {
  const auto& registry = services.get<entities::SceneEntitiesService>().registry;
  if (!registry.valid(block) || !registry.allOf<designblocks::Audio>(block)) {
    return done(Error(ErrorId::ENCODE_AUDIO_BLOCK_INVALID));
  }
  const std::string& uri = registry.get<designblocks::Audio>(block).fileURI;
  const double blockDuration = durationOf(registry, block);
  // A WAV request goes by a buffer alone: a URI that names none ends with an error, and no
  // container is tried.
  if (options.mimeType == types::MimeType::AudioWav) {
    const Bytes bytes = bufferOf(services, uri);
    if (!bytes) return done(Error(ErrorId::ENCODE_AUDIO_BUFFER_NOT_FOUND));
    return wavFromBuffer(*bytes, blockDuration, options, progress, done);
  }
  if (options.mimeType != types::MimeType::AudioMp4 || uri.empty()) {
    return done(Error(ErrorId::ENCODE_DIRECT_EXTRACTION_UNSUPPORTED));
  }
  auto container = loadedContainer(services, uri);
  if (!container || !container->hasAudio()) {
    return done(Error(ErrorId::ENCODE_AUDIO_BLOCK_DIRECT_EXTRACTION_UNSUPPORTED));
  }
  // The trim is read from the audio block itself, while the video path reads it from the fill.
  const auto range = audioTimeRange(container->getAudioDuration(), blockDuration,
                                    registry.tryGet<designblocks::Trim>(block), options.timeOffset, options.duration);
  if (!range) return done(Error(ErrorId::ENCODE_AUDIO_TIME_RANGE_INVALID_AFTER_TRIM));
  copyTrackRange(services, std::move(container), *range, std::move(progress), std::move(done));
}

// The fill supplies the file and the trim, the block supplies the length; both are the same entity
// when the block is itself the video fill.
void extractFromVideoFill(core::ServiceRegistry& services, ecs::Entity block, ecs::Entity fill,
                          const AudioEncodeOptions& options, AudioProgress progress, AudioDone done) {
  const auto& registry = services.get<entities::SceneEntitiesService>().registry;
  if (!registry.valid(fill) || !registry.allOf<designblocks::VideoFill>(fill)) {
    return done(Error(ErrorId::ENCODE_VIDEO_FILL_INVALID));
  }
  if (options.mimeType != types::MimeType::AudioMp4) return done(Error(ErrorId::ENCODE_VIDEO_FILL_AUDIO_REQUIRES_MP4));
  double blockDuration = durationOf(registry, block);
  // Without a duration component, the block lasts as long as the video it currently shows. If that
  // container is not available, the length stays 0 and sets no limit.
  if (!registry.allOf<designblocks::Duration>(block)) {
    if (const auto* source = registry.tryGet<designblocks::VideoFillSource>(block)) {
      if (auto shown = loadedContainer(services, source->currentURI)) blockDuration = shown->getDuration();
    }
  }
  const std::string uri = videoUriOf(registry.get<designblocks::VideoFill>(fill));
  if (uri.empty()) return done(Error(ErrorId::ENCODE_VIDEO_FILL_NO_URI));
  // The container may come in a later pass, so the callback keeps its own copies of the entity,
  // length and options, and looks up the registry anew when it runs.
  auto arrived = [&services, fill, blockDuration, options, progress = std::move(progress),
                  done = std::move(done)](std::shared_ptr<compute::IAVContainer> container) mutable {
    if (!container) return done(Error(ErrorId::ENCODE_VIDEO_RESOURCE_LOAD_FAILED));
    if (!container->hasAudio()) return done(Error(ErrorId::ENCODE_VIDEO_HAS_NO_AUDIO_TRACKS));
    const double media = container->getAudioDuration();
    // Written as a negation so that a NaN duration is refused along with zero and negative ones.
    if (!(media > 0.0)) return done(Error(ErrorId::ENCODE_VIDEO_NO_AUDIO_DURATION));
    const auto& reg = services.get<entities::SceneEntitiesService>().registry;
    // The fill can be destroyed while the video loads, so it is checked again before its trim is
    // read.
    const auto* trim = reg.valid(fill) ? reg.tryGet<designblocks::Trim>(fill) : nullptr;
    const auto range = audioTimeRange(media, blockDuration, trim, options.timeOffset, options.duration);
    if (!range) return done(Error(ErrorId::ENCODE_AUDIO_TIME_RANGE_INVALID_AFTER_TRIM));
    copyTrackRange(services, std::move(container), *range, std::move(progress), std::move(done));
  };
  compute::requestVideoContainer(services, uri, resource::ResourceLifetime::Referenced, std::move(arrived), false);
}

}  // namespace

// Example: a medium of 10 seconds with trim offset 0.2 and a played length of 0.5 gives 2 to 7. A
// block of 4 seconds shortens that to 2 to 6, and a time offset of 1 with no duration leaves 3 to
// 6.
std::optional<AudioTimeRange> audioTimeRange(double mediaDuration, double blockDuration,
                                             const designblocks::Trim* trim, double timeOffset, double duration) {
  double trimStart = 0.0;
  double trimLength = mediaDuration;
  if (trim != nullptr) {
    // Trim values are fractions of the medium and become seconds here, so the medium's duration
    // must be known before a trim can be applied.
    trimStart = trim->offset * mediaDuration;
    trimLength = designblocks::playedTrimLength(*trim) * mediaDuration;
    if (blockDuration > 0.0 && blockDuration < trimLength) trimLength = blockDuration;
  }
  const double start = trimStart + timeOffset;
  const double trimEnd = trimStart + trimLength;
  double end = duration > 0.0 ? start + duration : trimEnd;
  // With a block of 4 seconds and an offset of 1, at most 3 seconds are left to play from `start`.
  // This also limits a block without a trim, which the branch above does not shorten.
  if (blockDuration > 0.0 && blockDuration - timeOffset > 0.0) end = std::min(start + (blockDuration - timeOffset), end);
  // A requested duration can reach past the trim or the medium; the earlier of the two ends wins.
  end = std::min(end, std::min(trimEnd, mediaDuration));
  // A NaN start or end fails the comparison too, so it gives no range.
  if (!(end - start > 0.0)) return std::nullopt;
  return AudioTimeRange{start, end};
}

bool canExtractAudioDirectly(core::ServiceRegistry& services, ecs::Entity block, const AudioEncodeOptions& options) {
  const auto& registry = services.get<entities::SceneEntitiesService>().registry;
  if (!registry.valid(block)) return false;
  // Stays empty for a block with neither audio nor a video fill; the container lookup then gives
  // null and the answer is no.
  std::string uri;
  if (const auto* audio = registry.tryGet<designblocks::Audio>(block)) {
    uri = audio->fileURI;
    // Raw samples in a buffer are copied into a WAV file; a buffer that
    // holds a file goes by its container below.
    if (options.skipEncoding && options.mimeType == types::MimeType::AudioWav) {
      // A buffer that fails this test is not refused here, but a WAV request then ends at the MIME
      // type check below.
      if (const Bytes bytes = bufferOf(services, uri); bytes && editor::holdsRawSamples(*bytes)) return true;
    }
  } else if (const ecs::Entity fill = videoFillOf(registry, block); fill != ecs::nullEntity) {
    uri = videoUriOf(registry.get<designblocks::VideoFill>(fill));
  }
  // Only AAC in MP4 is copied; every other file (WAV, MP3 included) is
  // mixed through the page.
  if (options.mimeType != types::MimeType::AudioMp4) return false;
  // The type comes from the loaded container, not from the URI's ending.
  const auto container = loadedContainer(services, uri);
  return container && container->hasAudio() && container->getContainerType() == compute::AVContainerType::MP4;
}

// Expects canExtractAudioDirectly to have agreed to the same block and options: the container's
// type is not checked again on the way to the copy.
void extractAudioDirectly(core::ServiceRegistry& services, ecs::Entity block, const AudioEncodeOptions& options,
                          AudioProgress progress, AudioDone done) {
  const auto& registry = services.get<entities::SceneEntitiesService>().registry;
  const ecs::Entity fill = registry.valid(block) ? videoFillOf(registry, block) : ecs::nullEntity;
  if (options.mimeType == types::MimeType::AudioMp4 && fill != ecs::nullEntity) {
    return extractFromVideoFill(services, block, fill, options, std::move(progress), std::move(done));
  }
  if (registry.valid(block) && registry.allOf<designblocks::Audio>(block)) {
    return extractFromAudioBlock(services, block, options, std::move(progress), std::move(done));
  }
  done(Error(ErrorId::ENCODE_DIRECT_EXTRACTION_UNSUPPORTED));
}

}  // namespace qor::encode
