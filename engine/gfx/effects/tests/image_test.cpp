#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

#include "engine/gfx/core/bitmap.h"
#include "engine/gfx/core/color4f.h"
#include "engine/gfx/effects/image.h"
#include "engine/gfx/core/pixmap.h"

namespace qor::gfx {
namespace {

// The bytes each stored colour becomes: the colour made valid (alpha within
// 0 to 1, channels within alpha, non-finite as 0), then rounded by
// Color4f::toARGB, in BGRA order.
TEST(EffectImageTest, ToBitmapRoundsAsColoursDoAndKeepsChannelsWithinAlpha) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    Color4f stored;
    Color4f valid;
  };
  const std::vector<Case> cases = {
      {{0.2f, 0.4f, 0.6f, 1.0f}, {0.2f, 0.4f, 0.6f, 1.0f}},
      // Exactly half a step: rounded away from zero.
      {{0.5f / 255.0f, 1.5f / 255.0f, 2.5f / 255.0f, 1.0f}, {0.5f / 255.0f, 1.5f / 255.0f, 2.5f / 255.0f, 1.0f}},
      // Just under half a step stays down.
      {{0.4999f / 255.0f, 127.4999f / 255.0f, 0.0f, 1.0f}, {0.4999f / 255.0f, 127.4999f / 255.0f, 0.0f, 1.0f}},
      {{0.9f, 0.1f, 0.3f, 0.5f}, {0.5f, 0.1f, 0.3f, 0.5f}},
      {{-1.0f, 2.0f, nan, 1.5f}, {0.0f, 1.0f, 0.0f, 1.0f}},
      {{0.5f, 0.5f, 0.5f, nan}, {0.0f, 0.0f, 0.0f, 0.0f}},
      {{inf, -inf, 0.25f, 0.75f}, {0.0f, 0.0f, 0.25f, 0.75f}},
  };
  EffectImage image(int(cases.size()), 1);
  for (std::size_t i = 0; i < cases.size(); ++i) image.at(int(i), 0) = cases[i].stored;
  const auto bitmap = image.toBitmap();
  ASSERT_TRUE(bitmap.has_value());
  const auto* bytes = static_cast<const std::uint8_t*>(bitmap->pixmap().addr());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const ColorARGB want = cases[i].valid.toARGB();
    const std::uint8_t* px = bytes + i * 4;
    EXPECT_EQ(px[0], colorB(want)) << "case " << i;
    EXPECT_EQ(px[1], colorG(want)) << "case " << i;
    EXPECT_EQ(px[2], colorR(want)) << "case " << i;
    EXPECT_EQ(px[3], colorA(want)) << "case " << i;
  }
}

// Premultiplied BGRA (the surfaces' own format) reads the same colours as
// the same pixels in other layouts, and every byte survives the trip back.
TEST(EffectImageTest, FromPixmapReadsEveryLayoutAlikeAndRoundTrips) {
  const std::vector<std::uint32_t> argb = {0xff000000u, 0xffffffffu, 0x80402010u, 0x00000000u, 0x7f7f017eu,
                                           0xfe01fd02u};
  const int w = int(argb.size());
  std::vector<std::uint8_t> bgra(argb.size() * 4), rgba(argb.size() * 4);
  for (std::size_t i = 0; i < argb.size(); ++i) {
    const std::uint32_t c = argb[i];
    const std::uint8_t a = c >> 24, r = (c >> 16) & 0xff, g = (c >> 8) & 0xff, b = c & 0xff;
    bgra[i * 4 + 0] = b, bgra[i * 4 + 1] = g, bgra[i * 4 + 2] = r, bgra[i * 4 + 3] = a;
    rgba[i * 4 + 0] = r, rgba[i * 4 + 1] = g, rgba[i * 4 + 2] = b, rgba[i * 4 + 3] = a;
  }
  const EffectImage fromBgra = EffectImage::fromPixmap(Pixmap(ImageInfo::makeN32Premul(w, 1), bgra.data(), bgra.size()));
  const EffectImage fromRgba = EffectImage::fromPixmap(
      Pixmap(ImageInfo{w, 1, ColorType::RGBA8888, AlphaType::Premul}, rgba.data(), rgba.size()));
  ASSERT_EQ(fromBgra.pixels.size(), argb.size());
  for (int x = 0; x < w; ++x) {
    EXPECT_EQ(fromBgra.at(x, 0), fromRgba.at(x, 0)) << x;
    EXPECT_EQ(fromBgra.at(x, 0), Color4f::fromARGB(argb[std::size_t(x)])) << x;
  }
  const auto back = fromBgra.toBitmap();
  ASSERT_TRUE(back.has_value());
  const auto* bytes = static_cast<const std::uint8_t*>(back->pixmap().addr());
  EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + bgra.size()), bgra);
}

#if defined(__linux__)
// The rows go to as many bands as the cores the calling thread may run on
// (16 at most), each row to exactly one band: a thread bound to one core
// works every row itself, and one bound to two starts one other thread.
TEST(EffectImageTest, ParallelRowsMakesABandForEachCoreTheThreadMayRunOn) {
  std::thread([] {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(::sched_getaffinity(0, sizeof(allowed), &allowed), 0);
    std::vector<int> cores;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &allowed)) cores.push_back(cpu);
    }
    struct Case {
      int cores;
      int rows;
      int bands;
    };
    const Case cases[] = {{1, 1000, 1}, {2, 1000, 2}, {2, 31, 1}, {2, 32, 2}, {3, 48, 3}, {3, 40, 2}};
    for (const Case& c : cases) {
      if (int(cores.size()) < c.cores) continue;
      cpu_set_t some;
      CPU_ZERO(&some);
      for (int i = 0; i < c.cores; ++i) CPU_SET(cores[std::size_t(i)], &some);
      ASSERT_EQ(::sched_setaffinity(0, sizeof(some), &some), 0);
      std::mutex lock;
      std::vector<std::pair<int, int>> bands;
      std::vector<std::thread::id> threads;
      parallelRows(c.rows, [&](int y0, int y1) {
        const std::lock_guard<std::mutex> held(lock);
        bands.emplace_back(y0, y1);
        if (std::find(threads.begin(), threads.end(), std::this_thread::get_id()) == threads.end()) {
          threads.push_back(std::this_thread::get_id());
        }
      });
      std::sort(bands.begin(), bands.end());
      EXPECT_EQ(int(bands.size()), c.bands) << c.cores << " cores, " << c.rows << " rows";
      EXPECT_EQ(int(threads.size()), int(bands.size())) << c.cores << " cores, " << c.rows << " rows";
      int next = 0;
      for (const auto& [y0, y1] : bands) {
        EXPECT_EQ(y0, next) << c.cores << " cores, " << c.rows << " rows";
        EXPECT_LT(y0, y1);
        next = y1;
      }
      EXPECT_EQ(next, c.rows) << c.cores << " cores";
    }
    ASSERT_EQ(::sched_setaffinity(0, sizeof(allowed), &allowed), 0);
  }).join();
}
#endif

}  // namespace
}  // namespace qor::gfx
