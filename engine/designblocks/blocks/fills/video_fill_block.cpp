/*
 * Chooses which file a video fill shows, fetches the image to draw, and saves and loads its URIs.
 * VideoFill holds the file and source set; VideoFillSource holds the working state derived from
 * them, including the current URI and the last decoded image. prepareFillImage updates the current
 * URI, which getFillImage and getFillImageTransform then read, so it has to run first for a new
 * choice to be drawn. The clock and decoder come from the owner block in the render context, while
 * speed, looping and trim sit on the fill.
 */
#include <cereal/archives/json.hpp>
#include <utility>

#include "engine/assets/asset_registry.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/fills/fill_blocks.h"
#include "engine/designblocks/blocks/fills/fill_maths.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/media/codec_service.h"
#include "engine/media/video_load_service.h"
#include "engine/media/video_thumbnail_cache.h"
#include "engine/model/designblocks/block_state_components.h"
#include "engine/model/designblocks/placeholders.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/model/designblocks/video_playback.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/model/types/component_values.h"
#include "engine/resources/raster_image.h"
#include "engine/types/json_fields.h"
#include "engine/types/json_forms.h"

namespace qor::designblocks {

namespace {

// What the source selection needs of a video: loaded or not, and its
// duration. Asking starts the load of a video nobody has asked for yet.
std::optional<VideoSourceState> probeVideo(core::ServiceRegistry& services, const std::string& uri) {
  const compute::VideoLoadResult loaded = compute::getVideoContainer(services, uri, resource::ResourceLifetime::Referenced);
  // Without a container the video counts as not loaded. A container that exists but is not Ready
  // also gives loaded false, though with its duration filled in, so callers must test loaded
  // before trusting the duration.
  if (!loaded.value) return VideoSourceState{false, 0.0};
  return VideoSourceState{loaded.status.state == resource::ResourceState::Ready, loaded.value->getDuration()};
}

// The URI a fill shows first: the narrowest source, else its file.
std::string firstSourceURI(const VideoFill& fill) {
  return fill.sourceSet.empty() ? fill.fileURI : fill.sourceSet.begin()->uri;
}

}  // namespace

std::uint32_t engineRenderMode(core::ServiceRegistry& services) {
  auto* global = services.getService<entities::MainEntitiesService>();
  // Mode 0 is also the answer when there is no main entities service, which sends
  // selectVideoSource down its size-driven branch and getFillImage towards the decoder.
  if (global == nullptr) return 0;
  return getSingletonComponent<EngineState>(global->registry).mode;
}

// Running this again on a fill puts trim, time, playback control and placeholder behaviour back to
// these starting values and clears VideoFillSource; only the tags are kept as they are.
void VideoFillBlock::addComponents(SceneEntitiesService& entities, Entity entity) const {
  addFillRenderBlockComponents(entities, entity);
  auto& registry = entities.registry;
  registry.getOrEmplace<editor::CroppableTag>(entity);
  registry.emplaceOrReplace<editor::EdgeHandleBehavior>(entity, editor::EdgeHandleBehavior{0, 0, true});
  registry.emplaceOrReplace<Trim>(entity, Trim{0.0, 1.0});
  registry.emplaceOrReplace<PlaybackTime>(entity, PlaybackTime{0.0});
  PlaybackControl control;
  control.looping = false;
  control.speed = 1.0f;
  control.volume = 1.0f;
  control.muted = false;
  registry.emplaceOrReplace<PlaybackControl>(entity, control);
  registry.emplaceOrReplace<PlaceholderBehavior>(entity, PlaceholderBehavior{false});
  registry.emplaceOrReplace<VideoFillSource>(entity);
}

// Changes `source` in place and touches no registry; the result tells the caller which components
// to adjust. In mode 0 a switch takes two stages. With a.mp4 shown and b.mp4 chosen, b becomes
// pendingURI and a stays current until the probe reports b loaded. If both last 12.0, b then
// becomes current and pendingURI is cleared; if b lasts 12.5, a is kept.
VideoSourceSelectionResult selectVideoSource(
    const VideoFill& fill, VideoFillSource& source, const VideoSourceSelectionInputs& inputs,
    const std::function<std::optional<VideoSourceState>(const std::string&)>& probe) {
  VideoSourceSelectionResult result;
  // Copied by value because currentURI may be overwritten below, and markPending needs the old
  // one.
  const std::string previous = source.currentURI;
  // hasKnownSourceSet tells "nothing recorded yet" apart from a recorded empty set. A new set asks
  // for the overlay suppression to be lifted; in other calls suppressOverlay stays unset unless a
  // swap happens, meaning the tag is left alone.
  if (!source.hasKnownSourceSet || !(source.knownSourceSet == fill.sourceSet)) {
    source.knownSourceSet = fill.sourceSet;
    source.hasKnownSourceSet = true;
    result.suppressOverlay = false;
  }
  const auto& set = fill.sourceSet;
  // With a source set, mode 2 updates only the thumbnail URI and leaves the current source alone.
  // Without one, fileURI serves as thumbnail and also fills an empty currentURI.
  if (inputs.renderMode == 2) {
    if (!set.empty()) {
      source.thumbnailURI = inputs.matchThumbnailSourceToFill ? source.currentURI : set.begin()->uri;
    } else {
      source.thumbnailURI = fill.fileURI;
      if (source.currentURI.empty()) source.currentURI = fill.fileURI;
    }
  } else if (inputs.renderMode != 0) {
    // Takes the last source of the set, the opposite end from firstSourceURI, and switches at once
    // without probing whether it is loaded.
    source.currentURI = set.empty() ? fill.fileURI : set.rbegin()->uri;
  } else if (set.empty()) {
    source.currentURI = fill.fileURI;
    if (source.thumbnailURI.empty()) source.thumbnailURI = fill.fileURI;
  } else {
    // Only reached with a non-empty set, which dereferencing begin() requires.
    const types::Source choice = inputs.forceLowQualityPreview
                                     ? *set.begin()
                                     : *chooseSourceForWidth(set, pixelWidth(inputs.onScreenWidth));
    // With nothing shown yet there is no picture to protect, so the choice is taken directly.
    // Otherwise it has to wait as pending.
    if (source.currentURI.empty()) {
      source.currentURI = choice.uri;
    } else if (source.currentURI != choice.uri) {
      source.pendingURI = choice.uri;
    }
    if (!source.pendingURI.empty()) {
      // An empty probe leaves the pending source waiting. It also means the second probe call
      // below is reached only with a callable one.
      const auto pending = probe ? probe(source.pendingURI) : std::nullopt;
      if (pending && pending->loaded) {
        const auto current = probe(source.currentURI);
        // Durations are compared only if the current video is loaded too; when it is not, the
        // pending one replaces it unchecked. A NaN duration on either side counts as a mismatch,
        // because two unknown lengths cannot show that the files match.
        if (current && current->loaded &&
            (std::isnan(current->duration) || std::isnan(pending->duration) ||
             current->duration != pending->duration)) {
          // Different videos in one set: keep the shown one.
          return result;
        }
        source.currentURI = source.pendingURI;
        source.pendingURI.clear();
        result.suppressOverlay = true;
      }
    }
  }
  // True only when the current URI really changed to a non-empty one; a source that is merely
  // waiting in pendingURI does not count.
  result.markPending = source.currentURI != previous && !source.currentURI.empty();
  return result;
}

// Gathers size, mode and settings, lets selectVideoSource decide on a copy of the state, then
// applies the outcome to the registry.
void VideoFillBlock::prepareFillImage(core::ServiceRegistry& services, Entity entity,
                                      FillRenderContext& context) const {
  auto& registry = services.get<SceneEntitiesService>().registry;
  const auto* fill = std::as_const(registry).tryGet<VideoFill>(entity);
  if (fill == nullptr) return;
  // Guarantees the component for the plain get further down.
  registry.getOrEmplace<VideoFillSource>(entity);

  VideoSourceSelectionInputs inputs;
  inputs.renderMode = engineRenderMode(services);
  // Without the main entities service both feature switches keep the defaults of
  // VideoSourceSelectionInputs.
  if (auto* global = services.getService<entities::MainEntitiesService>()) {
    const auto& features = getSingletonComponent<settings::QORSettings>(global->registry).features;
    inputs.forceLowQualityPreview = features.forceLowQualityVideoPreview;
    inputs.matchThumbnailSourceToFill = features.matchThumbnailSourceToFill;
  }
  // The block may be null or already destroyed, so it is validated before the lookup; the size is
  // then computed with a null crop.
  const auto* crop = context.block != ecs::nullEntity && registry.valid(context.block)
                         ? registry.tryGet<types::Crop>(context.block)
                         : nullptr;
  inputs.onScreenWidth = displayedFillSize(context.frame, context.localToDevice, crop).x;

  VideoFillSource next = registry.get<VideoFillSource>(entity);
  const VideoFillSource before = next;
  const auto probe = [&](const std::string& uri) { return probeVideo(services, uri); };
  const VideoSourceSelectionResult result = selectVideoSource(*fill, next, inputs, probe);
  // Written back only on a difference, so a call that changes nothing does not replace the
  // component.
  if (!(next == before)) registry.replace<VideoFillSource>(entity, std::move(next));
  // Unset means no opinion and keeps the tag as it is. The presence checks avoid adding a tag
  // twice or removing one that is not there.
  if (result.suppressOverlay.has_value()) {
    const bool has = registry.allOf<DisableBlockOverlayTag>(entity);
    if (*result.suppressOverlay && !has) registry.emplace<DisableBlockOverlayTag>(entity);
    if (!*result.suppressOverlay && has) registry.remove<DisableBlockOverlayTag>(entity);
  }
  if (result.markPending) registry.emplaceOrReplace<PendingState>(entity);
}

// The fill's media time at the owner's local playback time, through the
// fill's speed, looping and trim; 0 on the owner's clock without one.
static double fillMediaTime(const ecs::Registry& registry, Entity fill, Entity owner, double duration) {
  // The clock is read from the owner, but playback control and trim from the fill. A fill without
  // PlaybackControl runs at speed 1 without looping.
  const auto* local = owner != ecs::nullEntity && registry.valid(owner) ? registry.tryGet<LocalPlaybackTime>(owner) : nullptr;
  const auto* control = std::as_const(registry).tryGet<PlaybackControl>(fill);
  return directVideoFrameTime(duration, local ? local->value : 0.0, control ? control->speed : 1.0f,
                              control ? control->looping : false, registry.tryGet<Trim>(fill));
}

// Thumbnails draw the cached frame nearest to the fill's media time; none
// while the video's frames are not cached.
static std::shared_ptr<compute::IImage> cachedVideoFrame(core::ServiceRegistry& services, ecs::Registry& registry,
                                                         Entity fill, Entity owner,
                                                         const compute::IAVContainer& container) {
  auto* cache = services.getService<compute::VideoThumbnailCache>();
  if (cache == nullptr) return nullptr;
  auto found = cache->get(registry.get<VideoFillSource>(fill).currentURI);
  // Both the lookup result and the entry it holds can be empty, so each is tested before images is
  // reached.
  if (!found || !*found) return nullptr;
  const double duration = container.getDuration();
  const double t = fillMediaTime(registry, fill, owner, duration);
  const std::uint32_t index = videoThumbnailIndex(t, duration);
  // The index is computed from time and duration, not from the number of cached images, so it can
  // lie past the end.
  if (index >= (*found)->images.size()) return nullptr;
  return std::make_shared<compute::RasterImage>((*found)->images[index]);
}

// Tries the sources of a picture in a fixed order: a container whose video is not encoded is asked
// directly, mode 2 uses the thumbnail cache, and the rest goes through the owner's decoder. The
// last decoded image bridges the gaps while loading, after an error or when no new frame is ready.
std::shared_ptr<compute::IImage> VideoFillBlock::getFillImage(core::ServiceRegistry& services, Entity entity,
                                                             FillRenderContext& context) const {
  auto& registry = services.get<SceneEntitiesService>().registry;
  const auto* source = std::as_const(registry).tryGet<VideoFillSource>(entity);
  if (source == nullptr) return nullptr;
  const compute::VideoLoadResult loaded =
      compute::getVideoContainer(services, source->currentURI, resource::ResourceLifetime::Referenced);
  if (!loaded.value || registry.allOf<ErrorState>(entity)) return source->lastImage;
  const compute::IAVContainer& container = *loaded.value;
  const Entity owner = context.block;
  const bool ownerValid = owner != ecs::nullEntity && registry.valid(owner);
  if (container.hasVideo() && !container.hasEncodedVideo()) {
    return container.getFrameImage(fillMediaTime(registry, entity, owner, container.getDuration()));
  }
  if (engineRenderMode(services) == 2) return cachedVideoFrame(services, registry, entity, owner, container);
  // VideoPlayback belongs to the owner block, not the fill, so a fill drawn without a valid owner
  // gets no decoded frame.
  const auto* playback = ownerValid ? registry.tryGet<VideoPlayback>(owner) : nullptr;
  if (playback == nullptr) return nullptr;
  auto* codec = services.getService<codec::CodecService>();
  if (playback->decoder && codec != nullptr && codec->hasVideoDecoder(*playback->decoder) &&
      codec->isVideoFrameReady(*playback->decoder)) {
    if (auto frame = codec->getVideoFrame(*playback->decoder)) {
      auto image = std::make_shared<compute::RasterImage>(std::move(frame));
      // Remembers the frame so that the fallback below can repeat it on a later call when the
      // decoder has nothing ready.
      registry.patch<VideoFillSource>(entity, [&image](VideoFillSource& s) { s.lastImage = image; });
      return image;
    }
  }
  return registry.get<VideoFillSource>(entity).lastImage;
}

glm::mat3 VideoFillBlock::getFillImageTransform(core::ServiceRegistry& services, Entity entity,
                                                FillRenderContext& /*context*/) const {
  // Mode 2 gets the identity before the container is even looked up; the video's own transform
  // applies in the other modes.
  if (engineRenderMode(services) == 2) return glm::mat3(1.0f);
  const auto* source = services.get<SceneEntitiesService>().registry.tryGet<VideoFillSource>(entity);
  if (source == nullptr) return glm::mat3(1.0f);
  const compute::VideoLoadResult loaded =
      compute::getVideoContainer(services, source->currentURI, resource::ResourceLifetime::Referenced);
  if (!loaded.value || !loaded.value->hasVideo()) return glm::mat3(1.0f);
  return loaded.value->getVideoTransform().toGlm();
}

void VideoFillBlock::serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive,
                               Entity entity) const {
  const auto& props = services.get<SceneEntitiesService>().registry.get<VideoFill>(entity);
  // Version 3 covers the file and the source set. Nothing from VideoFillSource is saved, so
  // deserialize has to rebuild the current URI.
  types::jsonfields::writeVersion(archive, 3);
  types::jsonfields::writeString(archive, "fileURI", props.fileURI);
  types::jsonfields::writeObject(archive, "sourceSet", props.sourceSet);
}

