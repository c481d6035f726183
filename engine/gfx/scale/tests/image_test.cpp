// Lazy images over a source of their own: what the image asks of the
// source, how often, and what it makes of a source's failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <expected>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/gfx/scale/image.h"
#include "engine/gfx/scale/mipmaps.h"

namespace qor::gfx {
namespace {

// Decodes to `width` x `height` of one grey, or fails, counting its calls.
class CountingSource final : public ImageSource {
 public:
  // The size given here is the one `decode` produces, whatever size it is asked for, so a test can
  // make the two disagree.
  CountingSource(int width, int height, bool fails = false) : width_(width), height_(height), fails_(fails) {}
  std::expected<Bitmap, std::string> decode(const ImageInfo& info) const override {
    // Counted before the failure check, so a failed decode counts too.
    ++calls;
    // A plain write, unlike the atomic count, so a test with several threads may read `asked` only
    // after joining them.
    asked = info;
    if (fails_) return std::unexpected("The file ends early.");
    auto bitmap = Bitmap::allocate(ImageInfo::makeN32Premul(width_, height_));
    if (!bitmap) return std::unexpected("no memory");
    // Rows start `rowBytes()` apart, but only the `width_ * 4` pixel bytes of each are filled.
    // Alpha gets 0x80 as well, which keeps the pixels valid as premultiplied: no colour exceeds
    // its alpha.
    for (int y = 0; y < height_; ++y) std::fill_n(bitmap->data() + y * bitmap->rowBytes(), width_ * 4, 0x80);
    return std::move(*bitmap);
  }
  mutable std::atomic<int> calls{0};
  mutable ImageInfo asked;

 private:
  int width_, height_;
  bool fails_;
};

TEST(LazyImageTest, DecodesOnceOnFirstUseAcrossThreads) {
  auto source = std::make_shared<CountingSource>(8, 4);
  // The encoded size is twice the image's 8 x 4, so an accessor that returned the image's own
  // width would give 8 and not the expected 16.
  const EncodedImageFacts facts{.width = 16, .height = 8, .opaque = true, .work = 128, .size = 99};
  const auto image = Image::makeLazy(8, 4, facts, source);
  ASSERT_TRUE(image);
  EXPECT_TRUE(image->isLazy());
  EXPECT_EQ(image->source(), source.get());
  EXPECT_EQ(source->calls, 0) << "nothing decodes before the pixels are asked for";
  EXPECT_EQ(image->byteSize(), 0u);
  EXPECT_EQ(image->encodedWidth(), 16);
  EXPECT_EQ(image->encodedHeight(), 8);
  EXPECT_TRUE(image->encodedOpaque());
  EXPECT_EQ(image->decodeWork(), 128u);
  EXPECT_EQ(image->encodedSize(), 99u);

  std::vector<std::thread> threads;
  std::atomic<int> withPixels{0};
  for (int i = 0; i < 8; ++i) {
    // `&&` asks for the mipmaps only once the bitmap is there, and the bool adds 0 or 1. A total
    // of 8 therefore means that no thread got null while another was still decoding.
    threads.emplace_back([&] { withPixels += image->bitmap() != nullptr && image->mipmaps() != nullptr; });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(withPixels, 8);
  EXPECT_EQ(source->calls, 1);
  EXPECT_EQ(source->asked, ImageInfo::makeN32Premul(8, 4));
  EXPECT_TRUE(image->isDecoded());
  EXPECT_TRUE(image->hasDecodeEnded());
  EXPECT_EQ(image->byteSize(), 8u * 4u * 4u);
  EXPECT_EQ(image->decodeError(), "");
  // Level 0 is already the halved copy: 8 / 2 = 4.
  EXPECT_EQ(image->mipmaps()->level(0).width(), 4);
}

TEST(LazyImageTest, AFailedOrMisSizedDecodeLeavesNoPixelsAndSaysWhy) {
  struct Case {
    const char* name;
    int decodedWidth, decodedHeight;
    bool fails;
    const char* error;
  } cases[] = {
      {"the source fails", 8, 4, true, "The file ends early."},
      {"another width", 7, 4, false, "The decoded image does not have the size its header declares."},
      {"another height", 8, 5, false, "The decoded image does not have the size its header declares."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto source = std::make_shared<CountingSource>(c.decodedWidth, c.decodedHeight, c.fails);
    const auto image = Image::makeLazy(8, 4, {.width = 8, .height = 4}, source);
    ASSERT_TRUE(image);
    // This first request runs the decode; the one for mipmaps below must reuse its outcome, or the
    // count at the end would exceed 1.
    EXPECT_EQ(image->bitmap(), nullptr);
    EXPECT_EQ(image->mipmaps(), nullptr);
    EXPECT_FALSE(image->isDecoded());
    EXPECT_TRUE(image->hasDecodeEnded());
    EXPECT_EQ(image->decodeError(), c.error);
    EXPECT_EQ(source->calls, 1) << "a failed decode is not tried again";
  }
}

TEST(LazyImageTest, RefusesNoSourceAndNoPixels) {
  const auto source = std::make_shared<CountingSource>(1, 1);
  EXPECT_FALSE(Image::makeLazy(4, 4, {}, nullptr));
  EXPECT_FALSE(Image::makeLazy(0, 4, {}, source));
  EXPECT_FALSE(Image::makeLazy(4, -1, {}, source));
  // The same source and empty facts pass with sides of 1, so the refusals above come from the null
  // source and the sides below 1.
  EXPECT_TRUE(Image::makeLazy(1, 1, {}, source));
}

}  // namespace
}  // namespace qor::gfx
