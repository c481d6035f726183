/*
 * Keeps one audio file on an entity and moves it to and from its JSON document. The block methods
 * are thin: they fetch the Audio component from the registry and leave the key order and version
 * handling to writeAudio and readAudio. Settings that old documents store beside the audio are
 * handed back separately and land in PlaybackControl. The blend mode is removed at two points,
 * after set-up and after reading, so that the entity ends both without one.
 */
#include "engine/designblocks/blocks/design/audio_block.h"

#include <limits>

#include "engine/core/service_registry.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/types/component_values.h"
#include "engine/types/json_fields.h"

namespace qor::designblocks {

using namespace types::jsonfields;

// The removal follows the base call, so a blend mode added during the common set-up does not
// survive it.
Entity AudioBlock::initializeEntity(const std::string& typeKey, core::ServiceRegistry& services,
                                    const core::EditorRole& role, Entity entity, bool withRenderBlocks) const {
  DesignBlockBase::initializeEntity(typeKey, services, role, entity, withRenderBlocks);
  services.get<SceneEntitiesService>().registry.remove<types::BlendMode>(entity);
  return entity;
}

// Running this again on the same entity resets kind, timing, trim and playback to their defaults,
// while the two tags are simply kept. The infinite duration compares greater than any finite
// length, so by itself it never cuts the audio short.
void AudioBlock::addComponents(SceneEntitiesService& entities, Entity entity) const {
  auto& registry = entities.registry;
  registry.emplaceOrReplace<DesignBlockKind>(entity, DesignBlockKind{"audio"});
  registry.emplaceOrReplace<TimeOffset>(entity);
  registry.emplaceOrReplace<Duration>(entity, Duration{std::numeric_limits<double>::infinity()});
  registry.emplaceOrReplace<Trim>(entity);
  registry.emplaceOrReplace<PlaybackTime>(entity);
  registry.emplaceOrReplace<PlaybackControl>(entity);
  registry.getOrEmplace<HiddenTag>(entity);
  registry.getOrEmplace<layout::DoNotLayoutTag>(entity);
}

void AudioBlock::collectSnapPoints(SceneEntitiesService& /*entities*/, Entity /*entity*/,
                                   const glm::mat4& /*transform*/,
                                   std::vector<snapping::SnapPoint>& /*points*/) const {}

void AudioBlock::updateHitTestData(SceneEntitiesService& /*entities*/, DesignBlocksRegistry& /*registry*/,
                                   Entity /*entity*/) const {}

// An entity without an Audio component writes a default one, so the document has the same keys
// either way.
void AudioBlock::serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive, Entity entity) const {
  const Audio* audio = services.get<SceneEntitiesService>().registry.tryGet<Audio>(entity);
  writeAudio(archive, audio != nullptr ? *audio : Audio{});
}

void AudioBlock::deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive, Entity entity) const {
  auto& registry = services.get<SceneEntitiesService>().registry;
  // Reading starts from the current value because older documents lack a key: an entity whose
  // language is "de" still has "de" after a version 2 document.
  Audio read = registry.allOf<Audio>(entity) ? registry.get<Audio>(entity) : Audio{};
  std::optional<LegacyPlayback> playback;
  readAudio(archive, read, playback);
  // Only version 1 fills this. The component has to exist before patch can change it, and its
  // fields other than these three keep their values.
  if (playback) {
    registry.getOrEmplace<PlaybackControl>(entity);
    registry.patch<PlaybackControl>(entity, [&](PlaybackControl& control) {
      control.looping = playback->looping;
      control.muted = playback->muted;
      control.volume = playback->volume;
    });
  }
  registry.emplaceOrReplace<Audio>(entity, std::move(read));
}

void AudioBlock::postDeserialize(core::ServiceRegistry& services, Entity entity) const {
  services.get<SceneEntitiesService>().registry.remove<types::BlendMode>(entity);
}

// Either callback may be empty. With both given, read sees the URI as it was before rewrite
// changes it, and rewriting goes through patch so that observers of the component are told.
void AudioBlock::iterateResources(SceneEntitiesService& entities, Entity entity,
                                  const std::function<void(const std::string&)>& read,
                                  const std::function<void(std::string&)>& rewrite) const {
  auto& registry = entities.registry;
  if (!registry.allOf<Audio>(entity)) return;
  if (read) read(registry.get<Audio>(entity).fileURI);
  if (rewrite) registry.patch<Audio>(entity, [&](Audio& audio) { rewrite(audio.fileURI); });
}

void writeAudio(Out& archive, const Audio& audio) {
  writeVersion(archive, kAudioVersion);
  writeString(archive, "fileURI", audio.fileURI);
  writeString(archive, "language", audio.language);
}

// Everything is read into locals and assigned at the end, which is what keeps the targets intact
// when a read throws. From version 2 on, legacyPlayback is set to empty, so a value left from an
// earlier call does not linger.
std::int16_t readAudio(In& archive, Audio& audio, std::optional<LegacyPlayback>& legacyPlayback) {
  const std::int16_t version = readVersion(archive);
  std::optional<LegacyPlayback> playback;
  if (version == 1) {
    LegacyPlayback values;
    values.looping = readBool(archive, "looping");
    values.muted = readBool(archive, "muted");
    values.volume = readFloat(archive, "volume");
    playback = values;
  }
  Audio next = audio;
  next.fileURI = readString(archive, "fileURI");
  if (version >= 3) next.language = readString(archive, "language");
  audio = std::move(next);
  legacyPlayback = playback;
  return version;
}

}  // namespace qor::designblocks
