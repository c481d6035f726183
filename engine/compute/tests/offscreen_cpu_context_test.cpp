#include <gtest/gtest.h>

#include <any>
#include <cstring>
#include <memory>
#include <tuple>

#include "engine/compute/context_factory.h"
#include "engine/compute/offscreen_cpu_context.h"

namespace qor::compute {
namespace {

TEST(OffscreenCPUContextTest, TheCreatorKeepsTheSizeAndSetSizeChangesIt) {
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
  EXPECT_EQ(std::any_cast<unsigned>(context->getDisplayFramebuffer()), 0u);
  EXPECT_EQ(std::any_cast<int>(context->getNativeContext()), 0);
  EXPECT_EQ(context->supportsWorkingColorSpace(WorkingColorSpace::DisplayP3), ColorSpaceSupport::UnsupportedByEngine);
}

TEST(OffscreenCPUContextTest, PixelBuffersFollowTheSize) {
  struct Case {
    std::uint32_t width;
    std::uint32_t height;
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
  std::memset(buffer.bytes.get(), 0x5A, buffer.size);
  context.readPixelsInto(buffer);
  for (std::uint32_t i = 0; i < buffer.size; ++i) EXPECT_EQ(buffer.bytes[i], std::byte{0x5A});
  types::Data empty;
  context.readPixelsInto(empty);
  EXPECT_EQ(empty.size, 0u);
}

}  // namespace
}  // namespace qor::compute
