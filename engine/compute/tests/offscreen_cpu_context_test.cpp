/*
 * Exercises the CPU context from creation through drawing to reading pixels back. The context has
 * a size of its own, set by its creator or setSize, which decides how large pixel buffers are; the
 * surface it draws on is made separately by getOffscreenCanvas. The tests cover both sizes and
 * what happens when they differ. Until a canvas has been requested there is no image, so snapshots
 * are null and reads change nothing.
 */
#include <gtest/gtest.h>

#include <any>
#include <cstring>
#include <memory>
#include <tuple>

#include "engine/compute/context_factory.h"
#include "engine/compute/offscreen_cpu_context.h"
#include "engine/gfx/canvas/canvas.h"
#include "engine/gfx/scale/image.h"
#include "engine/gfx/core/paint.h"
#include "engine/gfx/core/pixmap.h"
#include "engine/gfx/cairo/surface.h"

namespace qor::compute {
namespace {

TEST(OffscreenCPUContextTest, TheCreatorKeepsTheSizeAndSetSizeChangesIt) {
  // std::any matches the exact type only, so the size must be passed as a tuple of two unsigned
  // values, width first.
  auto result = createContext(ContextType::OffscreenCPU, std::any(std::tuple<unsigned, unsigned>(120, 80)));
  ASSERT_TRUE(result.hasValue());
  auto context = std::dynamic_pointer_cast<OffscreenCPUContext>(*result);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(context->getWidth(), 120u);
  EXPECT_EQ(context->getHeight(), 80u);
  context->setSize(7, 3);
  EXPECT_EQ(context->getWidth(), 7u);
  EXPECT_EQ(context->getHeight(), 3u);
  EXPECT_EQ(context->getBackend(), ComputeBackend::CPU);
  EXPECT_EQ(context->getPixelRatio(), 1.0f);
  // The framebuffer is held as unsigned and the native context as int; an any_cast to the other
  // type would throw.
  EXPECT_EQ(std::any_cast<unsigned>(context->getDisplayFramebuffer()), 0u);
  EXPECT_EQ(std::any_cast<int>(context->getNativeContext()), 0);
  EXPECT_EQ(context->supportsWorkingColorSpace(WorkingColorSpace::DisplayP3), ColorSpaceSupport::UnsupportedByEngine);
}

TEST(OffscreenCPUContextTest, PixelBuffersFollowTheSize) {
  struct Case {
    std::uint32_t width;
    std::uint32_t height;
    // Width x height x 4, or 0 when that does not fit in 32 bits. 65536 x 16384 x 4 is exactly
    // 2^32, which would wrap to 0, and the last case exceeds even 64 bits.
    std::uint32_t bytes;
  };
  const Case cases[] = {
      {2, 2, 16},
      {100, 50, 20000},
      {0, 50, 0},
      // More than a buffer can hold: no storage rather than a wrapped size.
      {65536, 16384, 0},
      {0xFFFFFFFFu, 0xFFFFFFFFu, 0},
  };
  OffscreenCPUContext context(1, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    context.setSize(c.width, c.height);
    const types::Data buffer = context.createPixelBuffer();
    EXPECT_EQ(buffer.size, c.bytes);
    EXPECT_EQ(buffer.bytes != nullptr, c.bytes != 0);
  }
}

TEST(OffscreenCPUContextTest, ReadingWithoutAnImageLeavesTheBufferAlone) {
  OffscreenCPUContext context(2, 2);
  types::Data buffer = context.readPixels();
  ASSERT_EQ(buffer.size, 16u);
  // The fill value is a marker: any byte the read wrote would most likely stop being 0x5A.
  std::memset(buffer.bytes.get(), 0x5A, buffer.size);
  context.readPixelsInto(buffer);
  for (std::uint32_t i = 0; i < buffer.size; ++i) EXPECT_EQ(buffer.bytes[i], std::byte{0x5A});
  types::Data empty;
  context.readPixelsInto(empty);
  EXPECT_EQ(empty.size, 0u);
}

TEST(OffscreenCPUContextTest, TheOffscreenCanvasIsKeptPerSize) {
  OffscreenCPUContext context(4, 4);
  EXPECT_TRUE(context.getImageInfo().isEmpty());
  EXPECT_EQ(context.snapshot(), nullptr);
  gfx::Canvas* first = context.getOffscreenCanvas(100, 50, WorkingColorSpace::sRGB);
  ASSERT_NE(first, nullptr);
  // Only the size decides whether the canvas is reused; asking for another colour space returns
  // the same one.
  EXPECT_EQ(context.getOffscreenCanvas(100, 50, WorkingColorSpace::DisplayP3), first);
  EXPECT_EQ(context.getImageInfo(),
            gfx::ImageInfo::make(100, 50, gfx::ColorType::RGBA8888, gfx::AlphaType::Premul));
  gfx::Canvas* second = context.getOffscreenCanvas(100, 60, WorkingColorSpace::sRGB);
  ASSERT_NE(second, nullptr);
  // The new height proves the replacement. Comparing the pointer with the first would not, since a
  // new canvas may get the old address.
  EXPECT_EQ(context.getImageInfo().height, 60);
  // Sizes the rasteriser refuses give no canvas (and drop the old surface).
  EXPECT_EQ(context.getOffscreenCanvas(0, 10, WorkingColorSpace::sRGB), nullptr);
  EXPECT_EQ(context.getOffscreenCanvas(gfx::Surface::kMaxSide + 1, 1, WorkingColorSpace::sRGB), nullptr);
  EXPECT_EQ(context.createOffscreenSurface(-3, 5, WorkingColorSpace::sRGB), nullptr);
  EXPECT_EQ(context.getMaxTextureSize(), std::optional<std::int32_t>(gfx::Surface::kMaxSide));
  const auto surface = context.createOffscreenSurface(3, 2, WorkingColorSpace::DisplayP3);
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(surface->width(), 3);
}

TEST(OffscreenCPUContextTest, ReadsBackRGBATopRowFirst) {
  OffscreenCPUContext context(2, 2);
  gfx::Canvas* canvas = context.getOffscreenCanvas(2, 2, WorkingColorSpace::sRGB);
  ASSERT_NE(canvas, nullptr);
  canvas->clear(gfx::Color4f{0.0f, 0.0f, 1.0f, 1.0f});
  gfx::Paint red;
  red.setColor(gfx::Color4f{1.0f, 0.0f, 0.0f, 1.0f});
  // The rectangle covers y from 0 to 1, the top row only. Red must therefore come first in the
  // buffer, so swapped channels or flipped rows would both fail.
  canvas->drawRect(gfx::Rect{0.0f, 0.0f, 2.0f, 1.0f}, red);
  const types::Data buffer = context.readPixels();
  ASSERT_EQ(buffer.size, 16u);
  const std::uint8_t expected[16] = {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(std::to_integer<int>(buffer.bytes[i]), expected[i]) << i;

  // The snapshot keeps what was drawn when it was taken.
  const auto image = context.snapshot();
  ASSERT_NE(image, nullptr);
  // Clearing after the snapshot shows the two are independent, and leaves the surface green for
  // the last checks below.
  canvas->clear(gfx::Color4f{0.0f, 1.0f, 0.0f, 1.0f});
  std::uint8_t pixel[4] = {};
  ASSERT_TRUE(image->readPixels(
      gfx::Pixmap(gfx::ImageInfo::make(1, 1, gfx::ColorType::RGBA8888, gfx::AlphaType::Premul), pixel, 4), 0, 0));
  EXPECT_EQ(pixel[0], 255);
  EXPECT_EQ(pixel[1], 0);

  // A buffer too small for the context's size is left alone.
  types::Data small(std::make_unique<std::byte[]>(8), 8);
  std::memset(small.bytes.get(), 0x5A, small.size);
  context.readPixelsInto(small);
  for (std::uint32_t i = 0; i < small.size; ++i) EXPECT_EQ(small.bytes[i], std::byte{0x5A});

  // A context larger than its surface fills only the shared part.
  context.setSize(3, 2);
  // Rows are now 3 pixels, or 12 bytes, while the surface is still 2 x 2. In the top row, bytes 0
  // to 7 come from the surface and 8 to 11 keep the marker.
  types::Data wide = context.createPixelBuffer();
  std::memset(wide.bytes.get(), 0x5A, wide.size);
  context.readPixelsInto(wide);
  EXPECT_EQ(std::to_integer<int>(wide.bytes[4]), 0);    // green (0, 255, 0) at (1, 0)
  EXPECT_EQ(std::to_integer<int>(wide.bytes[5]), 255);
  EXPECT_EQ(wide.bytes[8], std::byte{0x5A});             // (2, 0) is outside the surface
}

}  // namespace
}  // namespace qor::compute
