#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/compute/compute_context.h"
#include "engine/compute/skia_compute_service.h"
#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/export/thumbnail_job.h"
#include "engine/export/thumbnail_pixels.h"
#include "engine/gfx/canvas/canvas.h"
#include "engine/gfx/cairo/surface.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/settings/settings_access.h"

namespace qor::exports {
namespace {

// The byte count is formed in 64 bits: sizes whose 32-bit product would
// wrap to a small buffer are refused, as are sizes beyond the cap.
TEST(ThumbnailSizeTest, ByteCountsAreCheckedInSixtyFourBits) {
  struct Case {
    std::int64_t width, height;
    std::optional<std::uint32_t> bytes;
  };
  const Case cases[] = {
      {160, 90, 57600u},
      {1, 1, 4u},
      {0, 90, std::nullopt},
      {160, -1, std::nullopt},
      {65536, 16384, std::nullopt},  // 2^32 bytes: wraps to 0 in 32 bits
      {65537, 16384, std::nullopt},  // wraps to 65536 bytes in 32 bits
      {8192, 8192, 268435456u},      // the cap itself
      {8193, 8192, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(thumbnailByteSize(c.width, c.height), c.bytes) << c.width << " x " << c.height;
  }
}

TEST(ThumbnailSizeTest, WidthsKeepTheAspectRatio) {
  struct Case {
    std::int32_t height;
    float aspect;
    bool roundUp;
    std::int32_t width;
  };
  const Case cases[] = {
      {90, 16.0f / 9.0f, false, 160}, {100, 1000.0f / 999.0f, false, 100}, {100, 1000.0f / 999.0f, true, 101},
      {1, 16.0f / 9.0f, false, 2},    {10, 0.01f, false, 1},              {10, NAN, false, 1},
      {2000000000, 4.0f, false, 2147483647},
  };
  for (const Case& c : cases) EXPECT_EQ(thumbnailWidth(c.height, c.aspect, c.roundUp), c.width) << c.height;
}

TEST(ThumbnailSizeTest, GridsWhoseCellCountOverflowsAreRefused) {
  EXPECT_EQ(atlasCellCount(4, 3).value(), 12);
  for (const auto& [columns, rows] : {std::pair{0, 3}, {3, -1}, {65536, 65536}, {2147483647, 2}}) {
    auto cells = atlasCellCount(columns, rows);
    ASSERT_FALSE(cells.hasValue()) << columns << " x " << rows;
    EXPECT_TRUE(cells.error().contains(ErrorId::MEDIA_GRID_DIMENSIONS_INVALID));
  }
}

// A context that draws at most 100 pixels a side.
class SmallContext final : public compute::DummyComputeContext {
 public:
  std::optional<std::int32_t> getMaxTextureSize() const override { return 100; }
};

// Sizes are clamped to the context's limit only while the setting asks for
// it; without a compute service the default limit holds.
TEST(ThumbnailSizeTest, SizesAreClampedToTheContextWhileTheSettingSaysSo) {
  struct Case {
    bool clamp, context;
    std::int32_t width, height, clampedWidth, clampedHeight;
  };
  const Case cases[] = {
      {true, true, 300, 150, 100, 50},     {true, true, 80, 0, 80, 1},         {true, true, 64, 64, 64, 64},
      {false, true, 300, 150, 300, 150},   {false, true, 80, 0, 80, 0},        {true, false, 300, 150, 300, 150},
      {true, false, 40000, 20000, 16384, 8192},
  };
  for (const Case& c : cases) {
    core::ServiceRegistry services;
    auto& main = services.add(std::make_unique<entities::MainEntitiesService>());
    settings::getSettings(main.registry).clampThumbnailTextureSizes = c.clamp;
    if (c.context) services.add(std::make_unique<compute::SkiaComputeService>(std::make_shared<SmallContext>()));
    std::int32_t width = c.width, height = c.height;
    clampThumbnailSize(services, width, height);
    EXPECT_EQ(width, c.clampedWidth) << c.clamp << c.context << " " << c.width << " x " << c.height;
    EXPECT_EQ(height, c.clampedHeight) << c.clamp << c.context << " " << c.width << " x " << c.height;
  }
}

// A surface whose pixels cannot be read in full (one without pixels of its
// size) gives an error, never a buffer partly left as it was allocated.
TEST(ThumbnailPixelsTest, AFailedReadIsAnError) {
  auto unreadable = gfx::Surface::makeNull(4, 4);
  ASSERT_TRUE(unreadable);
  auto pixels = readThumbnailPixels(*unreadable);
  ASSERT_FALSE(pixels.hasValue());
  EXPECT_TRUE(pixels.error().contains(ErrorId::MEDIA_THUMBNAIL_UPSCALE_FAILED));

  auto surface = gfx::Surface::makeRaster(2, 1);
  surface->getCanvas()->clear({1.0f, 0.0f, 0.0f, 0.5f});
  auto read = readThumbnailPixels(*surface);
  ASSERT_TRUE(read.hasValue());
  ASSERT_EQ(read.value().size, 8u);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(read.value().bytes.get());
  EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + 4), (std::vector<std::uint8_t>{255, 0, 0, 128}));
}

}  // namespace
}  // namespace qor::exports
