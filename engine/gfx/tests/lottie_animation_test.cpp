#include <gtest/gtest.h>

#include "engine/gfx/image.h"
#include "engine/gfx/lottie_animation.h"

namespace qor::gfx {
namespace {

// 100 x 50, 30 frames at 30 fps: a red rectangle over the left half whose
// opacity goes from 0 to 100.
constexpr const char* kAnimation = R"({
  "v": "5.5.2", "fr": 30, "ip": 0, "op": 30, "w": 100, "h": 50, "layers": [{
    "ty": 4, "ind": 1, "ip": 0, "op": 30, "st": 0,
    "ks": {"o": {"a": 1, "k": [{"t": 0, "s": [0], "e": [100], "i": {"x": [1], "y": [1]}, "o": {"x": [0], "y": [0]}},
                               {"t": 29}]},
           "p": {"a": 0, "k": [0, 0, 0]}, "a": {"a": 0, "k": [0, 0, 0]}, "s": {"a": 0, "k": [100, 100, 100]},
           "r": {"a": 0, "k": 0}},
    "shapes": [{"ty": "gr", "it": [
      {"ty": "rc", "d": 1, "p": {"a": 0, "k": [25, 25]}, "s": {"a": 0, "k": [50, 50]}, "r": {"a": 0, "k": 0}},
      {"ty": "fl", "c": {"a": 0, "k": [1, 0, 0, 1]}, "o": {"a": 0, "k": 100}, "r": 1},
      {"ty": "tr", "p": {"a": 0, "k": [0, 0]}, "a": {"a": 0, "k": [0, 0]}, "s": {"a": 0, "k": [100, 100]},
       "r": {"a": 0, "k": 0}, "o": {"a": 0, "k": 100}}]}]}]})";

TEST(LottieAnimationTest, ParsesAndRendersFrames) {
  auto made = LottieAnimation::make(kAnimation);
  ASSERT_TRUE(made.has_value()) << made.error();
  const auto& a = *made;
  EXPECT_EQ(a->width(), 100);
  EXPECT_EQ(a->height(), 50);
  EXPECT_EQ(a->frameCount(), 30u);
  EXPECT_DOUBLE_EQ(a->frameRate(), 30);
  EXPECT_DOUBLE_EQ(a->duration(), 1.0);
  auto first = a->renderFrame(0, 100, 50);
  auto last = a->renderFrame(1000, 100, 50);  // clamped to the last frame
  ASSERT_TRUE(first && last);
  EXPECT_EQ(first->bitmap()->pixmap().getPremulARGB(10, 10) >> 24, 0u);
  EXPECT_EQ(last->bitmap()->pixmap().getPremulARGB(10, 10), 0xffff0000u);
  EXPECT_EQ(last->bitmap()->pixmap().getPremulARGB(80, 10), 0u);
  // Scaled rendering.
  auto half = a->renderFrame(29, 50, 25);
  EXPECT_EQ(half->bitmap()->pixmap().getPremulARGB(10, 10), 0xffff0000u);
  EXPECT_EQ(a->renderFrame(0, 0, 10), nullptr);
}

TEST(LottieAnimationTest, BadDataGivesErrors) {
  EXPECT_FALSE(LottieAnimation::make("").has_value());
  EXPECT_FALSE(LottieAnimation::make("{not json").has_value());
  EXPECT_FALSE(LottieAnimation::make("[1, 2, 3]").has_value());
}

}  // namespace
}  // namespace qor::gfx
