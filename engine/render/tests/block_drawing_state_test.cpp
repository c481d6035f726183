// A block's effective drawing state as frames take it from the animation
// system's results: the animated opacity over the block's own, the clip and
// blur of its overrides, and no animated state for scenes, blocks without a
// frame or without a source.
#include "engine/render/block_drawing_state.h"

#include <array>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/model/scene/scene_components.h"

namespace qor::render {
namespace {

// The components one test block gets. An empty optional means the component is not added at all,
// which differs from adding it with a default value. Rows that leave out the last two members
// describe a block with a frame that is no scene.
struct Look {
  std::optional<float> opacity;           // the block's own
  std::optional<float> animatedOpacity;   // what the animation system wrote
  std::optional<animation::AnimationOverrides> overrides;
  bool frame = true;
  bool scene = false;
};

// An animated state is expected only when the source is the animation system, the block has a
// frame, it is no scene, and at least one result was written. Where one of these is missing, the
// block's own opacity must come back: 0.5, although 0.25 was written as the animated one.
TEST(BlockDrawingState, FramesTakeTheAnimationSystemsResultsOverTheBlocksOwn) {
  animation::AnimationOverrides clipAndBlur;
  clipAndBlur.clipRect = std::array<float, 4>{0.0f, 0.0f, 0.5f, 1.0f};
  clipAndBlur.blur = 0.5f;
  const struct {
    const char* what;
    Look look;
    BlockAnimationSource source;
    float opacity;
    bool animated;
  } cases[] = {
      {"own opacity", {0.5f, {}, {}}, BlockAnimationSource::AnimationSystem, 0.5f, false},
      {"no opacity", {{}, {}, {}}, BlockAnimationSource::AnimationSystem, 1.0f, false},
      {"animated opacity", {0.5f, 0.25f, {}}, BlockAnimationSource::AnimationSystem, 0.25f, true},
      {"overrides keep the own opacity", {0.5f, {}, clipAndBlur}, BlockAnimationSource::AnimationSystem, 0.5f, true},
      {"no source", {0.5f, 0.25f, clipAndBlur}, BlockAnimationSource::None, 0.5f, false},
      {"no frame", {0.5f, 0.25f, {}, false}, BlockAnimationSource::AnimationSystem, 0.5f, false},
      {"scene", {0.5f, 0.25f, {}, true, true}, BlockAnimationSource::AnimationSystem, 0.5f, false},
  };
  for (const auto& c : cases) {
    // Each row gets its own registry, so components of an earlier row cannot affect a later one.
    core::ServiceRegistry services;
    auto& registry = services.add(std::make_unique<entities::SceneEntitiesService>()).registry;
    const ecs::Entity block = registry.create();
    if (c.look.frame) registry.emplace<designblocks::DesignBlockFrame>(block);
    if (c.look.scene) registry.emplace<scene::SceneTag>(block);
    if (c.look.opacity) registry.emplace<types::Opacity>(block, types::Opacity{*c.look.opacity});
    // Written directly in place of the animation system, which does not run in this test.
    if (c.look.animatedOpacity) {
      registry.emplace<animation::Animated<types::Opacity>>(block, types::Opacity{*c.look.animatedOpacity});
    }
    if (c.look.overrides) registry.emplace<animation::AnimationOverrides>(block, *c.look.overrides);
    const BlockDrawingState state = blockDrawingState(services, block, c.source);
    EXPECT_FLOAT_EQ(state.opacity, c.opacity) << c.what;
    // An assertion that stops the test, because the checks below dereference the animated state.
    ASSERT_EQ(state.animated.has_value(), c.animated) << c.what;
    EXPECT_EQ(state.blend, types::BlendMode::Normal) << c.what;
    // The "no source" row has overrides too, but expects no animated state, so there is nothing to
    // compare for it.
    if (c.animated && c.look.overrides) {
      EXPECT_EQ(state.animated->clipRect, *c.look.overrides->clipRect) << c.what;
      EXPECT_FLOAT_EQ(state.animated->blurSigma, animation::animatedBlurSigma(*c.look.overrides)) << c.what;
      // Without this, the comparison above would also pass if both sides gave a blur of zero.
      EXPECT_GT(state.animated->blurSigma, 0.0f) << c.what;
    }
  }
}

// One block is read with both sources. No animation results are written, so this covers the
// block's own blend mode, while the table above covers the Normal default of blocks that have
// none.
TEST(BlockDrawingState, TheBlendModeIsTheBlocksOwnWhateverTheSource) {
  core::ServiceRegistry services;
  auto& registry = services.add(std::make_unique<entities::SceneEntitiesService>()).registry;
  const ecs::Entity block = registry.create();
  registry.emplace<designblocks::DesignBlockFrame>(block);
  registry.emplace<types::BlendMode>(block, types::BlendMode::Multiply);
  for (const auto source : {BlockAnimationSource::None, BlockAnimationSource::AnimationSystem}) {
    EXPECT_EQ(blockDrawingState(services, block, source).blend, types::BlendMode::Multiply);
  }
}

}  // namespace
}  // namespace qor::render
