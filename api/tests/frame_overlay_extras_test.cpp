// The interactive frame's stand-ins for culled pages, the safe-area overlay
// and the symbols of the error veil, through the scene render system on a
// spying context.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "api/tests/api_test_support.h"
#include "api/tests/scene_frame_fixture.h"
#include "engine/commands/command_queue.h"
#include "engine/gfx/core/color4f.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/resources/viewport_culling_service.h"

namespace qor::testing {
namespace {

// Channels are compared as floats with a tolerance of 1e-3, which absorbs rounding in the
// conversion yet is finer than one 8-bit step (1/255, about 0.0039), so neighbouring colours stay
// apart. Alpha counts too: the translucent red 0x28FF0000 does not match the opaque 0xFFFF0000.
bool sameColor(const gfx::Color4f& a, gfx::ColorARGB b) {
  const gfx::Color4f c = gfx::Color4f::fromARGB(b);
  return std::abs(a.r - c.r) < 1e-3f && std::abs(a.g - c.g) < 1e-3f && std::abs(a.b - c.b) < 1e-3f &&
         std::abs(a.a - c.a) < 1e-3f;
}

// The union of the draws' device rectangles, grown from the first one. The list must not be empty,
// as front() is read before the loop; callers assert that first.
gfx::Rect boundsOfDraws(const std::vector<FrameDraw>& draws) {
  gfx::Rect all = draws.front().device;
  for (const FrameDraw& draw : draws) {
    all = {std::min(all.left, draw.device.left), std::min(all.top, draw.device.top),
           std::max(all.right, draw.device.right), std::max(all.bottom, draw.device.bottom)};
  }
  return all;
}

// Matches are copied in the order they were recorded, so the indices the tests use follow drawing
// order, and the copies do not depend on the canvas staying alive.
std::vector<FrameDraw> drawsIn(const FrameSpyCanvas& canvas, gfx::ColorARGB color) {
  std::vector<FrameDraw> found;
  for (const FrameDraw& draw : canvas.draws) {
    if (sameColor(draw.color, color)) found.push_back(draw);
  }
  return found;
}

class FrameOverlayExtrasTest : public SceneRenderFrameTest {
 protected:
  // A second page, left out by viewport culling, `x` units left of the
  // first.
  ecs::Entity culledPage(float x) {
    const ecs::Entity other = designblocks::DesignBlockActions::createBlock(services(), "//velmar.qor/page");
    scene::SceneActions::addPageToScene(scene(), sceneBlock, other);
    api->setWidth(toBlock(other), 100.0f);
    api->setHeight(toBlock(other), 80.0f);
    api->setPositionX(toBlock(other), x);
    api->setPositionY(toBlock(other), 0.0f);
    // The update runs before the transform is patched below; in the other order it could overwrite
    // the patched position.
    api->update();
    // The page layout of the scene may have moved it: place it again.
    scene().registry.patch<scene::LocalToWorld>(other, [&](scene::LocalToWorld& world) {
      // A plain translation: column 3, row 0 holds x. With x = -60 the 100-unit-wide page spans
      // -60 to 40, so part of it lies in a view that starts at 0.
      world.value = glm::mat4(1.0f);
      world.value[3][0] = x;
    });
    return other;
  }
  // One frame with only the first page visible to culling.
  void culledFrame() {
    auto& culling = services().get<viewport::ViewportCullingService>();
    // The explicit set replaces "everything is visible" for this one frame, and the flag is put
    // back at the end so that later frames draw all pages again.
    culling.allVisible = false;
    culling.visibleEntities = {page};
    // Dropping the last canvas leaves only this frame's draws to be examined. Take *spy().display
    // again after each call rather than keeping an earlier reference.
    spy().display.reset();
    editor::SceneRenderSystem().update(services());
    culling.allVisible = true;
  }
  EngineState& engineState() {
    // Returned by reference, so a mode set through it reaches the next frame; the tests set it
    // back to 0 afterwards.
    return getSingletonComponent<EngineState>(services().get<entities::MainEntitiesService>().registry);
  }
};

TEST_F(FrameOverlayExtrasTest, ACulledPageTouchingTheViewGetsABlurredVeiledPlaceholder) {
  // The page is 100 units wide: at -100 its right edge is exactly 0 and still touches the view, at
  // -100.5 it ends at -0.5 and is out, and at -60 it overlaps by 40.
  const struct {
    float x;
    bool placeholder;
  } cases[] = {{-100.0f, true}, {-100.5f, false}, {-60.0f, true}};
  for (const auto& c : cases) {
    SetUp();
    const ecs::Entity other = culledPage(c.x);
    // Building the page may have left this tag on it. Removing it here means that finding it later
    // proves the culled frames asked for the layout.
    scene().registry.remove<layout::NeedsLayoutTag>(other);
    auto& queue = services().get<commands::CommandQueue>();
    queue.nextUpdateBatches.clear();
    // The zoom bookkeeping asks for one more frame on the first one.
    culledFrame();
    // Cleared a second time so that the count below holds only what the second frame queued.
    queue.nextUpdateBatches.clear();
    culledFrame();
    const FrameSpyCanvas& canvas = *spy().display;
    const auto veils = drawsIn(canvas, 0x29AAAAAA);
    EXPECT_EQ(veils.size(), c.placeholder ? 1u : 0u) << c.x;
    EXPECT_EQ(scene().registry.allOf<layout::NeedsLayoutTag>(other), c.placeholder) << c.x;
    EXPECT_EQ(queue.nextUpdateBatches.size(), c.placeholder ? 1u : 0u) << "another frame for the band, " << c.x;
    if (!c.placeholder) continue;
    expectFrameRect(veils[0].device, c.x, 0, c.x + 100, 80, "the veil covers the culled page");
    // The page itself is drawn inside a layer of its own (under the
    // isolation layer); its content never is.
    std::vector<FrameDraw> stand;
    // Other white draws may be on the canvas, so the left edge picks out those of the culled page.
    for (const FrameDraw& draw : drawsIn(canvas, 0xFFFFFFFF)) {
      if (std::abs(draw.device.left - c.x) < 0.01f) stand.push_back(draw);
    }
    ASSERT_EQ(stand.size(), 1u);
    EXPECT_EQ(stand.front().layerDepth, 2);
  }
}

TEST_F(FrameOverlayExtrasTest, CulledPagesGetNoPlaceholderOutsideInteractiveFramesAndAreNotDimmed) {
  const ecs::Entity other = culledPage(-60.0f);
  // Opaque red content on the culled page, a colour to search for: any such draw would mean the
  // content was rendered.
  graphic(other, "rect", 10, 10, 10, 10, types::makeSRGBColor(1, 0, 0, 1));
  settings().page.dimOutOfPageAreas = true;
  culledFrame();
  const FrameSpyCanvas& interactive = *spy().display;
  bool cutOut = false;
  // A page is spared from dimming by a Difference clip with its bounds; the one whose left edge is
  // -60 belongs to the culled page.
  for (const auto& [bounds, op] : interactive.clips) {
    if (op == gfx::ClipOp::Difference && std::abs(bounds.left + 60.0f) < 0.01f) cutOut = true;
  }
  EXPECT_TRUE(cutOut) << "the culled page in view is spared from the dimming";
  EXPECT_TRUE(drawsIn(interactive, 0xFFFF0000).empty()) << "no content of a culled page";

  engineState().mode = 2;
  culledFrame();
  engineState().mode = 0;
  EXPECT_TRUE(drawsIn(*spy().display, 0x29AAAAAA).empty());
}

TEST_F(FrameOverlayExtrasTest, TheSafeAreaOverlayShowsTheInsetsAndTheCentreTheCameraUses) {
  // Top 50 and bottom 100, doubled by the pixel ratio of 2 set below, give bands of 100 and 200
  // pixels. They fill the 300-pixel height and meet at y = 100.
  settings().camera.safeAreaInsets = {0.0f, 50.0f, 0.0f, 100.0f};
  settings().debug.showSafeArea = true;
  setCamera(400.0f, 300.0f, 1.0f);
  scene().registry.patch<designblocks::Camera>(camera, [](designblocks::Camera& c) { c.pixelRatio = 2.0f; });
  frame();
  const FrameSpyCanvas& canvas = *spy().display;
  const auto bands = drawsIn(canvas, 0x28FF0000);
  ASSERT_EQ(bands.size(), 2u);
  expectFrameRect(bands[0].device, 0, 0, 400, 100, "the top band");
  expectFrameRect(bands[1].device, 0, 100, 400, 300, "the bottom band");
  for (const FrameDraw& band : bands) EXPECT_EQ(band.layerDepth, 0) << "in camera pixels, over everything";

  const auto safe = drawsIn(canvas, 0xFF00FF00);
  ASSERT_EQ(safe.size(), 1u);
  EXPECT_NE(safe[0].paint.pathEffect(), nullptr) << "dashed";
  EXPECT_NEAR(safe[0].paint.stroke().width, 4.0f, 1e-6f);

  // The yellow cross and circle sit 50 pixels above the picture's centre.
  const auto yellow = drawsIn(canvas, 0xFFFFFF00);
  ASSERT_EQ(yellow.size(), 3u);
  const gfx::Rect all = boundsOfDraws(yellow);
  EXPECT_NEAR((all.left + all.right) * 0.5f, 200.0f, 0.01f);
  // The picture's centre is 150; half the difference of the insets, (50 - 100) / 2 = -25, is -50
  // at pixel ratio 2, which gives 100.
  EXPECT_NEAR((all.top + all.bottom) * 0.5f, 100.0f, 0.01f);
  // Two arms of 20 at pixel ratio 2 make 2 x 20 x 2 = 80.
  EXPECT_NEAR(all.height(), 80.0f, 0.01f) << "arms of 20 x 2 pixels";

  // The overlay needs both the flag and mode 0: the first case turns off the flag alone, the
  // others keep it on and change the mode.
  const struct {
    bool flag;
    std::uint32_t mode;
  } hidden[] = {{false, 0}, {true, 1}, {true, 2}};
  for (const auto& h : hidden) {
    settings().debug.showSafeArea = h.flag;
    engineState().mode = h.mode;
    spy().display.reset();
    editor::SceneRenderSystem().update(services());
    engineState().mode = 0;
    EXPECT_TRUE(drawsIn(*spy().display, 0x28FF0000).empty()) << h.flag << " " << h.mode;
    EXPECT_TRUE(drawsIn(*spy().display, 0xFFFFFF00).empty()) << h.flag << " " << h.mode;
  }
}

TEST_F(FrameOverlayExtrasTest, EveryErrorKindShowsItsBundledSymbolCentredInTheBlock) {
  const BlockStateErrorType kinds[] = {BlockStateErrorType::FileFetch, BlockStateErrorType::VideoDecoding,
                                       BlockStateErrorType::AudioDecoding, BlockStateErrorType::ImageDecoding};
  for (const BlockStateErrorType kind : kinds) {
    SetUp();
    const ecs::Entity block = graphic(page, "rect", 20, 20, 60, 40, types::makeSRGBColor(1, 0, 0, 1));
    ASSERT_TRUE(api->setState(toBlock(block), BlockStateError{kind}).hasValue());
    // The first frames start loading the symbol; a later one draws it.
    std::vector<FrameDraw> symbol;
    // Gives up after 400 frames, about two seconds of sleeping in total, so a symbol that never
    // loads fails the assertion below instead of hanging the test.
    for (int attempt = 0; attempt < 400 && symbol.empty(); ++attempt) {
      spy().display.reset();
      frame();
      symbol = drawsIn(*spy().display, 0xFF444444);
      if (symbol.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(symbol.empty()) << "kind " << int(kind);
    // A symbol may be made of several draws, so its size and centre are measured on their union.
    const gfx::Rect all = boundsOfDraws(symbol);
    EXPECT_LE(all.width(), 16.01f) << "16 pixels wide at most";
    EXPECT_GT(all.width(), 8.0f);
    // The block spans 20 to 80 across and 20 to 60 down, so its centre is (50, 40). The tolerances
    // allow for a symbol whose drawn shape is not quite symmetrical.
    EXPECT_NEAR((all.left + all.right) * 0.5f, 50.0f, 1.0f) << "centred in the block";
    EXPECT_NEAR((all.top + all.bottom) * 0.5f, 40.0f, 1.5f);
  }
}

}  // namespace
}  // namespace qor::testing
