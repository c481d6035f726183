#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/export/export_encoding.h"
#include "engine/gfx/core/paint.h"
#include "engine/gfx/core/pixmap.h"
#include "engine/gfx/cairo/surface.h"

namespace qor::exports {
namespace {

// A drawn surface's raw pixels are its own memory, converted in place to
// the bytes a converting read gives; they outlive the surface, and what is
// drawn on the surface afterwards does not reach them.
TEST(RawSurfacePixelsTest, TakesTheSurfacesPixelsConvertedInPlace) {
  auto surface = gfx::Surface::makeRaster(21, 3);
  ASSERT_TRUE(surface);
  gfx::Canvas& canvas = *surface->getCanvas();
  canvas.clear({1.0f, 0.5f, 0.0f, 0.5f});
  canvas.drawRect({2, 0, 19, 2}, gfx::Paint(gfx::Color4f{0.2f, 0.4f, 0.8f, 1.0f}));

  const gfx::ImageInfo rgba = gfx::ImageInfo::make(21, 3, gfx::ColorType::RGBA8888, gfx::AlphaType::Unpremul);
  std::vector<std::uint8_t> expected(21 * 3 * 4);
  ASSERT_TRUE(surface->readPixels(gfx::Pixmap(rgba, expected.data(), 21 * 4)));
  const void* drawnInto = surface->peekPixels().addr();

  auto raw = takeRawSurfacePixels(*surface);
  ASSERT_TRUE(raw.hasValue());
  const types::Data data = std::move(raw).value();
  ASSERT_EQ(data.size, expected.size());
  EXPECT_EQ(static_cast<const void*>(data.bytes.get()), drawnInto);
  EXPECT_EQ(std::memcmp(data.bytes.get(), expected.data(), expected.size()), 0);
  // A pixel of each kind: translucent and opaque.
  const auto at = [&](int x, int y) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(data.bytes.get()) + (y * 21 + x) * 4;
    return std::vector<int>{p[0], p[1], p[2], p[3]};
  };
  EXPECT_EQ(at(0, 0), (std::vector<int>{255, 128, 0, 128}));
  EXPECT_EQ(at(10, 1), (std::vector<int>{51, 102, 204, 255}));

  EXPECT_EQ(surface->peekPixels().addr(), nullptr);
  surface->getCanvas()->clear({0, 1, 0, 1});
  surface.reset();
  EXPECT_EQ(std::memcmp(data.bytes.get(), expected.data(), expected.size()), 0);
}

}  // namespace
}  // namespace qor::exports
