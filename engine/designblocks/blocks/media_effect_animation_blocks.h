// Block types of the camera, audio block, conical gradient fill, the
// adjustments and cross-cut effects and the baseline, block swipe text,
// blur, crop zoom, blur loop and breathing loop animations. Drawing, fill
// shaders and effect shaders come with rendering; these classes give the
// blocks their components, their document forms and their per-frame and
// animation logic.
#pragma once

#include <optional>

#include "engine/designblocks/model/design_block.h"
#include "engine/model/designblocks/media_effect_animation_props.h"

namespace qor::designblocks {

// Type keys.
inline constexpr const char* kCameraBlockKey = "//velmar.qor/camera";
inline constexpr const char* kAudioBlockKey = "//velmar.qor/audio";
inline constexpr const char* kConicalGradientBlockKey = "//velmar.qor/fill/gradient/conical";
inline constexpr const char* kAdjustmentsBlockKey = "//velmar.qor/effect/adjustments";
inline constexpr const char* kCrossCutBlockKey = "//velmar.qor/effect/cross_cut";
inline constexpr const char* kBaselineAnimationBlockKey = "//velmar.qor/animation/baseline";
inline constexpr const char* kBlockSwipeTextAnimationBlockKey = "//velmar.qor/animation/block_swipe_text";
inline constexpr const char* kBlurAnimationBlockKey = "//velmar.qor/animation/blur";
inline constexpr const char* kCropZoomAnimationBlockKey = "//velmar.qor/animation/crop_zoom";
inline constexpr const char* kBlurLoopAnimationBlockKey = "//velmar.qor/animation/blur_loop";
inline constexpr const char* kBreathingLoopAnimationBlockKey = "//velmar.qor/animation/breathing_loop";

// The camera of a scene: not selectable, may always be moved. Its zoom
// keeps the picture when the scene's lengths are scaled.
class CameraBlock final : public DesignBlock<CameraBlock, Camera> {
 public:
  void addComponents(SceneEntitiesService& entities, Entity entity) const override;
  // Divides the zoom level by `factor`; a factor that is not finite and
  // positive changes nothing.
  void applyUniformScale(DesignBlocksRegistry& registry, SceneEntitiesService& entities, Entity entity,
                         float factor) const override;
  void serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive, Entity entity) const override;
  void deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive, Entity entity) const override;
};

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

// The angular gradient fill; its stops are the fill's GradientBase.
class ConicalGradientBlock final : public DesignBlock<ConicalGradientBlock, ConicalGradient> {
 public:
  void addComponents(SceneEntitiesService& entities, Entity entity) const override;
  void serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive, Entity entity) const override;
  void deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive, Entity entity) const override;
};

// The photo adjustments effect; all-zero sliders leave it out of the chain.
class AdjustmentsBlock final : public DesignBlock<AdjustmentsBlock, Adjustments> {
 public:
  void addComponents(SceneEntitiesService& entities, Entity entity) const override;
  bool isNoOp(Entity entity, SceneEntitiesService& entities) const override;
  void serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive, Entity entity) const override;
  void deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive, Entity entity) const override;
};

// The cross-cut effect; it needs its image sampled with mipmaps.
class CrossCutBlock final : public DesignBlock<CrossCutBlock, CrossCut> {
 public:
  void addComponents(SceneEntitiesService& entities, Entity entity) const override;
  bool requiresNonMipmappedSampling(Entity entity, SceneEntitiesService& entities) const override;
  void serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive, Entity entity) const override;
  void deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive, Entity entity) const override;
};

// In and out animations that depend only on a box and a progress value.
class BaselineAnimationBlock final : public DesignBlock<BaselineAnimationBlock, BaselineAnimation> {
 public:
  void addComponents(SceneEntitiesService& entities, Entity entity) const override;
  void evaluateAnimation(Entity animation, SceneEntitiesService& entities, const AnimationEvaluation& evaluation,
                         animation::AnimationOverrides& overrides, glm::vec2 position, glm::vec2 size,
                         AnimationTarget target) const override;
  void serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive, Entity entity) const override;
  void deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive, Entity entity) const override;
};

