#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <zlib.h>

#include "engine/gfx/core/bitmap.h"
#include "engine/gfx/scale/image.h"
#include "engine/gfx/codec/image_decoding.h"
#include "engine/media/apng_container.h"

namespace qor::compute {
namespace apng_seek_test {
namespace {

struct FrameSpec {
  std::uint32_t x = 0, y = 0, width = 0, height = 0;
  std::uint8_t rgba[4] = {0, 0, 0, 255};
  std::uint8_t dispose = 0, blend = 0;
  // Image data that does not inflate: the frame does not decode.
  bool broken = false;
};

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(v >> shift));
}

void chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& body) {
  put32(out, std::uint32_t(body.size()));
  const std::size_t from = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), body.begin(), body.end());
  put32(out, std::uint32_t(crc32(0, out.data() + from, uInt(out.size() - from))));
}

// The deflated rows of a frame of one colour.
std::vector<std::uint8_t> frameData(const FrameSpec& f) {
  if (f.broken) return {0x78, 0x9C, 0xFF, 0xFF, 0xFF, 0xFF};
  std::vector<std::uint8_t> rows;
  for (std::uint32_t y = 0; y < f.height; ++y) {
    rows.push_back(0);
    for (std::uint32_t x = 0; x < f.width; ++x) rows.insert(rows.end(), f.rgba, f.rgba + 4);
  }
  uLongf size = compressBound(uLong(rows.size()));
  std::vector<std::uint8_t> out(size);
  EXPECT_EQ(compress(out.data(), &size, rows.data(), uLong(rows.size())), Z_OK);
  out.resize(size);
  return out;
}

// An animated PNG of the frames, each 100 ms long.
types::Data animatedPng(std::uint32_t width, std::uint32_t height, const std::vector<FrameSpec>& frames) {
  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<std::uint8_t> ihdr;
  put32(ihdr, width);
  put32(ihdr, height);
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
  chunk(out, "IHDR", ihdr);
  std::vector<std::uint8_t> actl;
  put32(actl, std::uint32_t(frames.size()));
  put32(actl, 0);
  chunk(out, "acTL", actl);
  std::uint32_t sequence = 0;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const FrameSpec& f = frames[i];
    std::vector<std::uint8_t> fctl;
    put32(fctl, sequence++);
    for (const std::uint32_t v : {f.width, f.height, f.x, f.y}) put32(fctl, v);
    fctl.insert(fctl.end(), {0, 10, 0, 100, f.dispose, f.blend});
    chunk(out, "fcTL", fctl);
    std::vector<std::uint8_t> data = frameData(f);
    if (i == 0) {
      chunk(out, "IDAT", data);
    } else {
      std::vector<std::uint8_t> fdat;
      put32(fdat, sequence++);
      fdat.insert(fdat.end(), data.begin(), data.end());
      chunk(out, "fdAT", fdat);
    }
  }
  chunk(out, "IEND", {});
  auto bytes = std::make_unique<std::byte[]>(out.size());
  std::memcpy(bytes.get(), out.data(), out.size());
  return types::Data(std::move(bytes), std::uint32_t(out.size()));
}

std::shared_ptr<APNGContainer> containerOf(const types::Data& file) {
  auto image = media::loadAPNG(file, gfx::DecodeLimits{}.maxFrames);
  EXPECT_TRUE(image.hasValue());
  auto container = APNGContainer::make(std::move(image).value(), gfx::DecodeLimits{});
  EXPECT_TRUE(container.hasValue());
  return container.value();
}

std::vector<std::uint8_t> pixelsOf(const std::shared_ptr<gfx::Image>& image) {
  const gfx::Bitmap* bitmap = image ? image->bitmap() : nullptr;
  if (bitmap == nullptr) return {};
  return std::vector<std::uint8_t>(bitmap->data(), bitmap->data() + bitmap->byteSize());
}

