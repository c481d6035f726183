/*
 * Tests that Lottie JSON becomes frames, judged by single premultiplied ARGB pixels. The first two
 * tests use a small vector animation and malformed input. The image test encodes a red square as
 * PNG, writes it to a temporary folder and refers to it in different ways through base64 and
 * imageAnimation; only a picture marked as embedded and of modest declared size may show. That
 * test changes the process's working folder while it runs.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/gfx/image.h"
#include "engine/gfx/image_encoder.h"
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

// The pixels follow from the fixture: the rectangle is centred at (25, 25) and 50 wide, so it
// covers x from 0 to 50, and its opacity ramp ends at frame 29, the last of 30.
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
  // At half size the rectangle ends at x = 25, so (10, 10) is still inside it.
  EXPECT_EQ(half->bitmap()->pixmap().getPremulARGB(10, 10), 0xffff0000u);
  EXPECT_EQ(a->renderFrame(0, 0, 10), nullptr);
}

// The last input is valid JSON, but its root is an array and not an object.
TEST(LottieAnimationTest, BadDataGivesErrors) {
  EXPECT_FALSE(LottieAnimation::make("").has_value());
  EXPECT_FALSE(LottieAnimation::make("{not json").has_value());
  EXPECT_FALSE(LottieAnimation::make("[1, 2, 3]").has_value());
}

// Three bytes form a 24-bit group, read as four 6-bit digits. With r bytes left, r + 1 digits
// carry data and the rest become '='; the single byte 0x4D gives the group 0x4D0000, digits 19 and
// 16, and so "TQ==".
std::string base64(const std::vector<std::uint8_t>& bytes) {
  static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::uint32_t group = std::uint32_t(bytes[i]) << 16 | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0) |
                                (i + 2 < bytes.size() ? bytes[i + 2] : 0);
    for (int k = 0; k < 4; ++k) {
      text += std::size_t(k) <= bytes.size() - i ? kAlphabet[(group >> (18 - 6 * k)) & 63] : '=';
    }
  }
  return text;
}

// A 20 x 20 animation of one image layer showing the asset `asset` (the
// JSON members of an image asset besides its id and size).
std::string imageAnimation(const std::string& asset) {
  // `asset` is pasted right after a comma, so it must hold at least one member and no leading
  // comma.
  return R"({"v": "5.5.2", "fr": 30, "ip": 0, "op": 30, "w": 20, "h": 20, "assets": [{"id": "img", "w": 20, "h": 20, )" +
         asset + R"(}], "layers": [{"ty": 2, "ind": 1, "refId": "img", "ip": 0, "op": 30, "st": 0, "ks": {
           "o": {"a": 0, "k": 100}, "p": {"a": 0, "k": [0, 0, 0]}, "a": {"a": 0, "k": [0, 0, 0]},
           "s": {"a": 0, "k": [100, 100, 100]}, "r": {"a": 0, "k": 0}}}]})";
}

TEST(LottieAnimationTest, OnlyEmbeddedImageAssetsWithinTheBudgetAreDrawn) {
  auto red = Bitmap::allocate(ImageInfo::makeN32Premul(20, 20));
  red->pixmap().erase({1, 0, 0, 1});
  const std::vector<std::uint8_t> png = *encodePng(red->pixmap(), 6);
  // The same picture as a file the animation library could open.
  const auto dir = std::filesystem::temp_directory_path() / ("lottie-assets-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // The temporary stream closes at the end of this statement, so the file is complete before it is
  // copied below.
  std::ofstream(dir / "red.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  const std::string file = (dir / "red.png").string();
  // The library puts a space before the paths it opens, so that a path is
  // taken from the working folder: with a folder " " there, the picture of
  // " /red.png" would be found.
  std::filesystem::create_directories(dir / " ");
  std::filesystem::copy_file(dir / "red.png", dir / " " / "red.png");
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  const std::string embedded = "data:image/png;base64," + base64(png);
  // A PNG that declares 30000 x 30000 pixels.
  std::vector<std::uint8_t> bomb = png;
  // Width and height are big-endian at offsets 16 and 20, after the 8-byte signature and the IHDR
  // chunk's length and type; 0x7530 is 30000.
  for (const std::size_t at : {16u, 20u}) bomb[at] = 0, bomb[at + 1] = 0, bomb[at + 2] = 0x75, bomb[at + 3] = 0x30;
  // The chunk's CRC covers its type and 13 data bytes, offsets 12 to 28, and is stored big-endian
  // at 29. Left stale, it could get the picture refused for its checksum and not its size.
  const std::uint32_t crc = std::uint32_t(crc32(0, bomb.data() + 12, 17));
  for (int i = 0; i < 4; ++i) bomb[29 + std::size_t(i)] = std::uint8_t(crc >> (24 - 8 * i));
  struct Case {
    const char* what;
    std::string asset;
    bool drawn;
  };
  // The path cases name a file that exists, so a blank frame means it was refused, not missing.
  // The case with two "p" members covers a check and a JSON reader that disagree on which
  // duplicate counts.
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
    // A refused picture does not fail the animation: it still loads and renders, with nothing in
    // the picture's place.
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
      EXPECT_EQ(argb, 0u);
    }
    // The limit spans loading and rendering; decoding the oversized picture would mean 900 million
    // pixels.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
  }
  // Animations without image assets reach the library as they are.
  auto plain = LottieAnimation::make(kAnimation);
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ((*plain)->renderFrame(29, 100, 50)->bitmap()->pixmap().getPremulARGB(10, 10), 0xffff0000u);
  // The working folder belongs to the whole process, so it is put back before the folder it points
  // to is deleted.
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace qor::gfx
