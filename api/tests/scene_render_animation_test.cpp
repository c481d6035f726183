// Frames draw blocks as the animation system has them at the playback
// time, as exports do: a fade half-way draws at half opacity, a slide moves
// the block, and the block's rest state shows again once the animation has
// run. A block swipe covers a graphic in frames and exports alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "api/tests/api_test_support.h"
#include "api/tests/scene_frame_fixture.h"
#include "engine/designblocks/actions/animation_actions.h"
#include "engine/designblocks/systems/animation_system.h"
#include "engine/model/animation/block_animation_records.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/model/layout/animated_components.h"
#include "engine/render/block_drawing.h"

namespace qor::testing {
namespace {

class SceneRenderAnimationTest : public SceneRenderFrameTest {
 protected:
  // The draws of the red graphic in the last frame.
  std::vector<FrameDraw> redDraws() const { return drawsIn(context().display->draws, gfx::Color4f{1, 0, 0, 1}); }
  static std::vector<FrameDraw> drawsIn(const std::vector<FrameDraw>& draws, const gfx::Color4f& color) {
    std::vector<FrameDraw> found;
    for (const FrameDraw& d : draws) {
      if (d.color == color) found.push_back(d);
    }
    return found;
  }
  const FrameSpyContext& context() const { return dynamic_cast<const FrameSpyContext&>(*context_); }

  // One frame as the render group runs it while the scene is shown: the
  // animation system, then the scene render system.
  void animatedFrame() {
    spy().display.reset();
    api->update();
    animation::AnimationSystem().update(services());
    editor::SceneRenderSystem().update(services());
    ASSERT_TRUE(spy().display);
  }

  void setDuration(Block animation, double seconds) {
    scene().registry.patch<designblocks::Duration>(toEntity(animation),
                                                   [seconds](designblocks::Duration& d) { d.value = seconds; });
  }
};

TEST_F(SceneRenderAnimationTest, AFadeHalfWayDrawsTheBlockAtHalfOpacity) {
  const ecs::Entity block = graphic(page, "rect", 40, 20, 30, 20, types::makeSRGBColor(1, 0, 0, 1));
  const Block fade = api->createAnimation("fade").value();
  setDuration(fade, 1.0);
  ASSERT_TRUE(api->setInAnimation(toBlock(block), fade).hasValue());
  // After the fade the block draws in the frame's own layers only.
  ASSERT_TRUE(api->setPlaybackTime(toBlock(page), 2.0).hasValue());
  animatedFrame();
  const auto rest = redDraws();
  ASSERT_EQ(rest.size(), 1u);
  const int restDepth = rest[0].layerDepth;
  for (const float time : {0.5f, 0.25f}) {
    ASSERT_TRUE(api->setPlaybackTime(toBlock(page), time).hasValue());
    animatedFrame();
    const auto draws = redDraws();
    ASSERT_EQ(draws.size(), 1u) << time;
    EXPECT_EQ(draws[0].layerDepth, restDepth + 1) << time;
    ASSERT_FALSE(spy().display->layerAlphas.empty());
    EXPECT_NEAR(spy().display->layerAlphas.back(), time, 0.02f) << time;
  }
}

// With block animations off an export draws the block as it is and leaves
// nothing behind: the next frame draws the block without its blur-in (half
// way, a layer of its own), just as the one before.
TEST_F(SceneRenderAnimationTest, AnExportWithAnimationsOffLeavesTheFramesUntouched) {
  const ecs::Entity block = graphic(page, "rect", 40, 20, 30, 20, types::makeSRGBColor(1, 0, 0, 1));
  const Block blur = api->createAnimation("blur").value();
  setDuration(blur, 1.0);
  ASSERT_TRUE(api->setInAnimation(toBlock(block), blur).hasValue());
  ASSERT_TRUE(api->setPlaybackTime(toBlock(page), 0.5).hasValue());
  animatedFrame();
  const auto blurred = redDraws();
  ASSERT_EQ(blurred.size(), 1u);
  settings().blockAnimations.enabled = false;
  animatedFrame();
  const auto plain = redDraws();
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_LT(plain[0].layerDepth, blurred[0].layerDepth) << "the blur's layer is gone";
  EXPECT_FALSE(scene().registry.allOf<animation::AnimationOverrides>(block));

  bool exported = false;
  api->exportToBuffer(toBlock(block), "image/png", [&](QORResult<types::Data> result) { exported = result.hasValue(); },
                      ExportOptions{});
  for (int i = 0; i < 20 && !exported; ++i) api->update();
  ASSERT_TRUE(exported);
  EXPECT_FALSE(scene().registry.allOf<animation::AnimationOverrides>(block));
  animatedFrame();
  const auto after = redDraws();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].layerDepth, plain[0].layerDepth);
}