// Every frame as a walk from the first frame composes it, by the format's
// rules: each frame's picture (as the codec decodes it; one that does not
// decode is left out) is put onto the canvas or blended over it, then the
// canvas is disposed of: kept, its rectangle cleared, or set back to what
// it was before the frame.
std::vector<std::vector<std::uint8_t>> framesFromTheStart(const types::Data& file, std::uint32_t width,
                                                           std::uint32_t height) {
  auto image = media::loadAPNG(file, gfx::DecodeLimits{}.maxFrames).value();
  std::vector<std::uint8_t> canvas(std::size_t(width) * height * 4, 0);
  std::vector<std::vector<std::uint8_t>> shown;
  for (std::size_t i = 0; i < image.frames.size(); ++i) {
    const media::APNGFrame& f = image.frames[i];
    const std::vector<std::uint8_t> before = canvas;
    auto png = media::buildFramePng(image, i);
    auto picture = png.hasValue() ? gfx::decodeImage(png.value()) : std::unexpected(std::string("no PNG"));
    if (picture && std::uint32_t(picture->width()) == f.width && std::uint32_t(picture->height()) == f.height) {
      for (std::uint32_t y = 0; y < f.height; ++y) {
        for (std::uint32_t x = 0; x < f.width; ++x) {
          const std::uint8_t* s = picture->data() + y * picture->rowBytes() + x * 4;
          std::uint8_t* d = canvas.data() + ((std::size_t(f.yOffset) + y) * width + f.xOffset + x) * 4;
          for (int c = 0; c < 4; ++c) {
            d[c] = f.blendOp == 0 ? s[c] : std::uint8_t(s[c] + (d[c] * (255 - s[3]) + 127) / 255);
          }
        }
      }
    }
    shown.push_back(canvas);
    if (f.disposeOp == 2) canvas = before;
    if (f.disposeOp == 1) {
      for (std::uint32_t y = 0; y < f.height; ++y) {
        std::memset(canvas.data() + ((std::size_t(f.yOffset) + y) * width + f.xOffset) * 4, 0, f.width * 4);
      }
    }
  }
  return shown;
}

// Frames of every kind: over the whole canvas or part of it, opaque,
// translucent or clear, each dispose and blend operation, some that do not
// decode.
std::vector<FrameSpec> randomFrames(std::mt19937& random, std::uint32_t width, std::uint32_t height,
                                    std::size_t count) {
  std::vector<FrameSpec> frames(count);
  for (std::size_t i = 0; i < count; ++i) {
    FrameSpec& f = frames[i];
    const bool whole = i == 0 || random() % 3 == 0;
    f.width = whole ? width : 1 + random() % width;
    f.height = whole ? height : 1 + random() % height;
    f.x = whole ? 0 : random() % (width - f.width + 1);
    f.y = whole ? 0 : random() % (height - f.height + 1);
    const std::uint8_t alphas[] = {255, 255, 128, 0, std::uint8_t(random())};
    for (int c = 0; c < 3; ++c) f.rgba[c] = std::uint8_t(random());
    f.rgba[3] = alphas[random() % 5];
    f.dispose = std::uint8_t(random() % 3);
    f.blend = std::uint8_t(random() % 2);
    f.broken = i > 0 && random() % 8 == 0;
  }
  return frames;
}

// A seek shows what the walk from the first frame shows, whichever frames
// were asked for before. Seeds that failed are kept as cases.
TEST(APNGSeekTest, AFrameReachedFromAKeptFrameEqualsTheWalkFromTheStart) {
  constexpr std::uint32_t width = 12, height = 9;
  for (const std::uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u}) {
    std::mt19937 random(seed);
    const std::size_t count = 20 + random() % 200;
    const types::Data file = animatedPng(width, height, randomFrames(random, width, height, count));
    const auto expected = framesFromTheStart(file, width, height);
    const auto container = containerOf(file);
    for (int ask = 0; ask < 40; ++ask) {
      const std::size_t index = random() % count;
      // Inside the frame's 100 ms.
      const double time = double(index) / 10.0 + double(random() % 90 + 5) / 1000.0;
      ASSERT_EQ(pixelsOf(container->getFrameSkImage(time)), expected[index])
          << "seed " << seed << ", ask " << ask << ", frame " << index << " of " << count;
    }
  }
}

// A frame after others that replace the whole canvas is composed from the
// last of those; one after frames over part of it from the frames kept on
// the walk that reached a later frame.
TEST(APNGSeekTest, ASeekDecodesFromTheNearestKeptFrame) {
  constexpr std::uint32_t side = 8;
  constexpr std::size_t count = 1500;
  std::vector<FrameSpec> whole(count);
  std::vector<FrameSpec> partial(count);
  for (std::size_t i = 0; i < count; ++i) {
    whole[i] = FrameSpec{0, 0, side, side, {std::uint8_t(i), 20, 40, 255}};
    partial[i] = i == 0 ? whole[i]
                        : FrameSpec{std::uint32_t(i % 7), std::uint32_t(i % 5), 1, 1, {std::uint8_t(i), 9, 9, 255}, 0, 1};
  }
  const auto wholeFrames = containerOf(animatedPng(side, side, whole));
  ASSERT_NE(wholeFrames->getFrameSkImage(149.95), nullptr);
  EXPECT_EQ(wholeFrames->decodedFrames(), 1u);

  const auto partialFrames = containerOf(animatedPng(side, side, partial));
  ASSERT_NE(partialFrames->getFrameSkImage(149.95), nullptr);
  EXPECT_EQ(partialFrames->decodedFrames(), count);
  ASSERT_NE(partialFrames->getFrameSkImage(140.05), nullptr);
  EXPECT_LE(partialFrames->decodedFrames(), count + APNGContainer::kSnapshotFrames);
}

}  // namespace
}  // namespace apng_seek_test
}  // namespace qor::compute