void VideoFillBlock::deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive,
                                 Entity entity) const {
  auto& registry = services.get<SceneEntitiesService>().registry;
  VideoFill props = registry.allOf<VideoFill>(entity) ? registry.get<VideoFill>(entity) : VideoFill{};
  const std::int16_t version = types::jsonfields::readVersion(archive);
  std::optional<bool> looping;
  // Looping is part of the fill document only in version 1, and the source set only from version 3
  // on; a version 2 document gives just fileURI.
  if (version == 1) looping = types::jsonfields::readBool(archive, "looping");
  props.fileURI = types::jsonfields::readString(archive, "fileURI");
  if (version >= 3) types::jsonfields::readObject(archive, "sourceSet", props.sourceSet);

  // Registry writes begin here, after the last read. The patch changes looping alone and keeps
  // speed, volume and muting.
  if (looping) {
    registry.getOrEmplace<PlaybackControl>(entity);
    registry.patch<PlaybackControl>(entity, [&](PlaybackControl& control) { control.looping = *looping; });
  }
  registry.emplaceOrReplace<VideoFill>(entity, props);
  VideoFillSource source = registry.allOf<VideoFillSource>(entity) ? registry.get<VideoFillSource>(entity)
                                                                    : VideoFillSource{};
  // A version 3 document with small.mp4 and large.mp4 in that set order starts on small.mp4; with
  // an empty set, or in an older version, it starts on fileURI.
  source.currentURI = version >= 3 ? firstSourceURI(props) : props.fileURI;
  source.thumbnailURI = source.currentURI;
  registry.emplaceOrReplace<VideoFillSource>(entity, std::move(source));
}

