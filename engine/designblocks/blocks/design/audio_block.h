// The audio block: one audio file on the timeline, and its document form.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/designblocks/base/design_block.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/utils/archive_fwd.h"

namespace qor::designblocks {

inline constexpr const char* kAudioBlockKey = "//velmar.qor/audio";

// A hidden, unlaid-out block for one audio file on the timeline. It has no
// blend mode, no snap points and no hit-test data.
class AudioBlock final : public DesignBlock<AudioBlock, Audio> {
 public:
  Entity initializeEntity(const std::string& typeKey, core::ServiceRegistry& services, const core::EditorRole& role,
                          Entity entity, bool withRenderBlocks) const override;
  void addComponents(SceneEntitiesService& entities, Entity entity) const override;
  void collectSnapPoints(SceneEntitiesService& entities, Entity entity, const glm::mat4& transform,
                         std::vector<snapping::SnapPoint>& points) const override;
  void updateHitTestData(SceneEntitiesService& entities, DesignBlocksRegistry& registry, Entity entity) const override;
  void serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive, Entity entity) const override;
  void deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive, Entity entity) const override;
  void postDeserialize(core::ServiceRegistry& services, Entity entity) const override;
  void iterateResources(SceneEntitiesService& entities, Entity entity,
                        const std::function<void(const std::string&)>& read,
                        const std::function<void(std::string&)>& rewrite) const override;
};

// "version", "fileURI", "language". Version 1 documents carry the playback
// settings, returned in `legacyPlayback`; version 1 and 2 have no language
// (the one given is kept). A read that fails throws as the value forms do
// (types/json_forms.h) and leaves its targets as they were.
inline constexpr int kAudioVersion = 3;
struct LegacyPlayback {
  bool looping = false;
  bool muted = false;
  float volume = 1.0f;
  bool operator==(const LegacyPlayback&) const = default;
};
void writeAudio(cereal::JSONOutputArchive& archive, const Audio& audio);
std::int16_t readAudio(cereal::JSONInputArchive& archive, Audio& audio, std::optional<LegacyPlayback>& legacyPlayback);

}  // namespace qor::designblocks
