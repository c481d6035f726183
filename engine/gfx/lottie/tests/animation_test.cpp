/*
 * Checks that LottieAnimation::make loads and draws ordinary animations and turns away those that
 * break a DecodeLimits budget, with an error naming the reason. Small helpers join JSON fragments
 * into shapes, groups, layers, assets and whole animations, and the tests run tables of such texts
 * through make, then render a frame or search the error message. Refusal cases often stand next to
 * a similar case that must load, which pins a limit from both sides. withLastOfRepeatedMembers is
 * also tested directly. The helpers paste text without validating it, so a fragment's commas and
 * outer braces matter.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine/gfx/scale/image.h"
#include "engine/gfx/codec/image_encoder.h"
#include "engine/gfx/lottie/animation.h"
#include "engine/gfx/lottie/content_check.h"
#include "engine/gfx/lottie/repeated_members.h"
#include "engine/utils/tests/largest_allocation.h"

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

// The rectangle is 50 x 50 around (25, 25), so it covers x from 0 to 50 of the 100 x 50 frame:
// (10, 10) lies inside it and (80, 10) outside. The 30 frames at 30 frames a second give the
// duration of exactly 1.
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
  // Opacity is 0 at frame 0, so only the alpha byte is looked at here; at the last frame the pixel
  // is opaque red.
  EXPECT_EQ(first->bitmap()->pixmap().getPremulARGB(10, 10) >> 24, 0u);
  EXPECT_EQ(last->bitmap()->pixmap().getPremulARGB(10, 10), 0xffff0000u);
  EXPECT_EQ(last->bitmap()->pixmap().getPremulARGB(80, 10), 0u);
  // Scaled rendering.
  auto half = a->renderFrame(29, 50, 25);
  // At half size the rectangle spans x from 0 to 25, so (10, 10) is still inside it.
  EXPECT_EQ(half->bitmap()->pixmap().getPremulARGB(10, 10), 0xffff0000u);
  // A side of 0 gives a null frame and not an empty picture.
  EXPECT_EQ(a->renderFrame(0, 0, 10), nullptr);
}

// Covers three kinds of bad input: no text at all, text that is not JSON, and valid JSON whose
// root is an array where an object is needed.
TEST(LottieAnimationTest, BadDataGivesErrors) {
  EXPECT_FALSE(LottieAnimation::make("").has_value());
  EXPECT_FALSE(LottieAnimation::make("{not json").has_value());
  EXPECT_FALSE(LottieAnimation::make("[1, 2, 3]").has_value());
}

// A solid layer of index `index`.
std::string solidLayer(int index) {
  // Anchor and position are both (5, 5), so the 10 x 10 solid covers the square from 0 to 10 in
  // its composition.
  return R"({"ty": 1, "ind": )" + std::to_string(index) + R"(, "ip": 0, "op": 30, "st": 0, "sw": 10, "sh": 10,
    "sc": "#ff0000", "ks": {"o": {"a": 0, "k": 100}, "p": {"a": 0, "k": [5, 5, 0]}, "a": {"a": 0, "k": [5, 5, 0]},
    "s": {"a": 0, "k": [100, 100, 100]}, "r": {"a": 0, "k": 0}}})";
}

// Gives layers with indexes 1 to count, separated by commas and without the enclosing brackets, so
// that callers can put other layers before them. A count of 0 gives empty text.
std::string solidLayers(int count) {
  std::string layers;
  for (int i = 1; i <= count; ++i) layers += (i > 1 ? ", " : "") + solidLayer(i);
  return layers;
}

// The error text is compared whole, including the budget of 6 and the name of the setting, so a
// change to either the wording or the budget must be made here too.
TEST(LottieAnimationTest, MoreLayersThanTheBudgetAreRefusedBeforeTheAnimationIsParsed) {
  DecodeLimits budget;
  budget.maxLottieLayers = 6;
  const std::string header = R"({"v": "5.5.2", "fr": 30, "ip": 0, "op": 30, "w": 10, "h": 10, )";
  // A precomposition used by one layer: its layers count once each.
  const std::string precomp = R"("assets": [{"id": "p", "layers": [)" + solidLayers(3) + R"(]}], )";
  // The layer that shows the precomposition counts as a layer itself. With the asset's 3 layers
  // and 2 solids the total is 3 + 1 + 2 = 6, which loads; with 3 solids it is 7, which is refused.
  const std::string user = R"({"ty": 0, "ind": 9, "refId": "p", "w": 10, "h": 10, "ip": 0, "op": 30, "st": 0,
    "ks": {"o": {"a": 0, "k": 100}, "p": {"a": 0, "k": [0, 0, 0]}, "a": {"a": 0, "k": [0, 0, 0]},
    "s": {"a": 0, "k": [100, 100, 100]}, "r": {"a": 0, "k": 0}}})";
  // The case with strings and other members holds seven objects in a name string and seven more
  // under "extra", but one real layer. It must load, so only lists that are layers of the
  // animation or of its assets may count.
  struct Case {
    const char* name;
    std::string json;
    bool refused;
  } cases[] = {
      {"six layers", header + R"("layers": [)" + solidLayers(6) + "]}", false},
      {"seven", header + R"("layers": [)" + solidLayers(7) + "]}", true},
      {"seven, the text cut short", [&] {
         // Dropping the last 40 characters cuts into the seventh layer, so the text is no longer
         // valid JSON. It must still fail with the layer message and not a parse error, which
         // shows that the count comes first.
         const std::string whole = header + R"("layers": [)" + solidLayers(7) + "]}";
         return whole.substr(0, whole.size() - 40);
       }(), true},
      {"a precomposition's", header + precomp + R"("layers": [)" + user + ", " + solidLayers(2) + "]}", false},
      {"a precomposition's and four", header + precomp + R"("layers": [)" + user + ", " + solidLayers(3) + "]}", true},
      {"a name written with escapes", header + R"("layers": [)" + solidLayers(7) + "]}", true},
      {"strings and other members", header + R"("nm": "\"layers\": [{}, {}, {}, {}, {}, {}, {}]", "extra": [)" +
                                         solidLayers(7) + R"(], "layers": [)" + solidLayers(1) + "]}", false},
  };
  for (const Case& c : cases) {
    auto made = LottieAnimation::make(c.json, budget);
    // A case that should load prints its name and the error when it does not, and the loop moves
    // on, as there is no error text to compare.
    if (!c.refused) {
      EXPECT_TRUE(made.has_value()) << c.name << ": " << (made ? "" : made.error());
      continue;
    }
    ASSERT_FALSE(made.has_value()) << c.name;
    EXPECT_EQ(made.error(), "Lottie animation has more than 6 layers (the setting imageDecoding/maxLottieLayers).")
        << c.name;
  }
}

// A solid layer animation with the given header members (frame rate, in
// and out points, size).
std::string headerAnimation(const std::string& header) {
  // The header is pasted between two commas, so it needs at least one member and no comma at its
  // ends. Leaving "w" or "h" out of it is how a test makes an animation without that size.
  return R"({"v": "5.5.2", )" + header + R"(, "layers": [{"ty": 1, "ind": 1, "ip": 0, "op": 30, "st": 0,
    "sw": 10, "sh": 10, "sc": "#ff0000", "ks": {"o": {"a": 0, "k": 100}, "p": {"a": 0, "k": [5, 5, 0]},
    "a": {"a": 0, "k": [5, 5, 0]}, "s": {"a": 0, "k": [100, 100, 100]}, "r": {"a": 0, "k": 0}}}]})";
}

// Each case changes a header value or two of an otherwise drawable solid, so the refusal comes
// from the header. The table also holds the nearest accepted values, such as 10000 frames against
// 10001, and half a frame from 10.25 to 10.75 against no length at 10.5.
TEST(LottieAnimationTest, HeadersThatCannotBeDrawnAreRefused) {
  struct Case {
    const char* what;
    std::string header;
    const char* error;  // nothing when the animation loads
  };
  // The height of -3.5 is reported as -3, since sizes are cut toward zero. The rate of 1e300 is
  // finite as a double but far beyond the range of a float, and it must end as no frame rate.
  const Case cases[] = {
      {"no size", R"("fr": 30, "ip": 0, "op": 30, "w": 0, "h": 10)", "no size"},
      {"no height", R"("fr": 30, "ip": 0, "op": 30, "w": 10)", "no size"},
      // The sides are signed: the library's unsigned reading of -12 was
      // 18446744073709551604, beyond the budget.
      {"a negative width", R"("fr": 30, "ip": 0, "op": 30, "w": -12, "h": 40)", "no size (-12 x 40 pixels)"},
      {"a negative height", R"("fr": 30, "ip": 0, "op": 30, "w": 40, "h": -3.5)", "no size (40 x -3 pixels)"},
      {"beyond the pixel budget", R"("fr": 30, "ip": 0, "op": 30, "w": 8000, "h": 8000)", "beyond the decode budget"},
      {"a side beyond any budget", R"("fr": 30, "ip": 0, "op": 30, "w": 2000000, "h": 1)", "beyond the decode budget"},
      {"the out point at the in point", R"("fr": 30, "ip": 12, "op": 12, "w": 10, "h": 10)", "no frames"},
      {"the out point at the in point, within a frame", R"("fr": 30, "ip": 10.5, "op": 10.5, "w": 10, "h": 10)",
       "no frames"},
      {"the out point before the in point", R"("fr": 30, "ip": 30, "op": 0, "w": 10, "h": 10)", "Lottie animation"},
      {"more frames than allowed", R"("fr": 30, "ip": 0, "op": 10001, "w": 10, "h": 10)", "more than 10000 frames"},
      {"a frame rate of 0", R"("fr": 0, "ip": 0, "op": 30, "w": 10, "h": 10)", "no frame rate"},
      {"a negative frame rate", R"("fr": -30, "ip": 0, "op": 30, "w": 10, "h": 10)", "no frame rate"},
      {"an infinite frame rate", R"("fr": 1e300, "ip": 0, "op": 30, "w": 10, "h": 10)", "no frame rate"},
      {"the most frames allowed", R"("fr": 30, "ip": 0, "op": 10000, "w": 10, "h": 10)", nullptr},
      {"a low frame rate", R"("fr": 0.5, "ip": 0, "op": 30, "w": 10, "h": 10)", nullptr},
      {"a late in point", R"("fr": 60, "ip": 100, "op": 130, "w": 4096, "h": 2048)", nullptr},
      {"half a frame within one frame", R"("fr": 30, "ip": 10.25, "op": 10.75, "w": 10, "h": 10)", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto made = LottieAnimation::make(headerAnimation(c.header));
    // A null error marks a case that must load, and then a positive duration and a drawn first
    // frame are needed too. The other cases look for a part of the message, so its remaining
    // wording may change.
    if (!c.error) {
      ASSERT_TRUE(made.has_value()) << made.error();
      EXPECT_GT((*made)->duration(), 0.0);
      EXPECT_TRUE((*made)->renderFrame(0, 10, 10));
    } else {
      ASSERT_FALSE(made.has_value());
      EXPECT_NE(made.error().find(c.error), std::string::npos) << made.error();
    }
  }
  // The budget is the caller's.
  EXPECT_FALSE(LottieAnimation::make(headerAnimation(R"("fr": 30, "ip": 0, "op": 30, "w": 200, "h": 100)"),
                                     DecodeLimits{.maxPixels = 19999})
                   .has_value());
  // The animation has 30 frames, one more than this limit. The pixel case before it works the same
  // way, with 200 x 100 = 20000 pixels against 19999.
  EXPECT_FALSE(LottieAnimation::make(headerAnimation(R"("fr": 30, "ip": 0, "op": 30, "w": 10, "h": 10)"),
                                     DecodeLimits{.maxFrames = 29})
                   .has_value());
  // Both limits are set to exactly what the animation has, 20000 pixels and 30 frames, and it
  // loads: a limit is the largest value allowed.
  EXPECT_TRUE(LottieAnimation::make(headerAnimation(R"("fr": 30, "ip": 0, "op": 30, "w": 200, "h": 100)"),
                                    DecodeLimits{.maxPixels = 20000, .maxFrames = 30})
                  .has_value());
}

// A 32 x 32 animation of the given layers and assets (JSON arrays' members).
std::string layersAnimation(const std::string& layers, const std::string& assets = "") {
  // Layers and assets are pasted inside brackets, so both are lists without brackets of their own.
  // Empty assets leave a valid empty array.
  return R"({"v": "5.5.2", "fr": 30, "ip": 0, "op": 30, "w": 32, "h": 32, "assets": [)" + assets + R"(], "layers": [)" +
         layers + "]}";
}

// Builds deep nesting from an opening text repeated n times and a closing text repeated as often;
// the two counts must match for the JSON to be valid.
std::string repeatedText(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// A transform that changes nothing: full opacity, no offset or rotation, and a scale of 100
// percent. It has no comma at either end, so the text around it must supply them.
constexpr const char* kLottieStill = R"("ks": {"o": {"a": 0, "k": 100}, "p": {"a": 0, "k": [0, 0, 0]},
  "a": {"a": 0, "k": [0, 0, 0]}, "s": {"a": 0, "k": [100, 100, 100]}, "r": {"a": 0, "k": 0}})";

// A shape layer of the given shapes.
std::string lottieShapeLayer(const std::string& shapes) {
  // The result starts with the layer's opening brace and ends with its closing one. Other helpers
  // rely on this, inserting members at position 1 or just before the last character. The index is
  // fixed at 1, so tests that need parents or distinct indexes use layerOf.
  return R"({"ty": 4, "ind": 1, "ip": 0, "op": 30, "st": 0, )" + std::string(kLottieStill) + R"(, "shapes": [)" + shapes + "]}";
}

// The group's transform is written last, after a comma, so items must not be empty: an empty text
// would leave a comma right after the bracket, which is not JSON.
std::string lottieGroup(const std::string& items) {
  return R"({"ty": "gr", "it": [)" + items + R"(, {"ty": "tr", "p": {"a": 0, "k": [0, 0]}, "a": {"a": 0, "k": [0, 0]},
    "s": {"a": 0, "k": [100, 100]}, "r": {"a": 0, "k": 0}, "o": {"a": 0, "k": 100}}]})";
}

// Centred on (16, 16) with sides of 20, it covers 6 to 26 in both directions of the 32 x 32 frame,
// and its outline is 80 long. Several tests below count on these numbers.
constexpr const char* kLottieRect = R"({"ty": "rc", "d": 1, "p": {"a": 0, "k": [16, 16]}, "s": {"a": 0, "k": [20, 20]}, "r": {"a": 0, "k": 0}})";
// Full opacity and pure red, which a drawn pixel shows as 0xffff0000.
constexpr const char* kLottieFill = R"({"ty": "fl", "c": {"a": 0, "k": [1, 0, 0, 1]}, "o": {"a": 0, "k": 100}, "r": 1})";

// The copies argument is the whole property and not a number, so a test can pass a still count or
// a keyframed one. The copy transform has no offset, rotation or scaling, so the copies lie on top
// of each other.
std::string lottieRepeater(const std::string& copies) {
  return R"({"ty": "rp", "c": )" + copies + R"(, "o": {"a": 0, "k": 0}, "m": 1, "tr": {"p": {"a": 0, "k": [0, 0]},
    "a": {"a": 0, "k": [0, 0]}, "s": {"a": 0, "k": [100, 100]}, "r": {"a": 0, "k": 0}, "so": {"a": 0, "k": 100},
    "eo": {"a": 0, "k": 100}}})";
}

// The same property is used for the dash and for the gap, so one period of the pattern is twice
// the value. Like the repeater's count, it may be still or keyframed.
std::string dashedStroke(const std::string& dash) {
  return R"({"ty": "st", "c": {"a": 0, "k": [0, 0, 1, 1]}, "o": {"a": 0, "k": 100}, "w": {"a": 0, "k": 2}, "lc": 2,
    "lj": 2, "d": [{"n": "d", "v": )" + dash + R"(}, {"n": "g", "v": )" + dash + "}]}";
}

// A precomposition layer showing the asset `id`.
std::string lottiePrecompLayer(const std::string& id) {
  return R"({"ty": 0, "ind": 1, "refId": ")" + id + R"(", "w": 32, "h": 32, "ip": 0, "op": 30, "st": 0, )" + kLottieStill + "}";
}

// Assets a0 ... a<levels - 1>, each showing the next `uses` times, and a
// last one of one shape layer.
std::string fannedPrecomps(int levels, int uses) {
  // Asset a0 reaches the last one along uses to the power of levels ways: 3 levels of 10 uses show
  // the shape layer 1000 times, and 6 levels 1,000,000 times. The text grows only with levels
  // times uses. Each asset refers to the next one, so there is no cycle.
  std::string assets;
  for (int level = 0; level < levels; ++level) {
    std::string layers;
    for (int use = 0; use < uses; ++use) layers += (use ? ", " : "") + lottiePrecompLayer("a" + std::to_string(level + 1));
    assets += R"({"id": "a)" + std::to_string(level) + R"(", "layers": [)" + layers + "]}, ";
  }
  // The loop leaves a comma after each asset, which this last one follows. With 0 levels only a0
  // exists and it holds the shape layer itself.
  return assets + R"({"id": "a)" + std::to_string(levels) + R"(", "layers": [)" + lottieShapeLayer(lottieGroup(std::string(kLottieRect) + ", " + kLottieFill)) + "]}";
}

// The length is (out point - in point) / frame rate as the animation gives
// them (the library's whole frames made 29.97 frames a second to 59.94 last
// 59 frames, 1.9686 s), and a time falls in the frame of the animation's
// time line it reaches, counted from the in point's whole frame.
TEST(LottieAnimationTest, TheLengthRunsFromTheInPointToTheOutPointAsGiven) {
  // Each pair gives a time in seconds and the frame index expected for it. Times past the end,
  // such as 2.5 s of a 2 s animation, expect the last frame.
  struct Case {
    const char* header;
    double duration;
    std::vector<std::pair<double, std::size_t>> frames;  // seconds, the frame drawn
  };
  // In the last case 0.03 s is 0.9 frames after 10.25, which is 11.15 on the time line: whole
  // frame 11, less the in point's whole frame 10, gives 1. In the first, 1.99 s * 29.97 = 59.64
  // falls in frame 59.
  const Case cases[] = {
      {R"("fr": 29.97, "ip": 0, "op": 59.94, "w": 10, "h": 10)", 2.0, {{0, 0}, {1.0, 29}, {1.99, 59}, {2.5, 59}}},
      {R"("fr": 30, "ip": 10.25, "op": 10.75, "w": 10, "h": 10)", 0.5 / 30, {{0, 0}, {0.01, 0}}},
      {R"("fr": 30, "ip": 5, "op": 65, "w": 10, "h": 10)", 2.0, {{0, 0}, {1.0, 30}, {1.9999, 59}, {10, 59}}},
      {R"("fr": 30, "ip": 10.25, "op": 20.25, "w": 10, "h": 10)", 10.0 / 30, {{0, 0}, {0.03, 1}, {0.3, 9}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    auto made = LottieAnimation::make(headerAnimation(c.header));
    ASSERT_TRUE(made.has_value()) << made.error();
    // The tolerance of 1e-12 only allows for rounding in the division; a length taken from whole
    // frames would miss it by far.
    EXPECT_NEAR((*made)->duration(), c.duration, 1e-12);
    for (const auto& [seconds, frame] : c.frames) EXPECT_EQ((*made)->frameAt(seconds), frame) << seconds << " s";
    EXPECT_TRUE((*made)->renderFrame((*made)->frameAt(0), 10, 10));
  }
}

TEST(LottieAnimationTest, SizesWrittenAsDecimalsLoadAsTheirIntegerParts) {
  // Animation tools write sizes as decimals; the library takes integers
  // only, and gets each size truncated toward zero.
  struct Case {
    // The sizes are kept as text so that they reach the JSON exactly as written: 100.0, 1e2 and
    // 5E1 would lose their form if they were numbers here.
    const char* w;
    const char* h;
    int width, height;
    const char* error;  // nothing when the animation loads
  };
  // Cutting happens before the check for an empty size, so 0.5 and -0.5 both become 0 and are
  // refused. 3e10 does not fit a 32-bit integer and must end as a parse failure.
  const Case cases[] = {
      {"99.9", "50.5", 99, 50, nullptr}, {"100.0", "50", 100, 50, nullptr},  {"1e2", "5E1", 100, 50, nullptr},
      {"10", "10.999", 10, 10, nullptr}, {"0.5", "10", 0, 0, "no size"},     {"-0.5", "10", 0, 0, "no size"},
      {"3e10", "10", 0, 0, "Failed to parse"}, {"4096.5", "4096.5", 4096, 4096, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.w) + " x " + c.h);
    auto made = LottieAnimation::make(
        headerAnimation(R"("fr": 30, "ip": 0, "op": 30, "w": )" + std::string(c.w) + R"(, "h": )" + c.h));
    // For a refused case the expected width and height are unused, which is why the table gives
    // them as 0.
    if (c.error) {
      ASSERT_FALSE(made.has_value());
      EXPECT_NE(made.error().find(c.error), std::string::npos) << made.error();
      continue;
    }
    ASSERT_TRUE(made.has_value()) << made.error();
    EXPECT_EQ((*made)->width(), c.width);
    EXPECT_EQ((*made)->height(), c.height);
  }
  // A precomposition's, its layer's and a solid's sizes: drawn as the
  // integers would be (the solid 20 wide, not 21).
  const auto animation = [](const char* precomp, const char* layer, const char* solid) {
    // Each argument is a pair of members naming both sides: of the precomposition asset, of the
    // layer that shows it and of the solid inside it. The outer width is written as 32.0, so the
    // root's size takes the decimal path in both animations.
    return R"({"v": "5.5.2", "fr": 30, "ip": 0, "op": 30, "w": 32.0, "h": 32, "assets": [{"id": "p", )" +
           std::string(precomp) + R"(, "layers": [{"ty": 1, "ind": 1, "ip": 0, "op": 30, "st": 0, )" + solid +
           R"(, "sc": "#ff0000", )" + kLottieStill + R"(}]}], "layers": [{"ty": 0, "ind": 1, "refId": "p", )" + layer +
           R"(, "ip": 0, "op": 30, "st": 0, )" + kLottieStill + "}]}";
  };
  auto decimals = LottieAnimation::make(animation(R"("w": 32.5, "h": 31.9)", R"("w": 30.99, "h": 32.0)",
                                                  R"("sw": 20.9, "sh": 16.0)"));
  auto integers = LottieAnimation::make(animation(R"("w": 32, "h": 31)", R"("w": 30, "h": 32)",
                                                  R"("sw": 20, "sh": 16)"));
  ASSERT_TRUE(decimals.has_value()) << decimals.error();
  ASSERT_TRUE(integers.has_value()) << integers.error();
  const auto drawn = (*decimals)->renderFrame(0, 32, 32), expected = (*integers)->renderFrame(0, 32, 32);
  ASSERT_TRUE(drawn && expected);
  // Column 19 is the last one of a solid 20 wide and column 20 the first beyond it. Row 8 is
  // inside the solid's height of 16.
  EXPECT_EQ(drawn->bitmap()->pixmap().getPremulARGB(19, 8), 0xffff0000u);
  EXPECT_EQ(drawn->bitmap()->pixmap().getPremulARGB(20, 8), 0u);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      // An assertion and not an expectation, so the first differing pixel ends the test and a
      // wrong size does not report hundreds of pixels.
      ASSERT_EQ(drawn->bitmap()->pixmap().getPremulARGB(x, y), expected->bitmap()->pixmap().getPremulARGB(x, y))
          << x << ", " << y;
    }
  }
}

// Animations the library would take gigabytes, minutes or more stack than a
// thread has to draw, and the like of them that it draws.
TEST(LottieAnimationTest, ContentTheLibraryCannotDrawIsRefused) {
  const std::string rectangle = lottieGroup(std::string(kLottieRect) + ", " + kLottieFill);
  // The value eases from 4 to 1, and the percent sign stands for the height of the first control
  // point. At 2.5 the curve could reach 4 - 3 * 2.5 = -3.5, a negative dash; at 1.2 it reaches 4 -
  // 3 * 1.2 = 0.4 and stays positive.
  const std::string eased =
      R"({"a": 1, "k": [{"t": 0, "s": [4], "e": [1], "o": {"x": [0.3], "y": [%]}, "i": {"x": [0.7], "y": [1]}}, {"t": 30}]})";
  // Works on a fresh copy, so the template keeps its percent sign for the next call.
  const auto easedTo = [&](const char* y) {
    std::string text = eased;
    return text.replace(text.find('%'), 1, y);
  };
  // Dashes and gaps of 0.01, 50 to a unit of outline.
  const std::string fineDash = dashedStroke(R"({"a": 0, "k": 0.01})");
  struct Case {
    const char* what;
    std::string json;
    const char* error;  // nothing when the animation loads and draws
  };
  // Where limits multiply: repeaters of 400 within each other make 160,000 copies, over 100,000,
  // though each alone is allowed. The fine dash on the 80 long rectangle makes 80 * 50 = 4000
  // dashes, which loads; repeated 2000 times it is 8,000,000. A scale of 1e7 percent is 100,000
  // times. A precomposition that shows itself must load and draw.
  const Case cases[] = {
      {"JSON nested 2000 deep", layersAnimation(repeatedText("[", 2000) + repeatedText("]", 2000)), "nests JSON deeper than 1024"},
      {"groups nested 300 deep", layersAnimation(lottieShapeLayer(repeatedText(R"({"ty": "gr", "it": [)", 300) + kLottieRect + ", " + kLottieFill +
                                                            repeatedText("]}", 300))),
       "deeper than 256"},
      {"groups nested 200 deep", layersAnimation(lottieShapeLayer(repeatedText(R"({"ty": "gr", "it": [)", 200) + kLottieRect + ", " + kLottieFill +
                                                            repeatedText("]}", 200))),
       nullptr},
      {"a repeater of 10^9 copies", layersAnimation(lottieShapeLayer(lottieGroup(rectangle + ", " + lottieRepeater(R"({"a": 0, "k": 1e9})")))),
       "more than 100000 items"},
      {"a repeater animated to 10^9 copies",
       layersAnimation(lottieShapeLayer(lottieGroup(rectangle + ", " +
                                        lottieRepeater(R"({"a": 1, "k": [{"t": 0, "s": [1], "e": [1e9]}, {"t": 30}]})")))),
       "more than 100000 items"},
      {"repeaters of 400 copies within each other",
       layersAnimation(lottieShapeLayer(lottieGroup(lottieGroup(rectangle + ", " + lottieRepeater(R"({"a": 0, "k": 400})")) + ", " +
                                        lottieRepeater(R"({"a": 0, "k": 400})")))),
       "more than 100000 items"},
      {"a repeater of 1000 copies", layersAnimation(lottieShapeLayer(lottieGroup(rectangle + ", " + lottieRepeater(R"({"a": 0, "k": 1000})")))),
       nullptr},
      {"precompositions used 10 times each, 6 deep", layersAnimation(lottiePrecompLayer("a0"), fannedPrecomps(6, 10)),
       "more than 100000 items"},
      {"precompositions used 10 times each, 3 deep", layersAnimation(lottiePrecompLayer("a0"), fannedPrecomps(3, 10)), nullptr},
      {"precompositions nested 300 deep", layersAnimation(lottiePrecompLayer("a0"), fannedPrecomps(300, 1)), "deeper than 256"},
      {"a precomposition that shows itself",
       layersAnimation(lottiePrecompLayer("a0") + ", " + lottieShapeLayer(rectangle), R"({"id": "a0", "layers": [)" + lottiePrecompLayer("a0") + "]}"),
       nullptr},
      {"a negative dash", layersAnimation(lottieShapeLayer(lottieGroup(std::string(kLottieRect) + ", " + dashedStroke(R"({"a": 0, "k": -1})")))),
       "dash of negative length"},
      {"a dash eased below 0", layersAnimation(lottieShapeLayer(lottieGroup(std::string(kLottieRect) + ", " + dashedStroke(easedTo("2.5"))))),
       "dash of negative length"},
      {"a negative dash in a precomposition",
       layersAnimation(lottiePrecompLayer("a0"), R"({"id": "a0", "layers": [)" +
                                               lottieShapeLayer(lottieGroup(std::string(kLottieRect) + ", " + dashedStroke(R"({"a": 0, "k": -1})"))) +
                                               "]}"),
       "dash of negative length"},
      {"a fine dash pattern on a large outline",
       layersAnimation(lottieShapeLayer(lottieGroup(R"({"ty": "rc", "d": 1, "p": {"a": 0, "k": [0, 0]}, "s": {"a": 0, "k": [1e6, 1e6]},
         "r": {"a": 0, "k": 0}}, )" + fineDash))),
       "more than 1000000 dashes"},
      {"a fine dash pattern on a group scaled up",
       layersAnimation(lottieShapeLayer(lottieGroup(
           R"({"ty": "gr", "it": [)" + std::string(kLottieRect) +
           R"(, {"ty": "tr", "p": {"a": 0, "k": [0, 0]}, "a": {"a": 0, "k": [0, 0]}, "s": {"a": 0, "k": [1e7, 100]},
             "r": {"a": 0, "k": 0}, "o": {"a": 0, "k": 100}}]}, )" + fineDash))),
       "more than 1000000 dashes"},
      {"a fine dash pattern repeated",
       layersAnimation(lottieShapeLayer(lottieGroup(std::string(kLottieRect) + ", " + fineDash + ", " +
                                                    lottieRepeater(R"({"a": 0, "k": 2000})")))),
       "more than 1000000 dashes"},
      {"a fine dash pattern on a repeater's copies, each larger",
       layersAnimation(lottieShapeLayer(lottieGroup(std::string(kLottieRect) + R"(, {"ty": "rp", "c": {"a": 0, "k": 40},
         "tr": {"p": {"a": 0, "k": [0, 0]}, "a": {"a": 0, "k": [0, 0]}, "s": {"a": 0, "k": [150, 150]}, "r": {"a": 0, "k": 0}}}, )" +
                                                    fineDash))),
       "more than 1000000 dashes"},
      {"a fine dash pattern on a small outline", layersAnimation(lottieShapeLayer(lottieGroup(std::string(kLottieRect) + ", " + fineDash))),
       nullptr},
      {"a dash eased past its values but not below 0",
       layersAnimation(lottieShapeLayer(lottieGroup(std::string(kLottieRect) + ", " + dashedStroke(easedTo("1.2"))))), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto made = LottieAnimation::make(c.json);
    if (!c.error) {
      ASSERT_TRUE(made.has_value()) << made.error();
      // The clock starts after loading, so only the drawing is timed. Two seconds is generous for
      // a 32 x 32 frame and catches content that would take minutes.
      const auto started = std::chrono::steady_clock::now();
      // Frame 15 lies in the middle of the keyframes from 0 to 30, so an eased dash is drawn while
      // it is changing.
      EXPECT_TRUE((*made)->renderFrame(15, 32, 32));
      EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    } else {
      ASSERT_FALSE(made.has_value());
      EXPECT_NE(made.error().find(c.error), std::string::npos) << made.error();
    }
  }
  // The item and dash limits are the decode limits' (settings of the engine).
  const std::string thousandCopies =
      layersAnimation(lottieShapeLayer(lottieGroup(rectangle + ", " + lottieRepeater(R"({"a": 0, "k": 1000})"))));
  const std::string smallFineDash = layersAnimation(lottieShapeLayer(lottieGroup(std::string(kLottieRect) + ", " + fineDash)));
  // The animation must load under the default limits first, so that the refusal below can only
  // come from the lowered ones.
  ASSERT_TRUE(LottieAnimation::make(smallFineDash).has_value());
  // The limits lie below what the two texts need, 1000 copies against 500 items and 4000 dashes
  // against 100. The other limits keep their defaults.
  DecodeLimits fewer;
  fewer.maxLottieItems = 500;
  fewer.maxLottieDashes = 100;
  for (const auto& [json, error] : {std::pair{thousandCopies, "more than 500 items"}, std::pair{smallFineDash, "more than 100 dashes"}}) {
    auto made = LottieAnimation::make(json, fewer);
    ASSERT_FALSE(made.has_value()) << error;
    EXPECT_NE(made.error().find(error), std::string::npos) << made.error();
    // Only the common beginning of the two setting names is looked for, since one case names the
    // item limit and the other the dash limit.
    EXPECT_NE(made.error().find("the setting imageDecoding/maxLottie"), std::string::npos) << made.error();
  }
}

// A group of the items under a transform of the given scale and skew.
std::string transformedGroup(const std::string& items, const std::string& scale, const std::string& skew = "0") {
  // Scale is a JSON array in percent, so "[10000, 10000]" is 100 times, and skew is a number in
  // degrees. As with lottieGroup, items must not be empty.
  return R"({"ty": "gr", "it": [)" + items + R"(, {"ty": "tr", "p": {"a": 0, "k": [0, 0]}, "a": {"a": 0, "k": [0, 0]},
    "s": {"a": 0, "k": )" + scale + R"(}, "r": {"a": 0, "k": 0}, "o": {"a": 0, "k": 100}, "sk": {"a": 0, "k": )" + skew +
         R"(}, "sa": {"a": 0, "k": 0}}]})";
}

// A layer of `type` ("ty") with the given members, "ind" and transform.
std::string layerOf(int type, int index, const std::string& scale, const std::string& members) {
  // The members close the layer after a comma, so at least one is needed. That is why the parent
  // layers of type 3, which have nothing to add, are given a name.
  return R"({"ty": )" + std::to_string(type) + R"(, "ind": )" + std::to_string(index) + R"(, "ip": 0, "op": 30, "st": 0,
    "ks": {"o": {"a": 0, "k": 100}, "p": {"a": 0, "k": [16, 16, 0]}, "a": {"a": 0, "k": [0, 0, 0]}, "s": {"a": 0, "k": )" +
         scale + R"(}, "r": {"a": 0, "k": 0}}, )" + members + "}";
}

// The library's rasteriser walks every pixel row and column that an
// outline spans, inside the frame or not: outlines it would walk for
// minutes are refused before it sees them.
TEST(LottieAnimationTest, OutlinesLongerThanTheRasteriserWalksQuicklyAreRefused) {
  // A box of 50 x 50 around the ellipse. Under a scale of 1888888888888 percent its height becomes
  // 50 * 1.9e10, about 9.4e11 pixels.
  const std::string ellipse = R"({"ty": "el", "d": 1, "p": {"a": 0, "k": [0, 0]}, "s": {"a": 0, "k": [50, 50]}}, )" +
                              std::string(kLottieFill);
  const std::string rectangle = std::string(kLottieRect) + ", " + kLottieFill;
  const std::string shapes = R"("shapes": [)" + lottieGroup(rectangle) + "]";
  const std::string still = "[100, 100, 100]";
  const auto wideStroke = [](const std::string& width) {
    return R"({"ty": "st", "c": {"a": 0, "k": [0, 0, 1, 1]}, "o": {"a": 0, "k": 100}, "w": {"a": 0, "k": )" + width +
           R"(}, "lc": 2, "lj": 1, "ml": 4})";
  };
  // A triangle with two sides of 10^9, far outside the 32 x 32 frame. The text ends in a comma
  // because the layer's shapes follow it.
  const std::string mask = R"("hasMask": true, "masksProperties": [{"mode": "a", "o": {"a": 0, "k": 100}, "pt": {"a": 0,
    "k": {"v": [[0, 0], [1e9, 0], [1e9, 1e9]], "i": [[0, 0], [0, 0], [0, 0]], "o": [[0, 0], [0, 0], [0, 0]], "c": true}}}], )";
  // These cases hold a yes or no and no message, because each refusal must give the same error,
  // the one of the outline length.
  struct Case {
    const char* what;
    std::string json;
    bool refused;
  };
  // A scale of 1e6 percent is 10^4 times: the 80 long rectangle becomes 800,000, within the limit
  // of 10^8. A parent scaling as much again makes it 8 x 10^9. When two layers share the parent's
  // index, the larger scale must count. Parents in a circle must neither hang the check nor be
  // refused. Thirty doublings reach about 10^9.
  const Case cases[] = {
      // The fuzzer's: an ellipse stretched to 10^12 pixels, minutes a frame.
      {"an ellipse in a group stretched 10^10 times",
       layersAnimation(lottieShapeLayer(transformedGroup(ellipse, "[100, 1888888888888.00]"))), true},
      {"an ellipse in a group scaled 100 times", layersAnimation(lottieShapeLayer(transformedGroup(ellipse, "[10000, 10000]"))),
       false},
      {"a layer scaled 10^7 times", layersAnimation(layerOf(4, 1, "[1e9, 1e9, 100]", shapes)), true},
      {"a layer whose parent scales it 10^4 times too",
       layersAnimation(layerOf(4, 1, "[1e6, 1e6, 100]", R"("parent": 2, )" + shapes) + ", " +
                       layerOf(3, 2, "[1e6, 1e6, 100]", R"("nm": "parent")")),
       true},
      {"a layer scaled 10^4 times under a parent that is not",
       layersAnimation(layerOf(4, 1, "[1e6, 1e6, 100]", R"("parent": 2, )" + shapes) + ", " +
                       layerOf(3, 2, still, R"("nm": "parent")")),
       false},
      {"a layer whose parent's index two layers have, one scaling 10^4 times",
       layersAnimation(layerOf(4, 1, "[1e6, 1e6, 100]", R"("parent": 2, )" + shapes) + ", " +
                       layerOf(3, 2, still, R"("nm": "parent")") + ", " + layerOf(3, 2, "[1e6, 1e6, 100]", R"("nm": "parent")")),
       true},
      {"layers parented in a circle", layersAnimation(layerOf(4, 1, still, R"("parent": 2, )" + shapes) + ", " +
                                                      layerOf(4, 2, still, R"("parent": 1, )" + shapes)),
       false},
      {"a precomposition layer scaled 10^7 times",
       layersAnimation(layerOf(0, 1, "[1e9, 1e9, 100]", R"("refId": "a0", "w": 32, "h": 32)"),
                       R"({"id": "a0", "layers": [)" + lottieShapeLayer(lottieGroup(rectangle)) + "]}"),
       true},
      {"a group skewed a right angle", layersAnimation(lottieShapeLayer(transformedGroup(rectangle, "[100, 100]", "90"))), true},
      {"a group skewed 45 degrees", layersAnimation(lottieShapeLayer(transformedGroup(rectangle, "[100, 100]", "45"))), false},
      {"a repeater whose 30 copies each double",
       layersAnimation(lottieShapeLayer(lottieGroup(rectangle + R"(, {"ty": "rp", "c": {"a": 0, "k": 30}, "o": {"a": 0, "k": 0},
         "m": 1, "tr": {"p": {"a": 0, "k": [0, 0]}, "a": {"a": 0, "k": [0, 0]}, "s": {"a": 0, "k": [200, 200]},
         "r": {"a": 0, "k": 0}, "so": {"a": 0, "k": 100}, "eo": {"a": 0, "k": 100}}})"))),
       true},
      // The fuzzer's: a vertex of one coordinate, 1.31 x 10^10 pixels out.
      {"a path vertex of one coordinate far out",
       layersAnimation(lottieShapeLayer(lottieGroup(R"({"ty": "sh", "ks": {"a": 0, "k": {"c": true,
         "v": [[-10, -10], [10, -10], [10, 10], [-131e8]], "i": [[0, 0], [0, -5], [0, 0], [-5, 0]],
         "o": [[5, 0], [0, 0], [0, 5], [0, 0]]}}}, )" + std::string(kLottieFill)))),
       true},
      {"a path vertex given as a number far out",
       layersAnimation(lottieShapeLayer(lottieGroup(R"({"ty": "sh", "ks": {"a": 0, "k": {"c": true,
         "v": [[-10, -10], [10, -10], -131e8], "i": [[0, 0], [0, 0], [0, 0]], "o": [[0, 0], [0, 0], [0, 0]]}}}, )" +
                                                    std::string(kLottieFill)))),
       true},
      {"a stroke 10^9 pixels wide", layersAnimation(lottieShapeLayer(lottieGroup(std::string(kLottieRect) + ", " + wideStroke("1e9")))),
       true},
      {"a stroke 100 pixels wide", layersAnimation(lottieShapeLayer(lottieGroup(std::string(kLottieRect) + ", " + wideStroke("100")))),
       false},
      {"a solid of 2 x 10^9 pixels a side",
       layersAnimation(layerOf(1, 1, still, R"("sc": "#ff0000", "sw": 2000000000, "sh": 2000000000)")), true},
      {"a mask of 10^9 pixels a side", layersAnimation(layerOf(4, 1, still, mask + shapes)), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto made = LottieAnimation::make(c.json);
    if (!c.refused) {
      ASSERT_TRUE(made.has_value()) << made.error();
      const auto started = std::chrono::steady_clock::now();
      // Accepted cases are also drawn against the clock, which checks that the limit does not
      // admit outlines that are slow to walk.
      EXPECT_TRUE((*made)->renderFrame(15, 32, 32));
      EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
      continue;
    }
    ASSERT_FALSE(made.has_value());
    // The number in the message is the default limit, so a change of that default has to be made
    // here as well.
    EXPECT_NE(made.error().find("rasterises more than 100000000 pixels of outlines in a frame (the setting "
                                "imageDecoding/maxLottieOutlineLength)"),
              std::string::npos)
        << made.error();
  }
  // A 20 x 20 rectangle and its fill count 80 pixels, the limit's.
  const std::string filled = layersAnimation(lottieShapeLayer(lottieGroup(rectangle)));
  // The outline is 4 * 20 = 80. A limit of 80 loads and 79 does not, so the count is exact here
  // and not just an upper estimate.
  EXPECT_TRUE(LottieAnimation::make(filled, DecodeLimits{.maxLottieOutlineLength = 80}).has_value());
  auto over = LottieAnimation::make(filled, DecodeLimits{.maxLottieOutlineLength = 79});
  ASSERT_FALSE(over.has_value());
  EXPECT_NE(over.error().find("more than 79 pixels"), std::string::npos) << over.error();
}

// The path data of `vertices` points round a circle in the 32 x 32 frame.
std::string pathData(int vertices) {
  // The points lie at radius 10 around (16, 16), and the tangents are all zero, so the edges are
  // straight. The path is marked closed, and the first vertex is therefore not repeated at the
  // end. The three lists must have equal lengths, one entry for each vertex.
  std::string v, zeros;
  for (int i = 0; i < vertices; ++i) {
    const double angle = 6.283185307179586 * i / vertices;
    v += (i ? ", [" : "[") + std::to_string(16 + 10 * std::cos(angle)) + ", " + std::to_string(16 + 10 * std::sin(angle)) + "]";
    zeros += i ? ", [0, 0]" : "[0, 0]";
  }
  return R"({"i": [)" + zeros + R"(], "o": [)" + zeros + R"(], "v": [)" + v + R"(], "c": true})";
}

// Gives the path as a still value, so its count of points is the same in each frame.
std::string stillPath(int vertices) { return R"({"ty": "sh", "ks": {"a": 0, "k": )" + pathData(vertices) + "}}"; }

// A path whose keyframes go from `from` vertices to `to` and back.
std::string animatedPath(int from, int to) {
  // The keyframes carry no "e", so the end of each is the start of the next. Each start value is
  // an array around the path data, unlike the bare object of a still path.
  return R"({"ty": "sh", "ks": {"a": 1, "k": [{"t": 0, "s": [)" + pathData(from) + R"(]}, {"t": 15, "s": [)" +
         pathData(to) + R"(]}, {"t": 30, "s": [)" + pathData(from) + "]}]}}";
}

// Kind 1 is a star, with an inner point for each outer one, and kind 2 a polygon, with corners
// only. The same count therefore makes twice as many points for kind 1.
std::string lottieStar(int points, int kind) {
  return R"({"ty": "sr", "sy": )" + std::to_string(kind) + R"(, "d": 1, "pt": {"a": 0, "k": )" + std::to_string(points) +
         R"(}, "p": {"a": 0, "k": [16, 16]}, "r": {"a": 0, "k": 0}, "or": {"a": 0, "k": 10}, "os": {"a": 0, "k": 0},
           "ir": {"a": 0, "k": 5}, "is": {"a": 0, "k": 0}})";
}

// A shape layer of one rectangle masked by `masks` paths of `vertices`.
std::string maskedLayer(int masks, int vertices) {
  // Each mask repeats the same path, so the number of mask points is masks * vertices, on top of
  // those of the rectangle inside.
  std::string list;
  for (int i = 0; i < masks; ++i) {
    list += std::string(i ? ", " : "") + R"({"mode": "a", "pt": {"a": 0, "k": )" + pathData(vertices) +
            R"(}, "o": {"a": 0, "k": 100}})";
  }
  std::string layer = lottieShapeLayer(lottieGroup(std::string(kLottieRect) + ", " + kLottieFill));
  // Position 1 is just after the layer's opening brace. The inserted members end in a comma
  // because the layer's own members follow.
  return layer.insert(1, R"("hasMask": true, "masksProperties": [)" + list + "], ");
}

// Every use of an outline builds its points again: the points of the
// outlines a frame builds, counted before the library sees the file, keep
// to the setting.
TEST(LottieAnimationTest, ThePointsOfOutlinesThatAFrameBuildsKeepToTheBudget) {
  const std::string fill = kLottieFill;
  // Puts the shapes and a repeater into one group, so both the path and its fill are multiplied by
  // the copies.
  const auto repeated = [](const std::string& shapes, int copies) {
    return lottieGroup(shapes + ", " + lottieRepeater(R"({"a": 0, "k": )" + std::to_string(copies) + "}"));
  };
  // The limits are part of the case, since some counts are tried against the default budget and
  // others against a small one that keeps the JSON short.
  struct Case {
    const char* what;
    std::string json;
    DecodeLimits limits;
    bool refused;
  };
  // The first is the default budget. The second lowers the points only, so the other limits stay
  // at their defaults.
  const DecodeLimits standard, thousand{.maxLottiePoints = 1000};
  // A path counts once for itself and once for each paint: 400 points with a fill are 800, and
  // with a stroke as well 1200, over 1000. Keyframes of 10 and 300 points count as 300, times 2
  // for the fill and 2 for the copies, again 1200; with 200 it is 800. The precompositions show
  // their rectangle 100 times, and 1600 against 1599 pins their count exactly.
  const Case cases[] = {
      // 20,000 points, once for the outline and once for its fill.
      {"a path of 20,000 points repeated 100 times", layersAnimation(lottieShapeLayer(repeated(stillPath(20000) + ", " + fill, 100))),
       standard, true},
      {"a path of 20,000 points repeated 20 times", layersAnimation(lottieShapeLayer(repeated(stillPath(20000) + ", " + fill, 20))),
       standard, false},
      {"a path of 400 points painted by one fill", layersAnimation(lottieShapeLayer(lottieGroup(stillPath(400) + ", " + fill))),
       thousand, false},
      {"a path of 400 points painted by a fill and a stroke",
       layersAnimation(lottieShapeLayer(lottieGroup(stillPath(400) + ", " + fill + ", " + dashedStroke(R"({"a": 0, "k": 4})")))),
       thousand, true},
      {"a path counted at its largest keyframe", layersAnimation(lottieShapeLayer(repeated(animatedPath(10, 300) + ", " + fill, 2))),
       thousand, true},
      {"a path whose keyframes stay small", layersAnimation(lottieShapeLayer(repeated(animatedPath(10, 200) + ", " + fill, 2))),
       thousand, false},
      {"a star of 300,000 points", layersAnimation(lottieShapeLayer(lottieGroup(lottieStar(300000, 1) + ", " + fill))), standard, true},
      {"a polygon of 300,000 corners", layersAnimation(lottieShapeLayer(lottieGroup(lottieStar(300000, 2) + ", " + fill))), standard,
       false},
      {"a star of 10^9 points", layersAnimation(lottieShapeLayer(lottieGroup(lottieStar(1000000000, 1) + ", " + fill))), standard,
       true},
      {"two masks of 600 points", layersAnimation(maskedLayer(2, 600)), thousand, true},
      {"one mask of 600 points", layersAnimation(maskedLayer(1, 600)), thousand, false},
      {"a path used by precompositions 100 times", layersAnimation(lottiePrecompLayer("a0"), fannedPrecomps(2, 10)),
       DecodeLimits{.maxLottiePoints = 1599}, true},
      {"the same within the budget", layersAnimation(lottiePrecompLayer("a0"), fannedPrecomps(2, 10)),
       DecodeLimits{.maxLottiePoints = 1600}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto made = LottieAnimation::make(c.json, c.limits);
    if (!c.refused) {
      ASSERT_TRUE(made.has_value()) << made.error();
      EXPECT_TRUE((*made)->renderFrame(15, 32, 32));
      continue;
    }
    ASSERT_FALSE(made.has_value());
    // The message carries the limit of the case, so the expected text is built from it and serves
    // both the default and the small budgets.
    const std::string limit = std::to_string(c.limits.maxLottiePoints);
    EXPECT_NE(made.error().find("draws more than " + limit + " points of outlines in a frame"), std::string::npos)
        << made.error();
    EXPECT_NE(made.error().find("the setting imageDecoding/maxLottiePoints"), std::string::npos) << made.error();
  }
}

// Compares with the exact value of opaque red, so a half covered edge pixel counts as not red. It
// draws frame 0 without checking for a null animation or frame, so callers first assert that the
// animation loaded.
bool redAt(const std::shared_ptr<LottieAnimation>& animation, int x, int y) {
  return animation->renderFrame(0, 32, 32)->bitmap()->pixmap().getPremulARGB(x, y) == 0xffff0000u;
}

// A member that an object gives twice counts once, with its last copy, as
// JSON.parse reads it: the library would join two shape lists where the
// checks read the first.
TEST(LottieAnimationTest, AShapeListGivenTwiceCountsWithItsLastCopy) {
  const std::string small = lottieGroup(std::string(kLottieRect) + ", " + kLottieFill);
  // Needs 20,000 points, doubled for the fill, times 100 copies: 4,000,000, well over the default
  // budget, while the small group stays far below it.
  const std::string heavy =
      lottieGroup(stillPath(20000) + ", " + kLottieFill + ", " + lottieRepeater(R"({"a": 0, "k": 100})"));
  // Writes a second "shapes" just before the layer's closing brace, so it always comes after the
  // one the layer already has. The layer is taken by value and the caller's text stays as it was.
  const auto withShapes = [](std::string layer, const std::string& shapes) {
    return layer.insert(layer.size() - 1, R"(, "shapes": [)" + shapes + "]");
  };
  auto heavyLast = LottieAnimation::make(layersAnimation(withShapes(lottieShapeLayer(small), heavy)));
  ASSERT_FALSE(heavyLast.has_value());
  // The small first list alone would load, so this error shows that the last list was the one
  // counted.
  EXPECT_NE(heavyLast.error().find("the setting imageDecoding/maxLottiePoints"), std::string::npos) << heavyLast.error();

  auto smallLast = LottieAnimation::make(layersAnimation(withShapes(lottieShapeLayer(heavy), small)));
  // With the heavy list first, loading at all shows that it was dropped before the points were
  // counted.
  ASSERT_TRUE(smallLast.has_value()) << smallLast.error();
  // The kept rectangle covers 6 to 26, so the centre is red and (2, 2) stays empty.
  EXPECT_TRUE(redAt(*smallLast, 16, 16));
  EXPECT_FALSE(redAt(*smallLast, 2, 2));
}

// The library copies a long name given twice twice and loses the first
// copy; the leak checker of the tests tells if it does.
TEST(LottieAnimationTest, ALayerNamedTwiceLoads) {
  std::string named = lottieShapeLayer(lottieGroup(std::string(kLottieRect) + ", " + kLottieFill));
  // Both names go in right after the opening brace, so the layer has two "nm" members next to each
  // other. They differ, so neither can stand in for the other.
  named.insert(1, R"("nm": "the layer's first long name", "nm": "the layer's second long name", )");
  auto twiceNamed = LottieAnimation::make(layersAnimation(named));
  ASSERT_TRUE(twiceNamed.has_value()) << twiceNamed.error();
  EXPECT_TRUE(redAt(*twiceNamed, 16, 16));
}

// An empty result means that there is nothing to write again, either because no member repeats or
// because the text does not parse. Callers then go on with the text they have.
TEST(LottieAnimationTest, OnlyTheLastCopyOfARepeatedMemberIsKept) {
  struct Case {
    const char* json;
    std::optional<std::string> written;
  };
  // The last copy keeps its own place, so a, b, a becomes b, a. In the third case the first x is
  // dropped with all it holds, including its own repeated y. Strings are written again in the
  // writer's form: the escaped é becomes two UTF-8 bytes, while the zero character stays an
  // escape. Spaces between tokens go.
  const Case cases[] = {
      {R"({"a": 1, "b": [{"c": 2, "d": 3}]})", std::nullopt},
      {R"({"a": 1, "b": 2, "a": 3})", R"({"b":2,"a":3})"},
      {R"({"l": [{"x": 1}, {"x": {"y": 1, "y": [2]}, "x": 4, "z": 5}]})", R"({"l":[{"x":1},{"x":4,"z":5}]})"},
      {R"({"s": "\u00e9\u0000", "s": "\u00e9\u0000"})", "{\"s\":\"\xc3\xa9\\u0000\"}"},
      {R"({"a": 1, "a": )", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(withLastOfRepeatedMembers(c.json), c.written);
  }
  // Twenty members, each given twice.
  std::string many = "{";
  // Forty members are more than the 16 up to which names are compared in pairs, so this case takes
  // the way through the set. Name n appears with the value n and again with n + 20.
  for (int i = 0; i < 40; ++i) many += (i ? ", \"" : "\"") + std::to_string(i % 20) + "\": " + std::to_string(i);
  auto kept = withLastOfRepeatedMembers(many + "}");
  ASSERT_TRUE(kept.has_value());
  // Position 1 is right after the opening brace: the members 0 and 1 come first, with the values
  // of their second copies.
  EXPECT_EQ(kept->find("\"0\":20,\"1\":21,"), 1u) << *kept;
  // Names and values are digits only, so each colon belongs to one member and the count is the
  // number of members left.
  EXPECT_EQ(std::count(kept->begin(), kept->end(), ':'), 20);
  // Deeper than the checks allow: left for them to refuse.
  const std::string deep = std::string(kLottieMaxJsonDepth, '[') + R"({"a": 1, "a": 2})" + std::string(kLottieMaxJsonDepth, ']');
  EXPECT_EQ(withLastOfRepeatedMembers(deep), std::nullopt);
  // Taking one bracket off each end puts the object exactly at the deepest level allowed, where
  // its repeated member is still dropped. One level deeper, as above, nothing is returned.
  EXPECT_TRUE(withLastOfRepeatedMembers(deep.substr(1, deep.size() - 2)).has_value());
}

// Encodes bytes as Base64 text with padding, as a data URI needs it. Empty input gives empty text.
std::string base64(const std::vector<std::uint8_t>& bytes) {
  static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // Packs up to three bytes into 24 bits, the first one highest, with zeros in place of bytes
    // past the end.
    const std::uint32_t group = std::uint32_t(bytes[i]) << 16 | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0) |
                                (i + 2 < bytes.size() ? bytes[i + 2] : 0);
    for (int k = 0; k < 4; ++k) {
      // With r bytes left, r + 1 characters carry data and the rest of the four are padding. A
      // single byte 0x4D gives 19 and 16, so "TQ==". The subtraction cannot wrap, because i is
      // below the size here.
      text += std::size_t(k) <= bytes.size() - i ? kAlphabet[(group >> (18 - 6 * k)) & 63] : '=';
    }
  }
  return text;
}

// A 20 x 20 animation of one image layer showing the asset `asset` (the
// JSON members of an image asset besides its id and size).
std::string imageAnimation(const std::string& asset) {
  // The asset's members follow a comma, so at least one is needed. The picture has the size of the
  // frame and no offset, so it covers each pixel when it is drawn.
  return R"({"v": "5.5.2", "fr": 30, "ip": 0, "op": 30, "w": 20, "h": 20, "assets": [{"id": "img", "w": 20, "h": 20, )" +
         asset + R"(}], "layers": [{"ty": 2, "ind": 1, "refId": "img", "ip": 0, "op": 30, "st": 0, "ks": {
           "o": {"a": 0, "k": 100}, "p": {"a": 0, "k": [0, 0, 0]}, "a": {"a": 0, "k": [0, 0, 0]},
           "s": {"a": 0, "k": [100, 100, 100]}, "r": {"a": 0, "k": 0}}}]})";
}

// An image that may not be used does not fail the animation: it loads and its layer stays empty.
// The files exist and are valid pictures, so an empty pixel means that they were not used and not
// that they could not be found.
TEST(LottieAnimationTest, OnlyEmbeddedImageAssetsWithinTheBudgetAreDrawn) {
  auto red = Bitmap::allocate(ImageInfo::makeN32Premul(20, 20));
  red->pixmap().erase({1, 0, 0, 1});
  const std::vector<std::uint8_t> png = *encodePng(red->pixmap(), 6);
  // The same picture as a file the animation library could open.
  const auto dir = std::filesystem::temp_directory_path() / ("lottie-assets-" + std::to_string(::getpid()));
  // The process id in the folder's name keeps test runs at the same time from sharing files.
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "red.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  const std::string file = (dir / "red.png").string();
  // The library puts a space before the paths it opens, so that a path is
  // taken from the working folder: with a folder " " there, the picture of
  // " /red.png" would be found.
  std::filesystem::create_directories(dir / " ");
  std::filesystem::copy_file(dir / "red.png", dir / " " / "red.png");
  // The working folder belongs to the whole process, so it is remembered here and set back at the
  // end for the tests that follow.
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  const std::string embedded = "data:image/png;base64," + base64(png);
  // A PNG that declares 30000 x 30000 pixels.
  std::vector<std::uint8_t> bomb = png;
  // In a PNG the width starts at byte 16 and the height at byte 20, both with the highest byte
  // first; 0x7530 is 30000. Together they declare 900,000,000 pixels in a file of a few bytes.
  for (const std::size_t at : {16u, 20u}) bomb[at] = 0, bomb[at + 1] = 0, bomb[at + 2] = 0x75, bomb[at + 3] = 0x30;
  // The header chunk's checksum covers its type and 13 data bytes, 17 bytes from offset 12, and is
  // stored at offset 29. It is computed again so that the picture is turned down for its size and
  // not for a wrong checksum.
  const std::uint32_t crc = std::uint32_t(crc32(0, bomb.data() + 12, 17));
  for (int i = 0; i < 4; ++i) bomb[29 + std::size_t(i)] = std::uint8_t(crc >> (24 - 8 * i));
  struct Case {
    // The asset text holds members only. Here "e": 1 marks a picture as embedded, and a data URI
    // without that mark must not be drawn. The case with "p" given twice ends in a file path, and
    // since the last copy counts, it must stay empty although an embedded picture comes first.
    const char* what;
    std::string asset;
    bool drawn;
  };
  const Case cases[] = {
      {"a folder and a file", R"("u": ")" + dir.string() + R"(/", "p": "red.png", "e": 0)", false},
      {"an absolute path", R"("u": "", "p": ")" + file + R"(")", false},
      {"a path the library finds from the working folder", R"("u": "/", "p": "red.png")", false},
      {"a file URI", R"("u": "", "p": "file://)" + file + R"(", "e": 0)", false},
      {"a data URI not marked embedded", R"("u": "", "p": ")" + embedded + R"(", "e": 0)", false},
      {"a file after an embedded picture", R"("p": ")" + embedded + R"(", "e": 1, "u": "", "p": ")" + file + R"(")", false},
      {"an embedded picture beyond the budget", R"("u": "", "p": "data:image/png;base64,)" + base64(bomb) + R"(", "e": 1)",
       false},
      {"an embedded picture", R"("u": "", "p": ")" + embedded + R"(", "e": 1)", true},
      {"an embedded picture without a folder", R"("p": ")" + embedded + R"(", "e": 1)", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto started = std::chrono::steady_clock::now();
    auto made = LottieAnimation::make(imageAnimation(c.asset));
    // Loading must succeed in each case, the refused pictures included; only the pixel below tells
    // them apart.
    ASSERT_TRUE(made.has_value()) << made.error();
    auto frame = (*made)->renderFrame(0, 20, 20);
    ASSERT_TRUE(frame);
    const std::uint32_t argb = frame->bitmap()->pixmap().getPremulARGB(10, 10);
    if (c.drawn) {
      // Red, as the library draws pictures (alpha and red within a few steps).
      EXPECT_GE(argb >> 24, 250u);
      EXPECT_GE((argb >> 16) & 255, 250u);
      EXPECT_EQ(argb & 0xffff, 0u);
    } else {
      // The whole value must be 0, not just the alpha, so nothing at all was drawn at the centre.
      EXPECT_EQ(argb, 0u);
    }
    // Loading is timed as well here, since an oversized picture could cost its time while it is
    // being decoded.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
  }
  // Animations without image assets reach the library as they are.
  auto plain = LottieAnimation::make(kAnimation);
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ((*plain)->renderFrame(29, 100, 50)->bitmap()->pixmap().getPremulARGB(10, 10), 0xffff0000u);
  // The process leaves the temporary folder before it is deleted, so it does not stand in a folder
  // that no longer exists.
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(dir);
}

// The animation library reads each chunk of an embedded PNG whole, into
// memory of the length the chunk declares: a 556-byte animation whose 8 x 8
// picture's image data declared 536,871,041 bytes had it take 512 MiB. Such
// a picture is emptied before the library sees it; one whose chunks fit is
// drawn.
TEST(LottieAnimationTest, AnEmbeddedPictureWhoseChunksDeclareMoreThanItHoldsSizesNothing) {
  // The same animation is made twice, with the valid picture and with the altered one. The first
  // shows that the allocation bound leaves room for normal drawing, so going over it with the
  // second can only come from the declared length.
  auto red = Bitmap::allocate(ImageInfo::makeN32Premul(8, 8));
  red->pixmap().erase({1, 0, 0, 1});
  const std::vector<std::uint8_t> png = *encodePng(red->pixmap(), 6);
  const auto idat = std::search(png.begin(), png.end(), std::begin("IDAT"), std::begin("IDAT") + 4);
  ASSERT_NE(idat, png.end());
  std::vector<std::uint8_t> declaring = png;
  // A PNG chunk starts with a length of four bytes, followed by its type, so the length field
  // begins 4 bytes before the type that was found.
  const std::size_t length = std::size_t(idat - png.begin()) - 4;
  // Only the length is overwritten, highest byte first; the data after it stays as short as it
  // was. The chunk's checksum covers type and data but not the length, so it needs no change.
  for (int i = 0; i < 4; ++i) declaring[length + std::size_t(i)] = std::uint8_t(536871041u >> (24 - 8 * i));
  for (const auto& [picture, drawn] : {std::pair{png, true}, std::pair{declaring, false}}) {
    const std::string animation =
        imageAnimation(R"("u": "", "p": "data:image/png;base64,)" + base64(picture) + R"(", "e": 1)");
    // Declared outside the measured function so that the pixel can be checked after it. An
    // assertion that fails inside the lambda leaves only the lambda, and the value then stays 0.
    std::uint32_t argb = 0;
    const auto largest = largestAllocationDuring([&] {
      auto made = LottieAnimation::make(animation);
      ASSERT_TRUE(made.has_value()) << made.error();
      auto frame = (*made)->renderFrame(0, 20, 20);
      ASSERT_TRUE(frame);
      argb = frame->bitmap()->pixmap().getPremulARGB(4, 4);
    });
    // The measurement may give no value, and then only the pixel is checked.
    if (largest) {
      // The bound is 16 MiB, far above what a 20 x 20 frame needs and far below the 512 MiB that
      // the altered chunk declares.
      EXPECT_LT(*largest, std::size_t(16) << 20) << drawn;
    }
    // Opaque within a few steps, as the library draws pictures.
    if (drawn) {
      EXPECT_GE(argb >> 24, 250u);
    } else {
      // The altered picture must leave the pixel fully empty, while the animation around it has
      // loaded and drawn its frame.
      EXPECT_EQ(argb, 0u);
    }
  }
}

}  // namespace
}  // namespace qor::gfx
