// Animated text drawn unit by unit: each line, word or glyph at its own
// progress, with the look its animation's evaluation wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/animations/in_out_animation_blocks.h"
#include "engine/designblocks/blocks/text/text_animation_segments.h"
#include "engine/designblocks/blocks/text/text_block_drawing.h"
#include "engine/designblocks/blocks/text/text_block_layout.h"
#include "engine/designblocks/blocks/text/text_on_path_components.h"
#include "engine/designblocks/tests/text_block_services.h"
#include "engine/entities/entities_service.h"
#include "engine/gfx/core/pixmap.h"
#include "engine/gfx/cairo/surface.h"
#include "engine/model/animation/animation_components.h"
#include "engine/model/animation/animation_kinds.h"
#include "engine/model/animation/block_animation_records.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/text/harfbuzz_text_service.h"
#include "engine/text/shaped_text_block.h"
#include "engine/text/tests/text_fixture.h"
#include "engine/text/text_on_path_layout.h"
#include "engine/text/text_path_contours.h"

namespace qor::designblocks {
namespace {

using animation::AnimationKind;
using animation::TextAnimationWritingStyle;

const std::string& kAnimatedTextFont = text::testing::kDejaVu;

class AnimatedTextDrawing : public ::testing::Test, protected testing::TextBlockServices {
 protected:
  AnimatedTextDrawing() {
    types = &services.add(std::make_unique<DesignBlocksRegistry>());
    types->add(kFadeAnimationBlockKey, std::make_unique<FadeAnimationBlock>());
    types->add(kSlideAnimationBlockKey, std::make_unique<SlideAnimationBlock>());
  }

  ecs::Entity textBlock(const std::string& content) {
    const ecs::Entity e = reg().create();
    Text props;
    props.text = content;
    props.fontFileUri = kAnimatedTextFont;
    props.fontSize = 40;
    reg().emplace<Text>(e, props);
    reg().emplace<DesignBlockFrame>(e, DesignBlockFrame{{0, 0, 0}, {380, 180, 0}});
    reg().emplace<scene::SceneRef>(e, scene::SceneRef{scene});
    reg().emplace<scene::LocalToParent>(e);
    reg().emplace<scene::Scale>(e, scene::Scale{glm::vec3(1.0f)});
    return e;
  }
  // Hands an animation of 1 s at `progress` to the text drawing, as the
  // animation system does for a text block.
  ecs::Entity animate(ecs::Entity block, const std::string& key, TextAnimationWritingStyle style, AnimationKind kind,
                      float progress) {
    const ecs::Entity animation = reg().create();
    reg().emplace<DesignBlockType>(animation, DesignBlockType{key});
    reg().emplace<Duration>(animation, Duration{1.0});
    if (key == kSlideAnimationBlockKey) {
      reg().emplace<SlideAnimation>(animation);
    } else {
      reg().emplace<FadeAnimation>(animation);
    }
    animation::TextAnimationOverride state;
    state.animation = animation;
    state.props = {style, 0.0f};
    state.kind = kind;
    state.progress = progress;
    animation::AnimationOverrides overrides;
    overrides.textAnimation = state;
    reg().emplaceOrReplace<animation::AnimationOverrides>(block, overrides);
    return animation;
  }
  // The block drawn at (10, 10) of a 400 x 200 canvas.
  gfx::Pixmap draw(ecs::Entity block) {
    surface = gfx::Surface::makeRaster(400, 200);
    drawTextBlock(services, block, *surface->getCanvas(), gfx::Matrix::translate(10, 10));
    return surface->peekPixels();
  }
  // The highest alpha in the columns [left, right) and rows [top, bottom)
  // of the frame.
  static float maxAlpha(const gfx::Pixmap& pixels, float left, float right, float top = 0, float bottom = 180) {
    float most = 0.0f;
    for (int y = int(top) + 10; y < int(bottom) + 10 && y < 200; ++y) {
      for (int x = int(left) + 10; x < int(right) + 10 && x < 400; ++x) most = std::max(most, pixels.getColor(x, y).a);
    }
    return most;
  }
  // The frame columns of glyphs [first, last] of the first run: from the
  // first's origin to the next glyph's origin after the last (the run's
  // end after its last glyph), shrunk by a pixel on each side.
  std::pair<float, float> glyphColumns(ecs::Entity block, std::size_t first, std::size_t last) {
    const TextShapingResult shaped = shapeTextBlock(services, block, true, 380, 180);
    const text::ShapedRun& run = shaped.shaped->runs.at(0);
    const auto& line = shaped.shaped->lines.at(0);
    const float origin = line.bounds.x + run.bounds.x;
    const float end = last + 1 < run.positions.size() ? run.positions[last + 1].x : run.bounds.width;
    return {origin + run.positions.at(first).x + 1.0f, origin + end - 1.0f};
  }