// Either callback may be empty. When both are given, read sees the URIs as they were before
// rewrite changes them.
void VideoFillBlock::iterateResources(SceneEntitiesService& entities, Entity entity,
                                      const std::function<void(const std::string&)>& read,
                                      const std::function<void(std::string&)>& rewrite) const {
  auto& registry = entities.registry;
  const auto* props = std::as_const(registry).tryGet<VideoFill>(entity);
  if (props == nullptr) return;
  if (read) {
    read(props->fileURI);
    for (const auto& source : props->sourceSet) read(source.uri);
  }
  if (!rewrite) return;
  VideoFill next = *props;
  rewrite(next.fileURI);
  // The sources are copied, rewritten and inserted into a new set, because elements inside an
  // ordered set must not be edited in place.
  types::SourceSet sources;
  for (auto source : next.sourceSet) {
    rewrite(source.uri);
    sources.insert(std::move(source));
  }
  next.sourceSet = std::move(sources);
  // Has to be taken before the next line moves `next` away.
  const std::string shown = firstSourceURI(next);
  registry.replace<VideoFill>(entity, std::move(next));
  VideoFillSource source = registry.allOf<VideoFillSource>(entity) ? registry.get<VideoFillSource>(entity)
                                                                    : VideoFillSource{};
  source.currentURI = shown;
  source.thumbnailURI = shown;
  registry.emplaceOrReplace<VideoFillSource>(entity, std::move(source));
}

}  // namespace qor::designblocks
