/*
 * Runs the camera, audio, conical gradient, effect and further animation blocks against a live
 * registry and scene. A test creates an entity by key, changes its components with patch, calls
 * the block type or saves and loads through it, and then inspects the components left behind.
 * Update signals are checked too, since a change made without one would go unseen by listeners:
 * countUpdates wraps a call and reports how many signals a single entity raised. Documents of
 * older versions are loaded into existing blocks to show which components they touch and which
 * they leave alone.
 */
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/assets/asset_registry.h"
#include "engine/designblocks/blocks/animations/baseline_animation_block.h"
#include "engine/designblocks/blocks/animations/block_swipe_text_animation_block.h"
#include "engine/designblocks/blocks/animations/blur_animation_block.h"
#include "engine/designblocks/blocks/animations/blur_loop_animation_block.h"
#include "engine/designblocks/blocks/animations/breathing_loop_animation_block.h"
#include "engine/designblocks/blocks/animations/crop_zoom_animation_block.h"
#include "engine/designblocks/blocks/design/audio_block.h"
#include "engine/designblocks/blocks/design/camera_block.h"
#include "engine/designblocks/blocks/effects/adjustments_block.h"
#include "engine/designblocks/blocks/effects/cross_cut_block.h"
#include "engine/designblocks/blocks/fills/conical_gradient_block.h"
#include "engine/designblocks/base/block_state_service.h"
#include "engine/designblocks/systems/design_blocks_system.h"
#include "engine/designblocks/systems/post_layout_system.h"
#include "engine/designblocks/systems/property_sync_system.h"
#include "engine/designblocks/tests/animation_block_fixture.h"
#include "engine/model/animation/animation_kinds.h"
#include "engine/model/animation/block_animation_records.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/animated_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"
#include "engine/types/gradient.h"
#include "engine/types/value_types.h"

namespace qor::designblocks {
namespace {

class MoreBlocksTest : public animation_testing::AnimationBlockFixture {
 protected:
  // Each key has to be registered before a test passes it to create or type; the registry takes
  // over the block objects.
  MoreBlocksTest() {
    types_->add(kCameraBlockKey, std::make_unique<CameraBlock>());
    types_->add(kAudioBlockKey, std::make_unique<AudioBlock>());
    types_->add(kConicalGradientBlockKey, std::make_unique<ConicalGradientBlock>());
    types_->add(kAdjustmentsBlockKey, std::make_unique<AdjustmentsBlock>());
    types_->add(kCrossCutBlockKey, std::make_unique<CrossCutBlock>());
    types_->add(kBaselineAnimationBlockKey, std::make_unique<BaselineAnimationBlock>());
    types_->add(kBlockSwipeTextAnimationBlockKey, std::make_unique<BlockSwipeTextAnimationBlock>());
    types_->add(kBlurAnimationBlockKey, std::make_unique<BlurAnimationBlock>());
    types_->add(kCropZoomAnimationBlockKey, std::make_unique<CropZoomAnimationBlock>());
    types_->add(kBlurLoopAnimationBlockKey, std::make_unique<BlurLoopAnimationBlock>());
    types_->add(kBreathingLoopAnimationBlockKey, std::make_unique<BreathingLoopAnimationBlock>());
  }