class BlockSwipeTextAnimationBlock final
    : public DesignBlock<BlockSwipeTextAnimationBlock, BlockSwipeTextAnimation> {
 public:
  void addComponents(SceneEntitiesService& entities, Entity entity) const override;
  void evaluateAnimation(Entity animation, SceneEntitiesService& entities, const AnimationEvaluation& evaluation,
                         animation::AnimationOverrides& overrides, glm::vec2 position, glm::vec2 size,
                         AnimationTarget target) const override;
  void serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive, Entity entity) const override;
  void deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive, Entity entity) const override;
};

class BlurAnimationBlock final : public DesignBlock<BlurAnimationBlock, BlurAnimation> {
 public:
  void addComponents(SceneEntitiesService& entities, Entity entity) const override;
  void evaluateAnimation(Entity animation, SceneEntitiesService& entities, const AnimationEvaluation& evaluation,
                         animation::AnimationOverrides& overrides, glm::vec2 position, glm::vec2 size,
                         AnimationTarget target) const override;
  void serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive, Entity entity) const override;
  void deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive, Entity entity) const override;
};

// Animations that write more than a box's overrides.
class CropZoomAnimationBlock final : public DesignBlock<CropZoomAnimationBlock, CropZoomAnimation> {
 public:
  void addComponents(SceneEntitiesService& entities, Entity entity) const override;
  void applyAnimation(Entity animation, Entity target, SceneEntitiesService& entities,
                      const AnimationEvaluation& evaluation) const override;
  void serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive, Entity entity) const override;
  void deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive, Entity entity) const override;
};

class BlurLoopAnimationBlock final : public DesignBlock<BlurLoopAnimationBlock, BlurLoopAnimation> {
 public:
  void addComponents(SceneEntitiesService& entities, Entity entity) const override;
  void applyAnimation(Entity animation, Entity target, SceneEntitiesService& entities,
                      const AnimationEvaluation& evaluation) const override;
  void serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive, Entity entity) const override;
  void deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive, Entity entity) const override;
};

class BreathingLoopAnimationBlock final : public DesignBlock<BreathingLoopAnimationBlock, BreathingLoopAnimation> {
 public:
  void addComponents(SceneEntitiesService& entities, Entity entity) const override;
  void applyAnimation(Entity animation, Entity target, SceneEntitiesService& entities,
                      const AnimationEvaluation& evaluation) const override;
  void serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive, Entity entity) const override;
  void deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive, Entity entity) const override;
};

namespace renderblocks {

// Shared by the render-block types here: RenderBlockTag and `kindTag` when
// missing, then empty RenderBlockConnections (added or replaced).
template <typename KindTag>
void addRenderBlockComponents(SceneEntitiesService& entities, Entity entity) {
  auto& registry = entities.registry;
  registry.getOrEmplace<RenderBlockTag>(entity);
  registry.getOrEmplace<KindTag>(entity);
  registry.emplaceOrReplace<RenderBlockConnections>(entity);
}

// The components of a new animation block: tags of a render animation block
// and of its role, the easing (when it has one), the duration in seconds
// and, for animations that split text, their text props.
struct AnimationDefaults {
  bool loop = false;
  bool text = false;
  bool easing = true;
  float duration = 0.6f;
  bool textProps = false;
};
void addAnimationComponents(SceneEntitiesService& entities, Entity entity, const AnimationDefaults& defaults);

// The props of `entity`, added with their defaults when missing (without
// an event on values written later).
template <typename Props>
Props& propsForReading(SceneEntitiesService& entities, Entity entity) {
  auto& registry = entities.registry;
  if (Props* props = registry.tryGet<Props>(entity)) return *props;
  return registry.emplace<Props>(entity);
}

// The base opacity of an animation target: its Opacity, or 1.
float targetOpacity(SceneEntitiesService& entities, Entity target);

// Effects: "enabled" is false while the block carries DisabledTag; a
// document's false adds it.
bool effectEnabled(SceneEntitiesService& entities, Entity entity);
void applyEffectEnabled(SceneEntitiesService& entities, Entity entity, std::optional<bool> enabled);

}  // namespace renderblocks

}  // namespace qor::designblocks
