// A placeholder block shows its button at its centre while editing: a disc
// in the placeholder highlight colour with a white icon, of a constant size
// on screen, smaller on small frames, none on tiny ones, in exports, when
// switched off or when the placeholder behaviour is off.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "api/tests/api_test_support.h"
#include "api/tests/scene_frame_fixture.h"
#include "engine/model/designblocks/placeholders.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/selection/selection_components.h"
#include "engine/render/block_drawing.h"

namespace qor::testing {
namespace {

// Renders a placeholder through the scene render system and finds its button among the draws
// recorded by the spying canvas, by colour and paint style. One test varies the frame size and
// zoom and measures the disc in device pixels. The other checks the hovered look, then an export,
// then each switch that hides the button. Both rely on the camera being centred on the page, which
// puts the button at (50, 40).
class RenderPlaceholderButtonTest : public SceneRenderFrameTest {};

// The button without the overlay.
constexpr designblocks::PlaceholderControls kButtonOnly{false, true};

constexpr gfx::Color4f kHighlight{0.77f, 0.06f, 0.95f, 1.0f};

// Alpha counts too: a disc at 0.8 does not match the opaque highlight colour.
bool sameColour(const gfx::Color4f& a, const gfx::Color4f& b) {
  return std::abs(a.r - b.r) < 0.01f && std::abs(a.g - b.g) < 0.01f && std::abs(a.b - b.b) < 0.01f &&
         std::abs(a.a - b.a) < 0.01f;
}

TEST_F(RenderPlaceholderButtonTest, TheButtonKeepsItsScreenSizeAndShowsOnlyWhereItFits) {
  struct Case {
    const char* name;
    float x, y, w, h;
    float zoom;
    float discRadius;  // device pixels; 0 for no button
  };
  // Each frame is centred on (50, 40), for example 30 + 40 / 2 and 20 + 40 / 2, so zooming does
  // not move the button. At zoom 2 the 40 x 40 frame covers 80 x 80 device pixels, enough for the
  // large disc.
  const std::vector<Case> cases = {
      {"large frame", 10, 10, 80, 60, 1.0f, 24.0f},
      {"small frame", 30, 20, 40, 40, 1.0f, 12.0f},
      {"tiny frame", 35, 25, 30, 30, 1.0f, 0.0f},
      // Zoomed in twice: the same screen size, and the frame now fits a
      // large button.
      {"zoomed in", 30, 20, 40, 40, 2.0f, 24.0f},
  };
  for (const Case& c : cases) {
    // Replaces the engine, scene and spying context, so no block or recorded draw of the previous
    // case is counted in this one.
    SetUp();
    setCamera(100.0f, 80.0f, c.zoom);
    const ecs::Entity block = placeholder(c.x, c.y, c.w, c.h, kButtonOnly);
    frame();
    std::vector<FrameDraw> discs;
    int whiteStrokes = 0;
    for (const FrameDraw& d : spy().display->draws) {
      // The placeholder's own rectangle is a grey fill and adds to neither count.
      if (sameColour(d.color, kHighlight)) discs.push_back(d);
      if (d.paint.style() == gfx::Paint::Style::Stroke && sameColour(d.color, {1, 1, 1, 1})) ++whiteStrokes;
    }
    if (c.discRadius == 0.0f) {
      EXPECT_TRUE(discs.empty()) << c.name;
      EXPECT_EQ(whiteStrokes, 0) << c.name;
      continue;
    }
    ASSERT_EQ(discs.size(), 1u) << c.name;
    // A radius of 24 gives the bounds (26, 16) to (74, 64), a radius of 12 gives (38, 28) to (62,
    // 52).
    expectFrameRect(discs[0].device, 50 - c.discRadius, 40 - c.discRadius, 50 + c.discRadius, 40 + c.discRadius,
                    c.name);
    EXPECT_EQ(whiteStrokes, 3) << c.name << ": the icon's two lines and its frame";
    (void)block;
  }
}

TEST_F(RenderPlaceholderButtonTest, HoveringRingsTheButtonAndItIsLeftOutWhereItDoesNotBelong) {
  const ecs::Entity block = placeholder(10, 10, 80, 60, kButtonOnly);
  scene().registry.emplaceOrReplace<selection::HoveringTag>(block);
  frame();
  // This reference, and the disc and ring taken from it, point into the display canvas and are
  // valid only until the display is reset below.
  const auto& draws = spy().display->draws;
  const auto disc = std::find_if(draws.begin(), draws.end(), [](const FrameDraw& d) {
    return sameColour(d.color, {kHighlight.r, kHighlight.g, kHighlight.b, 0.8f});
  });
  ASSERT_NE(disc, draws.end()) << "a translucent disc while hovered";
  // The ring is read from the entry before the disc, so the disc must not be the first draw.
  ASSERT_NE(disc, draws.begin());
  const FrameDraw& ring = *(disc - 1);
  EXPECT_TRUE(sameColour(ring.color, {1, 1, 1, 1}));
  EXPECT_EQ(ring.paint.style(), gfx::Paint::Style::Fill);
  // The ring's radius is 23.98, half of 73.98 - 26.02; the tolerance of 0.01 tells it from the
  // disc's 24.
  expectFrameRect(ring.device, 26.02f, 16.02f, 73.98f, 63.98f, "the white ring under the disc");
  // Brings back the opaque disc; at alpha 0.8 discsIn would count none, even in the "shown" case.
  scene().registry.remove<selection::HoveringTag>(block);

  const auto discsIn = [](const std::vector<FrameDraw>& all) {
    return std::count_if(all.begin(), all.end(), [](const FrameDraw& d) { return sameColour(d.color, kHighlight); });
  };
  // Exports never show it.
  FrameSpyCanvas exported(100, 80);
  render::BlockDrawOptions options;
  options.exporting = true;
  render::drawBlockTree(services(), exported, page, options);
  EXPECT_EQ(discsIn(exported.draws), 0) << "export";

  const struct {
    const char* name;
    bool setting;
    bool behaviour;
    bool controls;
  } cases[] = {{"shown", true, true, true},
               {"setting off", false, true, true},
               {"behaviour off", true, false, true},
               {"controls off", true, true, false}};
  // The first case has all three switches on, and each later one turns off a single switch, so
  // every switch is shown to hide the button by itself.
  for (const auto& c : cases) {
    settings().placeholderControls.showButton = c.setting;
    scene().registry.emplaceOrReplace<designblocks::PlaceholderBehavior>(block, designblocks::PlaceholderBehavior{c.behaviour});
    scene().registry.emplaceOrReplace<designblocks::PlaceholderControls>(block,
                                                                       designblocks::PlaceholderControls{false, c.controls});
    // The canvas keeps adding to its draws from frame to frame. Dropping it makes the context
    // create an empty one; otherwise "setting off" would still count the disc drawn for "shown".
    spy().display.reset();
    frame();
    EXPECT_EQ(discsIn(spy().display->draws), c.setting && c.behaviour && c.controls ? 1 : 0) << c.name;
  }
}

}  // namespace
}  // namespace qor::testing