// An export plays the animations for itself (here leaving out the one not
// included in exports) and puts back what the animation system wrote for
// the frame.
TEST_F(SceneRenderAnimationTest, AnExportPutsBackTheFramesAnimationResults) {
  auto& registry = scene().registry;
  const ecs::Entity block = graphic(page, "rect", 40, 20, 30, 20, types::makeSRGBColor(1, 0, 0, 1));
  const Block kenBurns = api->createAnimation("ken_burns").value();
  setDuration(kenBurns, 1.0);
  registry.patch<designblocks::CommonDesignBlockProps>(toEntity(kenBurns), [](auto& common) { common.exportable = false; });
  ASSERT_TRUE(api->setInAnimation(toBlock(block), kenBurns).hasValue());
  ASSERT_TRUE(api->setPlaybackTime(toBlock(page), 0.5).hasValue());
  animatedFrame();
  // The animation moves the fill's content (and, fading, its opacity).
  ASSERT_TRUE(registry.allOf<animation::Animated<types::Crop>>(block));
  const auto crop = registry.get<animation::Animated<types::Crop>>(block);
  const auto* written = registry.tryGet<animation::AnimationOverrides>(block);
  const auto overrides = written != nullptr ? std::optional(*written) : std::nullopt;

  const auto surface = gfx::Surface::makeRaster(100, 80);
  ASSERT_TRUE(surface && surface->getCanvas());
  render::BlockDrawOptions options;
  options.exporting = true;
  render::drawBlockTree(services(), *surface->getCanvas(), block, options);
  written = registry.tryGet<animation::AnimationOverrides>(block);
  EXPECT_EQ(written != nullptr ? std::optional(*written) : std::nullopt, overrides);
  ASSERT_TRUE(registry.allOf<animation::Animated<types::Crop>>(block));
  EXPECT_EQ(registry.get<animation::Animated<types::Crop>>(block), crop);

  // Results the frame did not have are taken away again.
  registry.clear<animation::AnimationOverrides>();
  registry.clear<animation::Animated<types::Crop>>();
  registry.patch<designblocks::CommonDesignBlockProps>(toEntity(kenBurns), [](auto& common) { common.exportable = true; });
  render::drawBlockTree(services(), *surface->getCanvas(), block, options);
  EXPECT_FALSE(registry.allOf<animation::AnimationOverrides>(block));
  EXPECT_FALSE(registry.allOf<animation::Animated<types::Crop>>(block));
}

TEST_F(SceneRenderAnimationTest, ASlideMovesTheDrawnBlockAndItsRestPlaceReturnsAfterwards) {
  const ecs::Entity block = graphic(page, "rect", 40, 20, 30, 20, types::makeSRGBColor(1, 0, 0, 1));
  const Block slide = api->createAnimation("slide").value();
  setDuration(slide, 1.0);
  ASSERT_TRUE(api->setInAnimation(toBlock(block), slide).hasValue());
  ASSERT_TRUE(api->setPlaybackTime(toBlock(page), 0.5).hasValue());
  animatedFrame();
  auto moving = redDraws();
  ASSERT_EQ(moving.size(), 1u);
  EXPECT_GT(std::abs(moving[0].device.left - 40.0f) + std::abs(moving[0].device.top - 20.0f), 1.0f)
      << "half-way the block is not in its place";
  ASSERT_TRUE(api->setPlaybackTime(toBlock(page), 2.0).hasValue());
  animatedFrame();
  const auto rest = redDraws();
  ASSERT_EQ(rest.size(), 1u);
  expectFrameRect(rest[0].device, 40, 20, 70, 40, "after the animation");
}

TEST_F(SceneRenderAnimationTest, ABlockSwipeCoversAGraphicInFramesAndExports) {
  const ecs::Entity block = graphic(page, "rect", 40, 20, 30, 20, types::makeSRGBColor(1, 0, 0, 1));
  const Block swipe = api->createAnimation("block_swipe_text").value();
  scene().registry.patch<designblocks::BlockSwipeTextAnimation>(
      toEntity(swipe), [](auto& p) { p.blockColor = types::makeSRGBColor(0, 0, 1, 1); });
  setDuration(swipe, 1.0);
  // The API keeps this animation for text; a document can still attach it
  // to any block.
  designblocks::DesignBlockActions::setInAnimation(scene(), block, toEntity(swipe), false);
  const gfx::Color4f blue{0, 0, 1, 1};
  // Swiping right: a quarter in, the swipe covers the left half of the
  // still hidden block; three quarters in, the right half of the shown one.
  const struct {
    double time;
    bool blockShown;
    float swipeLeft;
    float swipeRight;
  } cases[] = {{0.25, false, 40, 55}, {0.75, true, 55, 70}};
  for (const bool exporting : {false, true}) {
    for (const auto& c : cases) {
      const std::string what = std::string(exporting ? "export at " : "frame at ") + std::to_string(c.time);
      ASSERT_TRUE(api->setPlaybackTime(toBlock(page), c.time).hasValue());
      animatedFrame();
      std::vector<FrameDraw> draws = spy().display->draws;
      if (exporting) {
        FrameSpyCanvas canvas(100, 80);
        render::BlockDrawOptions options;
        options.exporting = true;
        render::drawBlockTree(services(), canvas, page, options);
        draws = canvas.draws;
      }
      const auto swipes = drawsIn(draws, blue);
      ASSERT_EQ(swipes.size(), 1u) << what;
      expectFrameRect(swipes[0].device, c.swipeLeft, 20, c.swipeRight, 40, what);
      const auto red = drawsIn(draws, gfx::Color4f{1, 0, 0, 1});
      ASSERT_EQ(red.size(), c.blockShown ? 1u : 0u) << what;
      if (c.blockShown) {
        EXPECT_EQ(swipes[0].layerDepth, red[0].layerDepth) << what << ": not inside a layer of the block";
        const auto first = std::find_if(draws.begin(), draws.end(), [&](const FrameDraw& d) { return d.color == blue; });
        const auto filled = std::find_if(draws.begin(), draws.end(),
                                         [&](const FrameDraw& d) { return d.color == gfx::Color4f{1, 0, 0, 1}; });
        EXPECT_LT(filled - draws.begin(), first - draws.begin()) << what << ": the swipe lies over the block";
      }
    }
  }
}

}  // namespace
}  // namespace qor::testing
