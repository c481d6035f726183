// A placeholder block shows diagonal lines over its fill while editing: a
// shaded fill of its shape, lines a tenth of its width apart and half as far
// apart in thumbnails, none in exports, when switched off or when the
// placeholder behaviour is off.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/tests/api_test_support.h"
#include "api/tests/scene_frame_fixture.h"
#include "engine/gfx/shaders/shader.h"
#include "engine/model/designblocks/placeholders.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/render/block_drawing.h"
#include "engine/runtime/engine_scene_passes.h"

namespace qor::testing {
namespace {

// The overlay without the button.
constexpr designblocks::PlaceholderControls kOverlayOnly{true, false};

class RenderPlaceholderOverlayTest : public SceneRenderFrameTest {
 protected:
  static std::vector<FrameDraw> shaded(const std::vector<FrameDraw>& draws) {
    std::vector<FrameDraw> out;
    for (const FrameDraw& d : draws) {
      if (d.paint.shader() != nullptr) out.push_back(d);
    }
    return out;
  }

  // Frames until the overlay's effect has loaded (its source comes through
  // the resource registry); the overlays of the last frame.
  std::vector<FrameDraw> overlaysOnceLoaded() {
    for (int i = 0; i < 50; ++i) {
      spy().display.reset();
      frame();
      if (!shaded(spy().display->draws).empty()) break;
    }
    return shaded(spy().display->draws);
  }
};

TEST_F(RenderPlaceholderOverlayTest, ThePlaceholdersShapeIsShadedWithLinesATenthOfItsWidthApart) {
  placeholder(10, 10, 80, 60, kOverlayOnly);
  const std::vector<FrameDraw> overlays = overlaysOnceLoaded();
  ASSERT_EQ(overlays.size(), 1u);
  expectFrameRect(overlays[0].device, 10, 10, 90, 70, "the block's shape");
  const gfx::Shader& lines = *overlays[0].paint.shader();
  // In the block's units: lines along x + y = 4 + 8k, clear in between,
  // over a transparent background.
  EXPECT_GT(lines.colorAt({4.0f, 0.0f}).a, 0.2f) << "on a line";
  EXPECT_GT(lines.colorAt({12.0f, 0.0f}).a, 0.2f) << "on the next line";
  EXPECT_GT(lines.colorAt({2.0f, 2.0f}).a, 0.2f) << "a line runs diagonally";
  EXPECT_LT(lines.colorAt({0.0f, 0.0f}).a, 0.01f) << "between lines";
  EXPECT_LT(lines.colorAt({8.0f, 0.0f}).a, 0.01f) << "between lines";

  // Thumbnails draw the pattern at half scale: the lines lie twice as far
  // apart in the block's units.
  auto& main = services().get<entities::MainEntitiesService>().registry;
  getSingletonComponent<EngineState>(main).mode = 2;
  FrameSpyCanvas thumbnail(100, 80);
  {
    const runtime::OffscreenCanvasScope offscreen(services(), &thumbnail);
    frame();
  }
  getSingletonComponent<EngineState>(main).mode = 0;
  const std::vector<FrameDraw> small = shaded(thumbnail.draws);
  ASSERT_EQ(small.size(), 1u);
  EXPECT_LT(small[0].paint.shader()->colorAt({4.0f, 0.0f}).a, 0.01f);
  EXPECT_GT(small[0].paint.shader()->colorAt({8.0f, 0.0f}).a, 0.2f);
}

TEST_F(RenderPlaceholderOverlayTest, TheOverlayIsLeftOutWhereItDoesNotBelong) {
  const ecs::Entity block = placeholder(10, 10, 80, 60, kOverlayOnly);
  ASSERT_EQ(overlaysOnceLoaded().size(), 1u);

  FrameSpyCanvas exported(100, 80);
  render::BlockDrawOptions options;
  options.exporting = true;
  render::drawBlockTree(services(), exported, page, options);
  EXPECT_TRUE(shaded(exported.draws).empty()) << "export";

  const struct {
    const char* name;
    bool setting;
    bool behaviour;
    bool controls;
    bool tagged;
  } cases[] = {{"shown", true, true, true, true},
               {"setting off", false, true, true, true},
               {"behaviour off", true, false, true, true},
               {"controls off", true, true, false, true},
               {"not a placeholder", true, true, true, false}};
  for (const auto& c : cases) {
    settings().placeholderControls.showOverlay = c.setting;
    auto& registry = scene().registry;
    registry.emplaceOrReplace<designblocks::PlaceholderBehavior>(block, designblocks::PlaceholderBehavior{c.behaviour});
    registry.emplaceOrReplace<designblocks::PlaceholderControls>(block,
                                                               designblocks::PlaceholderControls{c.controls, false});
    if (c.tagged) {
      registry.emplaceOrReplace<designblocks::IsPlaceholderTag>(block);
    } else {
      registry.remove<designblocks::IsPlaceholderTag>(block);
    }
    spy().display.reset();
    frame();
    EXPECT_EQ(shaded(spy().display->draws).size(), c.setting && c.behaviour && c.controls && c.tagged ? 1u : 0u)
        << c.name;
  }
}

}  // namespace
}  // namespace qor::testing
