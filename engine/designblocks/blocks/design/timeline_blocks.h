// The track and stack block types: a track plays its children one after
// another in time; a stack prepares its children for the flexbox layout in a
// row, a column or on top of each other, with generated spacers between
// them.
#pragma once

#include <vector>

#include "engine/designblocks/base/design_block.h"
#include "engine/model/designblocks/timeline_props.h"

namespace qor::designblocks {

class TrackBlock : public DesignBlock<TrackBlock, Track> {
 public:
  static constexpr const char* kTypeKey = "//velmar.qor/track";
  static constexpr const char* kCaptionTrackTypeKey = "//velmar.qor/captionTrack";
  Entity initializeEntity(const std::string& typeKey, core::ServiceRegistry& services, const core::EditorRole& role,
                          Entity entity, bool withRenderBlocks) const override;
  void addComponents(SceneEntitiesService& entities, Entity entity) const override;
  void collectSnapPoints(SceneEntitiesService& entities, Entity entity, const glm::mat4& transform,
                         std::vector<snapping::SnapPoint>& points) const override;
  void update(core::ServiceRegistry& services, Entity entity, DesignBlockContext& context) const override;
  void serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive, Entity entity) const override;
  void deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive, Entity entity) const override;
  void postDeserialize(core::ServiceRegistry& services, Entity entity) const override;
};

// One child of a track as the timing sees it: its duration (none: not
// timed) and its start time (none: no TimeOffset).
struct TrackChildTiming {
  std::optional<double> duration;
  std::optional<double> offset;
};
// Places the timed children in sequence (writing their new offsets into
// `children`) and returns the track's duration: the end of the last timed
// child. Durations and offsets that are not finite count as 0, negative
// durations as 0.
double sequenceTrackChildren(std::vector<TrackChildTiming>& children, bool automaticOffsets);

class StackBlock : public DesignBlock<StackBlock, Stack> {
 public:
  static constexpr const char* kTypeKey = "//velmar.qor/stack";
  Entity initializeEntity(const std::string& typeKey, core::ServiceRegistry& services, const core::EditorRole& role,
                          Entity entity, bool withRenderBlocks) const override;
  void addComponents(SceneEntitiesService& entities, Entity entity) const override;
  void update(core::ServiceRegistry& services, Entity entity, DesignBlockContext& context) const override;
  void serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive, Entity entity) const override;
  void deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive, Entity entity) const override;
  void postDeserialize(core::ServiceRegistry& services, Entity entity) const override;
};

// The spacing of a stack in its own units: `spacing` converted from screen
// pixels (pixelRatio / (zoomLevel × worldScale)) when it is meant on screen
// and the editor renders; a zero, negative or non-finite zoom, ratio or
// scale gives the spacing unconverted, never an infinity or NaN.
float effectiveStackSpacing(const Stack& stack, bool editorRendering, float zoomLevel, float pixelRatio,
                            float worldScale);

// The stack axis a scene layout puts its pages on (vertical, horizontal or
// depth stack); nothing for the free layout.
std::optional<types::StackAxis> stackAxisForSceneLayout(std::uint32_t sceneLayout);

}  // namespace qor::designblocks