  // Counts the storage signals of one entity.
  struct Counter {
    Entity entity;
    int count = 0;
    // The signal fires for whichever entity holds the component, so other entities are filtered
    // out here.
    void on(ecs::Registry&, Entity e) { count += e == entity ? 1 : 0; }
  };
  // Counts the update signals that body raises for T on one entity. Adding a component for the
  // first time has its own signal, onConstruct, and is not counted.
  template <typename T>
  int countUpdates(Entity entity, const std::function<void()>& body) {
    Counter counter{entity};
    // The word template is needed because the type of the signal depends on T.
    reg().onUpdate<T>().template connect<&Counter::on>(counter);
    body();
    // The counter is a local variable, so the connection must end before it goes out of scope or
    // the signal would keep a dangling pointer. An ASSERT that fails inside body returns from the
    // lambda only, so this line is still reached.
    reg().onUpdate<T>().template disconnect<&Counter::on>(counter);
    return counter.count;
  }
};

// Takes raw and eased progress separately, in that order, so a test can give them different
// values.
AnimationEvaluation at(animation::AnimationKind kind, float progress, float eased) {
  AnimationEvaluation e;
  e.kind = kind;
  e.progress = progress;
  e.easedProgress = eased;
  return e;
}

TEST_F(MoreBlocksTest, TypeNamesAreTheClassNames) {
  // The name includes the namespaces, so moving or renaming a class changes it.
  EXPECT_EQ(type(kCropZoomAnimationBlockKey).typeName, "qor::designblocks::CropZoomAnimationBlock");
  EXPECT_EQ(type(kCameraBlockKey).typeName, "qor::designblocks::CameraBlock");
  EXPECT_EQ(type(kAudioBlockKey).typeName, "qor::designblocks::AudioBlock");
}

TEST_F(MoreBlocksTest, NewCameraIsNotSelectableAndMayMove) {
  const Entity camera = create(kCameraBlockKey);
  EXPECT_EQ(reg().get<DesignBlockKind>(camera).value, "camera");
  EXPECT_TRUE((reg().allOf<PermanentlyNonSelectableTag, DisableSelectionTag>(camera)));
  EXPECT_TRUE(reg().get<DesignBlockScopes>(camera).layer.move);
  EXPECT_EQ(reg().get<Camera>(camera), Camera{});

  // Counts how often either tag is added from here on. The camera already has both, so calling
  // addComponents a second time must find them and add nothing.
  Counter added{camera};
  reg().onConstruct<DisableSelectionTag>().connect<&Counter::on>(added);
  reg().onConstruct<PermanentlyNonSelectableTag>().connect<&Counter::on>(added);
  type(kCameraBlockKey).addComponents(*scene_, camera);
  // Disconnected before the check, as the counter lives only in this test.
  reg().onConstruct<DisableSelectionTag>().disconnect<&Counter::on>(added);
  reg().onConstruct<PermanentlyNonSelectableTag>().disconnect<&Counter::on>(added);
  EXPECT_EQ(added.count, 0);
}

TEST_F(MoreBlocksTest, CameraUniformScaleDividesTheZoomOnly) {
  const Entity camera = create(kCameraBlockKey);
  reg().patch<Camera>(camera, [](Camera& c) {
    c.zoomLevel = 3.0f;
    c.resolution = {800, 600};
    c.pixelRatio = 2.0f;
  });
  // Scaling by 2 turns a zoom of 3 into 3 / 2 = 1.5. Pixel ratio and resolution keep their values.
  type(kCameraBlockKey).applyUniformScale(*types_, *scene_, camera, 2.0f);
  EXPECT_FLOAT_EQ(reg().get<Camera>(camera).zoomLevel, 1.5f);
  EXPECT_FLOAT_EQ(reg().get<Camera>(camera).pixelRatio, 2.0f);
  EXPECT_FLOAT_EQ(reg().get<Camera>(camera).resolution.width, 800.0f);
  // These factors are ignored. Dividing 1.5 by them would give infinity, a negative zoom, zero or
  // NaN, and a camera document with a zoom like that is refused on loading.
  for (float factor : {0.0f, -2.0f, std::numeric_limits<float>::infinity(), std::nanf("")}) {
    type(kCameraBlockKey).applyUniformScale(*types_, *scene_, camera, factor);
    EXPECT_FLOAT_EQ(reg().get<Camera>(camera).zoomLevel, 1.5f) << factor;
  }
}

TEST_F(MoreBlocksTest, CameraDocumentsAtEveryVersion) {
  const Entity camera = create(kCameraBlockKey);
  reg().patch<Camera>(camera, [](Camera& c) {
    c.zoomLevel = 0.25f;
    c.resolution = {640, 480};
    c.pixelRatio = 3.0f;
  });
  const Json saved = save(camera);
  EXPECT_EQ(saved["version"], 3);

  const Entity copy = create(kCameraBlockKey);
  // Moving is switched off first, to see whether a load switches it back on.
  reg().patch<DesignBlockScopes>(copy, [](DesignBlockScopes& s) { s.layer.move = false; });
  const int scopeUpdates = countUpdates<DesignBlockScopes>(copy, [&] { ASSERT_TRUE(load(copy, saved)); });
  EXPECT_EQ(reg().get<Camera>(copy), reg().get<Camera>(camera));
  // A current document leaves the scopes alone: no signal, and the changed value stays.
  EXPECT_EQ(scopeUpdates, 0);
  EXPECT_FALSE(reg().get<DesignBlockScopes>(copy).layer.move);

  // An old document has neither a pixel ratio nor a say about moving. Loading it allows moving
  // again, with exactly one update signal.
  const Json v1 = {{"version", 1}, {"resolution", {{"version", 1}, {"width", 5}, {"height", 6}}}, {"zoomLevel", 2}};
  const int v1Updates = countUpdates<DesignBlockScopes>(copy, [&] { ASSERT_TRUE(load(copy, v1)); });
  EXPECT_EQ(v1Updates, 1);
  EXPECT_TRUE(reg().get<DesignBlockScopes>(copy).layer.move);
  // The pixel ratio stays what the block held.
  EXPECT_FLOAT_EQ(reg().get<Camera>(copy).pixelRatio, 3.0f);
  EXPECT_FLOAT_EQ(reg().get<Camera>(copy).zoomLevel, 2.0f);

  // The refused document leaves the block with the zoom of 2 from the version 1 load, not the 0.25
  // that was saved.
  Json zeroZoom = saved;
  zeroZoom["zoomLevel"] = 0;
  EXPECT_FALSE(load(copy, zeroZoom));
  EXPECT_FLOAT_EQ(reg().get<Camera>(copy).zoomLevel, 2.0f);
}

TEST_F(MoreBlocksTest, NewAudioBlockIsHiddenAndEndless) {
  const Entity audio = create(kAudioBlockKey);
  // An audio block has nothing to show or place: it is hidden, left out of layout, has no blend
  // mode and offers no snap points.
  EXPECT_TRUE(reg().allOf<HiddenTag>(audio));
  EXPECT_TRUE(reg().allOf<layout::DoNotLayoutTag>(audio));
  EXPECT_FALSE(reg().allOf<types::BlendMode>(audio));
  EXPECT_EQ(reg().get<DesignBlockKind>(audio).value, "audio");
  // isinf is also true for negative infinity, so the sign is checked separately.
  EXPECT_TRUE(std::isinf(reg().get<Duration>(audio).value) && reg().get<Duration>(audio).value > 0);
  EXPECT_EQ(reg().get<Audio>(audio), Audio{});
  EXPECT_TRUE((reg().allOf<TimeOffset, Trim, PlaybackTime, PlaybackControl>(audio)));

  std::vector<snapping::SnapPoint> points;
  type(kAudioBlockKey).collectSnapPoints(*scene_, audio, glm::mat4(1.0f), points);
  EXPECT_TRUE(points.empty());
}

TEST_F(MoreBlocksTest, AudioDocumentsAndResources) {
  const Entity audio = create(kAudioBlockKey);
  const Json v1 = {{"version", 1}, {"looping", true}, {"muted", true}, {"volume", 0.5}, {"fileURI", "a.mp3"}};
  // One document fills two components, Audio and PlaybackControl, yet Audio is announced only
  // once.
  const int updates = countUpdates<Audio>(audio, [&] { ASSERT_TRUE(load(audio, v1)); });
  EXPECT_EQ(updates, 1);
  const PlaybackControl& control = reg().get<PlaybackControl>(audio);
  EXPECT_TRUE(control.looping);
  EXPECT_TRUE(control.muted);
  EXPECT_FLOAT_EQ(control.volume, 0.5f);
  EXPECT_EQ(reg().get<Audio>(audio), (Audio{{}, "a.mp3", ""}));

  // The language in a version 2 document is ignored, so it stays empty although "de" is given.
  ASSERT_TRUE(load(audio, Json{{"version", 2}, {"fileURI", "b.mp3"}, {"language", "de"}}));
  EXPECT_EQ(reg().get<Audio>(audio), (Audio{{}, "b.mp3", ""}));
  // Set directly on the component, since the load above left it empty; saving then writes it under
  // version 3.
  reg().patch<Audio>(audio, [](Audio& a) { a.language = "en"; });
  EXPECT_EQ(save(audio), (Json{{"version", 3}, {"fileURI", "b.mp3"}, {"language", "en"}}));

  // A document's blend mode does not survive loading.
  reg().emplace<types::BlendMode>(audio);
  // Called on its own here, so the removal is shown to happen in this step after loading and not
  // while the document is read.
  type(kAudioBlockKey).postDeserialize(services, audio);
  EXPECT_FALSE(reg().allOf<types::BlendMode>(audio));

  std::vector<std::string> seen;
  const int rewrites = countUpdates<Audio>(audio, [&] {
    // The first callback reports the address and the second may change it in place. The reported
    // one is still "b.mp3" while the component ends up with the prefix, so the report shows the
    // value before the rewrite.
    type(kAudioBlockKey).iterateResources(
        *scene_, audio, [&](const std::string& uri) { seen.push_back(uri); },
        [](std::string& uri) { uri = "archive/" + uri; });
  });
  EXPECT_EQ(seen, std::vector<std::string>{"b.mp3"});
  // The rewrite must raise an update signal, or listeners would go on using the old address.
  EXPECT_EQ(rewrites, 1);
  EXPECT_EQ(reg().get<Audio>(audio).fileURI, "archive/b.mp3");
  EXPECT_EQ(reg().get<Audio>(audio).language, "en");
}

TEST_F(MoreBlocksTest, ConicalGradientFill) {
  const Entity fill = create(kConicalGradientBlockKey);
  EXPECT_TRUE((reg().allOf<RenderBlockTag, FillBlockTag, RenderBlockConnections>(fill)));
  EXPECT_EQ(reg().get<types::GradientBase>(fill).colorStops, types::defaultGradientColorStops());
  // A fill is a render block and not a design block, so it has no kind.
  EXPECT_FALSE(reg().allOf<DesignBlockKind>(fill));
  const Json saved = save(fill);
  EXPECT_EQ(saved["gradient"]["colorStops"].size(), 2u);
  EXPECT_EQ(saved["centerPoint"], (Json{{"version", 1}, {"x", 0.0}, {"y", 0.0}}));

  const Entity other = create(kConicalGradientBlockKey);
  reg().patch<ConicalGradient>(other, [](ConicalGradient& g) { g.centerPointX = 0.5f; });
  // Copies the first stop to the end, which gives three stops; erasing one from the saved document
  // leaves the two that are expected after loading.
  reg().patch<types::GradientBase>(other, [](types::GradientBase& g) { g.colorStops.push_back(g.colorStops[0]); });
  Json doc = save(other);
  doc["gradient"]["colorStops"].erase(0);
  ASSERT_TRUE(load(fill, doc));
  EXPECT_EQ(reg().get<types::GradientBase>(fill).colorStops.size(), 2u);
  EXPECT_FLOAT_EQ(reg().get<ConicalGradient>(fill).centerPointX, 0.5f);
}

TEST_F(MoreBlocksTest, EffectsSaveAndLoadTheirSwitch) {
  const Entity adjustments = create(kAdjustmentsBlockKey);
  EXPECT_TRUE((reg().allOf<RenderBlockTag, EffectBlockTag>(adjustments)));
  // An adjustments effect at its defaults changes nothing and reports that it can be skipped.
  EXPECT_TRUE(type(kAdjustmentsBlockKey).isNoOp(adjustments, *scene_));
  // Setting gamma to 1 is enough to make the effect count, so 1 is not the neutral value for this
  // field.
  reg().patch<Adjustments>(adjustments, [](Adjustments& a) { a.gamma = 1.0f; });
  EXPECT_FALSE(type(kAdjustmentsBlockKey).isNoOp(adjustments, *scene_));
  EXPECT_FALSE(type(kAdjustmentsBlockKey).requiresNonMipmappedSampling(adjustments, *scene_));

  const Entity crossCut = create(kCrossCutBlockKey);
  EXPECT_EQ(reg().get<CrossCut>(crossCut), CrossCut{});
  EXPECT_FLOAT_EQ(reg().get<CrossCut>(crossCut).offset, 0.07f);
  // The cross cut asks for sampling without mipmaps, unlike the adjustments, and is not a no-op
  // even at its defaults.
  EXPECT_TRUE(type(kCrossCutBlockKey).requiresNonMipmappedSampling(crossCut, *scene_));
  EXPECT_FALSE(type(kCrossCutBlockKey).isNoOp(crossCut, *scene_));
  // The enabled switch is held as the absence of DisabledTag, not as a field of the effect. Saving
  // turns the tag into enabled = false, and loading turns that back into the tag.
  reg().emplace<DisabledTag>(crossCut);
  const Json saved = save(crossCut);
  EXPECT_EQ(saved["enabled"], false);
  const Entity loaded = create(kCrossCutBlockKey);
  ASSERT_TRUE(load(loaded, saved));
  EXPECT_TRUE(reg().allOf<DisabledTag>(loaded));
  const Entity old = create(kCrossCutBlockKey);
  // Version 1 has no enabled key, and the effect stays switched on.
  ASSERT_TRUE(load(old, Json{{"version", 1}, {"slices", 2}, {"offset", 0}, {"speedV", 0}, {"time", 0}}));
  EXPECT_FALSE(reg().allOf<DisabledTag>(old));

  const Json adjusted = save(adjustments);
  EXPECT_EQ(adjusted["enabled"], true);
  const Entity copy = create(kAdjustmentsBlockKey);
  // The load must announce the new values once, and not once for each field.
  const int updates = countUpdates<Adjustments>(copy, [&] { ASSERT_TRUE(load(copy, adjusted)); });
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(reg().get<Adjustments>(copy), reg().get<Adjustments>(adjustments));
  EXPECT_FALSE(reg().allOf<DisabledTag>(copy));
}

TEST_F(MoreBlocksTest, NewAnimationsCarryTheirRoleDurationAndTextProps) {
  // One row per animation type. The text column is the TextAnimationTag, while textProps says
  // whether the type hands out text settings; baseline and blur do the second without having the
  // first.
  struct Case {
    const char* key;
    bool loop;
    bool text;
    bool easing;
    double duration;
    bool textProps;
  };
  // These are the exact double values of the floats 0.6 and 1.2, because the defaults are floats
  // widened to double and are compared without tolerance.
  const double shortDuration = 0.60000002384185791015625;
  const double longDuration = 1.2000000476837158203125;
  const Case cases[] = {
      {kBaselineAnimationBlockKey, false, false, true, shortDuration, true},
      {kBlockSwipeTextAnimationBlockKey, false, true, false, longDuration, true},
      {kBlurAnimationBlockKey, false, false, true, shortDuration, true},
      {kCropZoomAnimationBlockKey, false, false, true, shortDuration, false},
      {kBlurLoopAnimationBlockKey, true, false, false, longDuration, false},
      {kBreathingLoopAnimationBlockKey, true, false, false, longDuration, false},
  };
  for (const auto& c : cases) {
    // Adds the key to each failure message, which would otherwise not say which row failed.
    SCOPED_TRACE(c.key);
    const Entity animation = create(c.key);
    EXPECT_TRUE((reg().allOf<RenderBlockTag, AnimationBlockTag, RenderBlockConnections>(animation)));
    EXPECT_EQ(reg().allOf<animation::LoopAnimationTag>(animation), c.loop);
    EXPECT_EQ(reg().allOf<animation::InOutAnimationTag>(animation), !c.loop);
    EXPECT_EQ(reg().allOf<animation::TextAnimationTag>(animation), c.text);
    EXPECT_EQ(reg().allOf<animation::AnimationEasing>(animation), c.easing);
    // The component is fetched only for types that have it; the two loops and the block swipe come
    // without easing.
    if (c.easing) {
      EXPECT_EQ(reg().get<animation::AnimationEasing>(animation), animation::AnimationEasing::Linear);
    }
    EXPECT_EQ(reg().get<Duration>(animation).value, c.duration);
    animation::TextAnimationOverride description;
    // The return value says whether the description was filled in, so its fields are checked only
    // when it is true.
    EXPECT_EQ(type(c.key).getTextAnimationProps(animation, *scene_, description), c.textProps);
    if (c.textProps) {
      EXPECT_EQ(description.props.writingStyle, animation::TextAnimationWritingStyle::Line);
      EXPECT_FLOAT_EQ(description.props.overlap, 0.35f);
    }
    EXPECT_FALSE(reg().allOf<DesignBlockKind>(animation));
  }
}

TEST_F(MoreBlocksTest, BaselineMovesItsTargetThroughTheSharedApplication) {
  const Entity animation = create(kBaselineAnimationBlockKey);
  const Entity block = target({10, 20}, {100, 50});
  // At progress 0 the clip height is 0 and the block sits one full height lower: y = 20 + 50 = 70.
  // With the default direction it rises from there, and x stays at 10.
  type(kBaselineAnimationBlockKey).applyAnimation(animation, block, *scene_, at(animation::AnimationKind::In, 0, 0));
  const auto& overrides = reg().get<animation::AnimationOverrides>(block);
  ASSERT_TRUE(overrides.clipRect.has_value());
  // Index 3 is the height of the clip rectangle.
  EXPECT_FLOAT_EQ((*overrides.clipRect)[3], 0.0f);
  EXPECT_FLOAT_EQ(*overrides.positionX, 10.0f);
  EXPECT_FLOAT_EQ(*overrides.positionY, 70.0f);
}

TEST_F(MoreBlocksTest, BlurFadesFromTheTargetsOpacity) {
  const Entity animation = create(kBlurAnimationBlockKey);
  const Entity block = target({0, 0}, {10, 10});
  // At the end of an in animation the opacity is the target's own, which counts as 1 without an
  // Opacity component.
  type(kBlurAnimationBlockKey).applyAnimation(animation, block, *scene_, at(animation::AnimationKind::In, 1, 1));
  EXPECT_FLOAT_EQ(*reg().get<animation::AnimationOverrides>(block).opacity, 1.0f);
  reg().emplace<types::Opacity>(block, types::Opacity{0.5f});
  // The overrides of the first call are still on the block. The result follows the new opacity of
  // 0.5 and does not stay at the old 1.
  type(kBlurAnimationBlockKey).applyAnimation(animation, block, *scene_, at(animation::AnimationKind::In, 1, 1));
  EXPECT_FLOAT_EQ(*reg().get<animation::AnimationOverrides>(block).opacity, 0.5f);
  // The blur has run out by the end of the animation.
  EXPECT_FLOAT_EQ(*reg().get<animation::AnimationOverrides>(block).blur, 0.0f);
}

TEST_F(MoreBlocksTest, CropZoomWritesTheAnimatedCrop) {
  const Entity animation = create(kCropZoomAnimationBlockKey);
  reg().patch<CropZoomAnimation>(animation, [](CropZoomAnimation& p) { p.fade = false; });
  const Entity block = target({0, 0}, {200, 100});
  type(kCropZoomAnimationBlockKey).applyAnimation(animation, block, *scene_, at(animation::AnimationKind::In, 0, 0));
  const types::Crop crop = reg().get<animation::Animated<types::Crop>>(block);
  // The crop starts enlarged by 1.25 and moves back by half of the extra size, (1.25 - 1) / 2 =
  // 0.125, so it stays centred.
  EXPECT_FLOAT_EQ(crop.scaleX, 1.25f);
  EXPECT_NEAR(crop.translationX, -0.125f, 1e-6f);
  // The crop goes into its own Animated component. With fade off nothing else is written, so no
  // overrides component appears.
  EXPECT_FALSE(reg().allOf<animation::AnimationOverrides>(block));

  reg().patch<CropZoomAnimation>(animation, [](CropZoomAnimation& p) { p.fade = true; });
  const int updates = countUpdates<animation::AnimationOverrides>(block, [&] {
    type(kCropZoomAnimationBlockKey).applyAnimation(animation, block, *scene_,
                                                    at(animation::AnimationKind::Out, 0.5f, 0.5f));
  });
  // The overrides did not exist before this call, yet one update is expected: adding the component
  // raises a different signal, and the opacity must still be announced to update listeners.
  EXPECT_EQ(updates, 1);
  // Halfway out the opacity is 1 - 0.5.
  EXPECT_FLOAT_EQ(*reg().get<animation::AnimationOverrides>(block).opacity, 0.5f);
}

TEST_F(MoreBlocksTest, LoopsWriteBlurAndScale) {
  const Entity blurLoop = create(kBlurLoopAnimationBlockKey);
  const Entity breathing = create(kBreathingLoopAnimationBlockKey);
  const Entity block = target({0, 0}, {100, 100});
  // Checked halfway through the cycle, where the blur has reached 1.
  type(kBlurLoopAnimationBlockKey).applyAnimation(blurLoop, block, *scene_, at(animation::AnimationKind::Loop, 0.5f, 0.5f));
  EXPECT_NEAR(*reg().get<animation::AnimationOverrides>(block).blur, 1.0f, 1e-6f);

  // Another animation already scales the block by 2.
  reg().patch<animation::AnimationOverrides>(block, [](animation::AnimationOverrides& o) {
    o.scaleX = 2.0f;
    o.scaleY = 2.0f;
  });
  type(kBreathingLoopAnimationBlockKey)
      .applyAnimation(breathing, block, *scene_, at(animation::AnimationKind::Loop, 0.5f, 0.5f));
  const auto& overrides = reg().get<animation::AnimationOverrides>(block);
  // The loop builds on the scale that is already there and does not replace it: 2 x 1.25 = 2.5.
  EXPECT_NEAR(*overrides.scaleX, 2.5f, 1e-5f);
  EXPECT_NEAR(*overrides.scaleY, 2.5f, 1e-5f);
  // Scaling alone would let the block grow away from its top left corner, so a position is written
  // along with the scale.
  EXPECT_TRUE(overrides.positionX.has_value());
}

TEST_F(MoreBlocksTest, AnimationDocumentsAddMissingPropsAndRefuseBadValues) {
  const Entity blur = create(kBlurAnimationBlockKey);
  // The props are taken away first. Loading must add the component again and not rely on finding
  // it.
  reg().remove<BlurAnimation>(blur);
  ASSERT_TRUE(load(blur, Json{{"version", 1}, {"intensity", 0.3}, {"fade", true}}));
  EXPECT_FLOAT_EQ(reg().get<BlurAnimation>(blur).intensity, 0.3f);
  // The fade key in a version 1 document has no effect, even when it says true.
  EXPECT_FALSE(reg().get<BlurAnimation>(blur).fade);

  const Entity crop = create(kCropZoomAnimationBlockKey);
  ASSERT_TRUE(load(crop, Json{{"version", 1}, {"scale", 1.5}}));
  EXPECT_FALSE(reg().get<CropZoomAnimation>(crop).fade);
  // Saving upgrades the document to version 2 and writes out the fade value that version 1
  // implied.
  EXPECT_EQ(save(crop), (Json{{"version", 2}, {"scale", 1.5}, {"fade", false}}));

  const Entity baseline = create(kBaselineAnimationBlockKey);
  // A direction outside the enumeration fails the load, and the block keeps the default Up.
  EXPECT_FALSE(load(baseline, Json{{"version", 1}, {"direction", 12}}));
  EXPECT_EQ(reg().get<BaselineAnimation>(baseline).direction, BaselineAnimationDirection::Up);
  ASSERT_TRUE(load(baseline, Json{{"version", 1}, {"direction", 2}}));
  EXPECT_EQ(reg().get<BaselineAnimation>(baseline).direction, BaselineAnimationDirection::Down);

  const Entity swipe = create(kBlockSwipeTextAnimationBlockKey);
  // Starts from the block's own saved document, so all required keys are there and just one value
  // differs.
  Json doc = save(swipe);
  doc["useTextColor"] = false;
  ASSERT_TRUE(load(swipe, doc));
  EXPECT_FALSE(reg().get<BlockSwipeTextAnimation>(swipe).useTextColor);

  const Entity breathing = create(kBreathingLoopAnimationBlockKey);
  ASSERT_TRUE(load(breathing, Json{{"version", 1}, {"intensity", 0.4}}));
  EXPECT_FLOAT_EQ(reg().get<BreathingLoopAnimation>(breathing).intensity, 0.4f);
  // Text in place of a number is refused.
  EXPECT_FALSE(load(breathing, Json{{"version", 1}, {"intensity", "strong"}}));
}

}  // namespace
}  // namespace qor::designblocks