  DesignBlocksRegistry* types = nullptr;
  std::shared_ptr<gfx::Surface> surface;
};

TEST_F(AnimatedTextDrawing, EachUnitFadesAtItsOwnProgress) {
  // A fade of 1 s with overlap 0. Expected alpha of each unit; -1 means
  // no ink at all.
  struct Case {
    const char* text;
    TextAnimationWritingStyle style;
    AnimationKind kind;
    float progress;
    std::vector<std::pair<std::size_t, std::size_t>> units;  // glyph ranges
    std::vector<float> alpha;
  };
  const Case cases[] = {
      // Four characters of 0.25 s: at 0.375 s the first is in, the second
      // half way, the third starts (invisible), the fourth has not begun.
      {"HHHH", TextAnimationWritingStyle::Character, AnimationKind::In, 0.375f, {{0, 0}, {1, 1}, {2, 2}, {3, 3}},
       {1.0f, 0.5f, -1.0f, -1.0f}},
      // Out: only the last character is still fading.
      {"HHHH", TextAnimationWritingStyle::Character, AnimationKind::Out, 0.875f, {{0, 0}, {1, 1}, {2, 2}, {3, 3}},
       {-1.0f, -1.0f, -1.0f, 0.5f}},
      // Two words of 0.5 s; a word carries its space.
      {"HH HH", TextAnimationWritingStyle::Word, AnimationKind::In, 0.25f, {{0, 1}, {3, 4}}, {0.5f, -1.0f}},
      {"HH HH", TextAnimationWritingStyle::Word, AnimationKind::In, 0.75f, {{0, 1}, {3, 4}}, {1.0f, 0.5f}},
  };
  for (const Case& c : cases) {
    const ecs::Entity block = textBlock(c.text);
    animate(block, kFadeAnimationBlockKey, c.style, c.kind, c.progress);
    const gfx::Pixmap pixels = draw(block);
    for (std::size_t u = 0; u < c.units.size(); ++u) {
      const auto [left, right] = glyphColumns(block, c.units[u].first, c.units[u].second);
      const float alpha = maxAlpha(pixels, left, right);
      if (c.alpha[u] < 0.0f) {
        EXPECT_EQ(alpha, 0.0f) << c.text << " at " << c.progress << ", unit " << u;
      } else {
        EXPECT_NEAR(alpha, c.alpha[u], 0.02f) << c.text << " at " << c.progress << ", unit " << u;
      }
    }
  }
}

TEST_F(AnimatedTextDrawing, LinesFadeOneAfterAnother) {
  const ecs::Entity block = textBlock("HH\nHH");
  const TextShapingResult shaped = shapeTextBlock(services, block, true, 380, 180);
  ASSERT_EQ(shaped.shaped->lines.size(), 2u);
  // Frame rows of each line (the layout's y grows upwards).
  const auto rows = [&](std::size_t l) {
    const auto& b = shaped.shaped->lines[l].bounds;
    return std::pair<float, float>{-(b.y + b.height) + 1.0f, -b.y - 1.0f};
  };
  animate(block, kFadeAnimationBlockKey, TextAnimationWritingStyle::Line, AnimationKind::In, 0.75f);
  const gfx::Pixmap pixels = draw(block);
  EXPECT_NEAR(maxAlpha(pixels, 0, 380, rows(0).first, rows(0).second), 1.0f, 0.02f);
  EXPECT_NEAR(maxAlpha(pixels, 0, 380, rows(1).first, rows(1).second), 0.5f, 0.02f);
}

TEST_F(AnimatedTextDrawing, MovedUnitsLeaveTheirPlace) {
  // A slide to the right: at progress 0 every character still lies a frame
  // width away, outside the canvas; at progress 1 they stand in place.
  const ecs::Entity block = textBlock("HHHH");
  const ecs::Entity page = reg().create();
  reg().emplace<DesignBlockFrame>(page, DesignBlockFrame{{0, 0, 0}, {380, 180, 0}});
  reg().emplace<scene::Parent>(block, scene::Parent{page});
  const ecs::Entity slide = animate(block, kSlideAnimationBlockKey, TextAnimationWritingStyle::Character,
                                    AnimationKind::In, 0.0f);
  reg().get<SlideAnimation>(slide).direction = 0.0f;
  const auto [left, right] = glyphColumns(block, 0, 0);
  EXPECT_EQ(maxAlpha(draw(block), left, right), 0.0f);
  reg().get<animation::AnimationOverrides>(block).textAnimation->progress = 1.0f;
  EXPECT_GT(maxAlpha(draw(block), left, right), 0.9f);
}

TEST_F(AnimatedTextDrawing, ABlockWithoutHandOffIsDrawnWhole) {
  const ecs::Entity block = textBlock("HHHH");
  const auto [left, right] = glyphColumns(block, 3, 3);
  EXPECT_GT(maxAlpha(draw(block), left, right), 0.9f);
  // An unregistered animation type draws the text unanimated.
  const ecs::Entity animation = animate(block, kFadeAnimationBlockKey, TextAnimationWritingStyle::Character,
                                        AnimationKind::In, 0.0f);
  reg().get<DesignBlockType>(animation).key = "//test/unknown";
  EXPECT_GT(maxAlpha(draw(block), left, right), 0.9f);
}

TEST_F(AnimatedTextDrawing, TextOnAPathFadesUnitByUnit) {
  // An arch over the frame: each glyph stands on its own point, turned to
  // the path there. Expected alpha per glyph, as on a straight line; -1
  // means no ink at all.
  struct Case {
    const char* text;
    TextAnimationWritingStyle style;
    AnimationKind kind;
    float progress;
    std::vector<float> alpha;  // per glyph
  };
  const Case cases[] = {
      {"HHHH", TextAnimationWritingStyle::Character, AnimationKind::In, 0.375f, {1.0f, 0.5f, -1.0f, -1.0f}},
      {"HHHH", TextAnimationWritingStyle::Character, AnimationKind::Out, 0.875f, {-1.0f, -1.0f, -1.0f, 0.5f}},
      // Two words of 0.5 s: the second word (glyphs 3 and 4) is half in.
      {"HH HH", TextAnimationWritingStyle::Word, AnimationKind::In, 0.75f, {1.0f, 1.0f, -1.0f, 0.5f, 0.5f}},
  };
  for (const Case& c : cases) {
    const ecs::Entity block = textBlock(c.text);
    reg().get<Text>(block).baselinePath = "M 0,180 Q 190,-180 380,180";
    const auto contours = text::buildTextOnPathContours(*reg().get<Text>(block).baselinePath, false, 380, 180);
    ASSERT_TRUE(contours);
    reg().emplace<TextOnPathContours>(block, TextOnPathContours{*contours, 380, 180, {}});
    animate(block, kFadeAnimationBlockKey, c.style, c.kind, c.progress);
    const gfx::Pixmap pixels = draw(block);

    // Where each glyph stands: the middle of its crossbar, half a cap
    // height above its point of the path.
    const TextShapingResult shaped = shapeTextBlock(services, block, true, 380, 180);
    std::vector<glm::vec2> middles;
    text::layoutGlyphsOnPath(*shaped.shaped, *contours, {}, [&](const text::GlyphOnPath& g) {
      const glm::vec2 normal{-g.tangent.y, g.tangent.x};
      middles.push_back(g.position + normal * (g.offsetY + g.baselineShift - 14.0f));
    });
    ASSERT_EQ(middles.size(), c.alpha.size()) << c.text;
    // The glyphs stand apart and turned: the line of the path is no line of
    // the frame.
    EXPECT_GT(std::abs(middles.front().y - middles[1].y), 2.0f) << c.text;
    for (std::size_t g = 0; g < middles.size(); ++g) {
      if (c.text[g] == ' ') continue;
      const float alpha = maxAlpha(pixels, middles[g].x - 4, middles[g].x + 5, middles[g].y - 4, middles[g].y + 5);
      if (c.alpha[g] < 0.0f) {
        EXPECT_EQ(alpha, 0.0f) << c.text << " at " << c.progress << ", glyph " << g;
      } else {
        EXPECT_NEAR(alpha, c.alpha[g], 0.02f) << c.text << " at " << c.progress << ", glyph " << g;
      }
    }
  }
}

TEST_F(AnimatedTextDrawing, UnitsOnAPathMoveFromTheirPlaceOnThePath) {
  // A slide of the characters from the right: at progress 0 no glyph is on
  // the canvas, at progress 1 every glyph stands on its point of the arch.
  const ecs::Entity block = textBlock("HHHH");
  const ecs::Entity page = reg().create();
  reg().emplace<DesignBlockFrame>(page, DesignBlockFrame{{0, 0, 0}, {380, 180, 0}});
  reg().emplace<scene::Parent>(block, scene::Parent{page});
  reg().get<Text>(block).baselinePath = "M 0,180 Q 190,-180 380,180";
  const auto contours = text::buildTextOnPathContours("M 0,180 Q 190,-180 380,180", false, 380, 180);
  ASSERT_TRUE(contours);
  reg().emplace<TextOnPathContours>(block, TextOnPathContours{*contours, 380, 180, {}});
  const ecs::Entity slide = animate(block, kSlideAnimationBlockKey, TextAnimationWritingStyle::Character,
                                    AnimationKind::In, 0.0f);
  reg().get<SlideAnimation>(slide).direction = 0.0f;
  EXPECT_EQ(maxAlpha(draw(block), -10, 390, -10, 190), 0.0f);
  reg().get<animation::AnimationOverrides>(block).textAnimation->progress = 1.0f;
  const gfx::Pixmap pixels = draw(block);
  const TextShapingResult shaped = shapeTextBlock(services, block, true, 380, 180);
  int placed = 0;
  text::layoutGlyphsOnPath(*shaped.shaped, *contours, {}, [&](const text::GlyphOnPath& g) {
    const glm::vec2 middle = g.position + glm::vec2{-g.tangent.y, g.tangent.x} * (g.offsetY + g.baselineShift - 14.0f);
    EXPECT_GT(maxAlpha(pixels, middle.x - 4, middle.x + 5, middle.y - 4, middle.y + 5), 0.9f) << placed;
    ++placed;
  });
  EXPECT_EQ(placed, 4);
}

TEST(AnimatedTextUnitLook, OverridesBecomeTheUnitsTransformOpacityAndClip) {
  // A block at (100, 50) of its parent, scaled by 2: a displacement of 20
  // in the parent is 10 in the frame.
  TextUnitBase base;
  const glm::mat4 localToParent = glm::mat4{{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 1, 0}, {100, 50, 0, 1}};
  base.parentToLocal = glm::inverse(localToParent);
  base.scale = {2.0f, 2.0f};
  base.rotation = 0.5f;
  base.outsets = {1.0f, 2.0f, 3.0f, 4.0f};
  TextUnitFrame unit;
  unit.pivot = {10.0f, 5.0f};
  unit.reference = {120.0f, 60.0f};
  unit.size = {16.0f, 24.0f};

  animation::AnimationOverrides o;
  o.positionX = 140.0f;
  text::TextSegmentLook look = textUnitLook(o, unit, base, {});
  EXPECT_EQ(look.transform.mapPoint({10.0f, 5.0f}), (glm::vec2{20.0f, 5.0f}));
  EXPECT_FALSE(look.opacity);
  EXPECT_FALSE(look.clip);

  // Rotation against the block's own, scale against the block's own, both
  // about the pivot.
  o = {};
  o.rotation = 0.5f + 3.14159265f / 2.0f;
  o.scaleX = 4.0f;
  o.scaleY = 2.0f;
  look = textUnitLook(o, unit, base, {});
  const glm::vec2 pivot = look.transform.mapPoint({10.0f, 5.0f});
  EXPECT_NEAR(pivot.x, 10.0f, 1e-4f);
  EXPECT_NEAR(pivot.y, 5.0f, 1e-4f);
  const glm::vec2 right = look.transform.mapPoint({11.0f, 5.0f});
  EXPECT_NEAR(right.x, 10.0f, 1e-4f);  // x doubled, then turned a quarter
  EXPECT_NEAR(right.y, 7.0f, 1e-4f);

  // Opacity, blur, clip and swipe: fractions of the unit's box grown by
  // the outsets (20 x 30 from (9, 3)).
  o = {};
  o.opacity = 0.25f;
  o.blur = 0.01f;
  o.clipRect = std::array<float, 4>{0.0f, 0.0f, 0.5f, 1.0f};
  o.blockSwipe = animation::BlockSwipeOverride{{0.5f, 0.5f, 0.5f, 0.5f}, true, {}};
  look = textUnitLook(o, unit, base, {});
  EXPECT_EQ(look.opacity, 0.25f);
  EXPECT_NEAR(look.blurSigma, 1.4f, 1e-5f);
  ASSERT_TRUE(look.clip);
  EXPECT_EQ(*look.clip, (gfx::Rect{9.0f, 3.0f, 19.0f, 33.0f}));
  ASSERT_TRUE(look.swipe);
  EXPECT_EQ(look.swipe->rect, (gfx::Rect{19.0f, 18.0f, 29.0f, 33.0f}));
  EXPECT_FALSE(look.swipe->color);  // the text's colour

  // A non-finite override leaves the unit in place.
  o = {};
  o.positionX = std::numeric_limits<float>::infinity();
  EXPECT_TRUE(textUnitLook(o, unit, base, {}).transform.isIdentity());
}

}  // namespace
}  // namespace qor::designblocks
