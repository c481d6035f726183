// EXIF orientations: read from JPEG, PNG and WebP files, applied to the
// reported size and the decoded pixels (also when decoded reduced), and
// ignored where the data is broken or lies where decoders do not look.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/gfx/codec/exif_orientation.h"
#include "engine/gfx/codec/encoded_image.h"
#include "engine/gfx/codec/image_decoding.h"
#include "engine/gfx/codec/image_encoder.h"
#include "engine/gfx/scale/mipmaps.h"
#include "engine/gfx/scale/resampling.h"
#include "engine/gfx/codec/tests/libjpeg_file.h"

namespace qor::gfx::exif_test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Rgb = std::array<int, 3>;

constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255};

// TIFF data of one directory whose one entry is the orientation.
Bytes tiffWithOrientation(std::uint16_t orientation, bool little = false, std::uint16_t type = 3) {
  Bytes t;
  const auto u16 = [&](std::uint32_t v) {
    little ? t.insert(t.end(), {std::uint8_t(v), std::uint8_t(v >> 8)})
           : t.insert(t.end(), {std::uint8_t(v >> 8), std::uint8_t(v)});
  };
  const auto u32 = [&](std::uint32_t v) {
    little ? (u16(v & 0xFFFF), u16(v >> 16)) : (u16(v >> 16), u16(v & 0xFFFF));
  };
  t.insert(t.end(), little ? "II" : "MM", (little ? "II" : "MM") + 2);
  u16(42);
  u32(8);
  u16(2);
  // An entry before it that is not the orientation.
  u16(0x010F), u16(2), u32(4), u32(0x41424300);
  u16(0x0112), u16(type), u32(1), u16(orientation), u16(0);
  u32(0);
  return t;
}

void put32be(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (24 - 8 * i)));
}
void put32le(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
}

Bytes jpegWithExif(const Bytes& jpeg, const Bytes& tiff) {
  Bytes segment = {0xFF, 0xE1, std::uint8_t((tiff.size() + 8) >> 8), std::uint8_t(tiff.size() + 8)};
  segment.insert(segment.end(), {'E', 'x', 'i', 'f', 0, 0});
  segment.insert(segment.end(), tiff.begin(), tiff.end());
  Bytes out(jpeg.begin(), jpeg.begin() + 2);
  out.insert(out.end(), segment.begin(), segment.end());
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

// The chunk placed after the header (33 bytes in), or after the image data.
Bytes pngWithExif(const Bytes& png, const Bytes& tiff, bool afterImageData = false) {
  Bytes chunk;
  put32be(chunk, std::uint32_t(tiff.size()));
  chunk.insert(chunk.end(), {'e', 'X', 'I', 'f'});
  chunk.insert(chunk.end(), tiff.begin(), tiff.end());
  put32be(chunk, 0);  // not checked by the reader
  const std::size_t at = afterImageData ? png.size() - 12 : 33;
  Bytes out(png.begin(), png.begin() + std::ptrdiff_t(at));
  out.insert(out.end(), chunk.begin(), chunk.end());
  out.insert(out.end(), png.begin() + std::ptrdiff_t(at), png.end());
  return out;
}

// The simple file's bitstream chunk in the extended layout, with an EXIF
// chunk after it.
Bytes webpWithExif(const Bytes& webp, const Bytes& tiff, int width, int height) {
  Bytes body = {'W', 'E', 'B', 'P', 'V', 'P', '8', 'X'};
  put32le(body, 10);
  body.insert(body.end(), {0x08, 0, 0, 0});
  for (const int side : {width - 1, height - 1}) body.insert(body.end(), {std::uint8_t(side), std::uint8_t(side >> 8), 0});
  body.insert(body.end(), webp.begin() + 12, webp.end());
  body.insert(body.end(), {'E', 'X', 'I', 'F'});
  put32le(body, std::uint32_t(tiff.size()));
  body.insert(body.end(), tiff.begin(), tiff.end());
  if (tiff.size() % 2 == 1) body.push_back(0);
  Bytes out = {'R', 'I', 'F', 'F'};
  put32le(out, std::uint32_t(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// 64 x 32 stored: red, green at the top, blue, white at the bottom, in
// blocks that a JPEG's 16 x 16 units do not straddle.
Bitmap quadrants() {
  auto b = Bitmap::allocate(ImageInfo::makeN32Premul(64, 32));
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 64; ++x) {
      const Rgb c = y < 16 ? (x < 32 ? kRed : kGreen) : (x < 32 ? kBlue : kWhite);
      std::uint8_t* p = b->data() + std::size_t(y) * b->rowBytes() + std::size_t(x) * 4;
      p[0] = std::uint8_t(c[2]), p[1] = std::uint8_t(c[1]), p[2] = std::uint8_t(c[0]), p[3] = 255;
    }
  }
  return std::move(*b);
}

Rgb colourAt(const Bitmap& b, int x, int y) {
  const std::uint8_t* p = b.data() + std::size_t(y) * b.rowBytes() + std::size_t(x) * 4;
  return {p[2], p[1], p[0]};
}

bool near(const Rgb& a, const Rgb& b) {
  for (int i = 0; i < 3; ++i) {
    if (std::abs(a[std::size_t(i)] - b[std::size_t(i)]) > 24) return false;
  }
  return true;
}

// The upright picture's corners (top left, top right, bottom left, bottom
// right) for each orientation, from the tag's definition of where the
// stored first row and first column are seen.
struct Turn {
  std::uint16_t orientation;
  std::array<Rgb, 4> corners;
};
const Turn kTurns[] = {
    {1, {kRed, kGreen, kBlue, kWhite}}, {2, {kGreen, kRed, kWhite, kBlue}}, {3, {kWhite, kBlue, kGreen, kRed}},
    {4, {kBlue, kWhite, kRed, kGreen}}, {5, {kRed, kBlue, kGreen, kWhite}}, {6, {kBlue, kRed, kWhite, kGreen}},
    {7, {kWhite, kGreen, kBlue, kRed}}, {8, {kGreen, kWhite, kRed, kBlue}},
};

void expectUpright(const Bitmap& b, const Turn& turn, int scale = 1) {
  const bool swapped = turn.orientation >= 5;
  ASSERT_EQ(b.width(), (swapped ? 32 : 64) / scale);
  ASSERT_EQ(b.height(), (swapped ? 64 : 32) / scale);
  const int w = b.width(), h = b.height();
  const std::array<std::array<int, 2>, 4> points = {{{w / 4, h / 4}, {w * 3 / 4, h / 4}, {w / 4, h * 3 / 4},
                                                     {w * 3 / 4, h * 3 / 4}}};
  for (std::size_t i = 0; i < 4; ++i) {
    const Rgb got = colourAt(b, points[i][0], points[i][1]);
    EXPECT_TRUE(near(got, turn.corners[i])) << "corner " << i << ": " << got[0] << ", " << got[1] << ", " << got[2];
  }
}

struct Format {
  const char* name;
  Bytes (*make)(const Bitmap&, const Bytes&);
};

const Format kFormats[] = {
    {"JPEG", [](const Bitmap& b, const Bytes& tiff) { return jpegWithExif(*encodeJpeg(b.pixmap(), 95), tiff); }},
    {"PNG", [](const Bitmap& b, const Bytes& tiff) { return pngWithExif(*encodePng(b.pixmap(), 6), tiff); }},
    {"WebP",
     [](const Bitmap& b, const Bytes& tiff) { return webpWithExif(*encodeWebp(b.pixmap(), 100), tiff, 64, 32); }},
};

TEST(ExifOrientationTest, EachOrientationGivesTheUprightSizeAndPixels) {
  const Bitmap stored = quadrants();
  for (const Format& format : kFormats) {
    for (const Turn& turn : kTurns) {
      SCOPED_TRACE(::testing::Message() << format.name << ", orientation " << turn.orientation);
      const Bytes file = format.make(stored, tiffWithOrientation(turn.orientation, turn.orientation % 2 == 0));
      EXPECT_EQ(encodedOrientation(detectFormat(file), file), turn.orientation);
      const auto info = readEncodedInfo(file);
      ASSERT_TRUE(info.has_value()) << info.error();
      const bool swapped = turn.orientation >= 5;
      EXPECT_EQ(info->width, swapped ? 32 : 64);
      EXPECT_EQ(info->height, swapped ? 64 : 32);
      auto decoded = decodeImage(file);
      ASSERT_TRUE(decoded.has_value()) << decoded.error();
      expectUpright(*decoded, turn);
      // Reduced to half on the larger side, as a decoder above the size
      // limit does.
      auto reduced = decodeImage(file, DecodeLimits{.maxSide = 32});
      ASSERT_TRUE(reduced.has_value()) << reduced.error();
      expectUpright(*reduced, turn, 2);
      // A lazy image has the upright size before it decodes.
      auto bytes = std::make_shared<const Bytes>(file);
      auto lazy = makeImageFromEncoded(bytes);
      ASSERT_TRUE(lazy.has_value()) << lazy.error();
      EXPECT_EQ((*lazy)->width(), swapped ? 32 : 64);
      ASSERT_NE((*lazy)->bitmap(), nullptr) << (*lazy)->decodeError();
      expectUpright(*(*lazy)->bitmap(), turn);
    }
  }
}

TEST(ExifOrientationTest, DataThatDoesNotReadOrLiesWhereDecodersDoNotLookLeavesThePictureAsStored) {
  const Bitmap stored = quadrants();
  const Bytes png = *encodePng(stored.pixmap(), 6);
  const Bytes jpeg = *encodeJpeg(stored.pixmap(), 95);
  Bytes cut = tiffWithOrientation(6);
  cut.resize(cut.size() - 10);
  Bytes badMagic = tiffWithOrientation(6);
  badMagic[3] = 43;
  Bytes farDirectory = tiffWithOrientation(6);
  farDirectory[4] = 0x7F;
  const struct {
    const char* what;
    Bytes file;
  } cases[] = {
      {"no orientation value", jpegWithExif(jpeg, tiffWithOrientation(0))},
      {"a value beyond 8", jpegWithExif(jpeg, tiffWithOrientation(9))},
      {"a value of another type", jpegWithExif(jpeg, tiffWithOrientation(6, false, 4))},
      {"the entry cut off", jpegWithExif(jpeg, cut)},
      {"no TIFF signature", jpegWithExif(jpeg, badMagic)},
      {"a directory beyond the data", pngWithExif(png, farDirectory)},
      {"a PNG chunk after the image data", pngWithExif(png, tiffWithOrientation(6), true)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(encodedOrientation(detectFormat(c.file), c.file), kUpright);
    auto decoded = decodeImage(c.file);
    ASSERT_TRUE(decoded.has_value()) << decoded.error();
    expectUpright(*decoded, kTurns[0]);
  }
  // A segment whose length runs past the file ends the walk.
  Bytes runaway = jpegWithExif(jpeg, tiffWithOrientation(6));
  runaway[2 + 2] = 0xFF;
  EXPECT_EQ(encodedOrientation(EncodedFormat::JPEG, runaway), kUpright);
  // The prefix a JPEG's segment has is taken in a PNG chunk too.
  Bytes prefixed = {'E', 'x', 'i', 'f', 0, 0};
  const Bytes tiff = tiffWithOrientation(8);
  prefixed.insert(prefixed.end(), tiff.begin(), tiff.end());
  EXPECT_EQ(encodedOrientation(EncodedFormat::PNG, pngWithExif(png, prefixed)), 8);
}

TEST(ExifOrientationTest, AQuarterTurnCountsItsSecondCopyAgainstTheBudget) {
  const Bitmap stored = quadrants();
  const Bytes upright = *encodePng(stored.pixmap(), 6);
  const Bytes turned = pngWithExif(upright, tiffWithOrientation(6));
  const Bytes mirrored = pngWithExif(upright, tiffWithOrientation(2));
  const DecodeLimits oneCopy{.maxBytes = 64 * 32 * 4 + 100};
  EXPECT_TRUE(decodeImage(upright, oneCopy).has_value());
  EXPECT_TRUE(decodeImage(mirrored, oneCopy).has_value()) << "mirrored in place";
  EXPECT_FALSE(planDecode(turned, oneCopy).has_value());
  EXPECT_FALSE(decodeImage(turned, oneCopy).has_value());
  EXPECT_TRUE(decodeImage(turned, DecodeLimits{.maxBytes = 2 * 64 * 32 * 4}).has_value());
}


// Where the tag's definition puts the stored pixel (x, y) of a w x h picture
// in the upright one, pixel by pixel.
std::array<int, 2> uprightPlace(int o, int x, int y, int w, int h) {
  switch (o) {
    case 2: return {w - 1 - x, y};
    case 3: return {w - 1 - x, h - 1 - y};
    case 4: return {x, h - 1 - y};
    case 5: return {y, x};
    case 6: return {h - 1 - y, x};
    case 7: return {h - 1 - y, w - 1 - x};
    case 8: return {y, w - 1 - x};
    default: return {x, y};
  }
}

Bitmap turnedPixelByPixel(const Bitmap& stored, int o) {
  const int w = stored.width(), h = stored.height();
  auto upright = Bitmap::allocate(ImageInfo::makeN32Premul(o >= 5 ? h : w, o >= 5 ? w : h));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const auto [ux, uy] = uprightPlace(o, x, y, w, h);
      std::memcpy(upright->data() + std::size_t(uy) * upright->rowBytes() + std::size_t(ux) * 4,
                  stored.data() + std::size_t(y) * stored.rowBytes() + std::size_t(x) * 4, 4);
    }
  }
  return std::move(*upright);
}

bool samePixels(const Bitmap& a, const Bitmap& b) {
  return a.width() == b.width() && a.height() == b.height() && std::memcmp(a.data(), b.data(), a.byteSize()) == 0;
}

Bitmap randomPixels(std::mt19937& rng, int w, int h) {
  auto b = Bitmap::allocate(ImageInfo::makeN32Premul(w, h));
  std::uint8_t* data = b->data();
  const std::size_t size = b->byteSize();
  for (std::size_t i = 0; i < size; ++i) data[i] = std::uint8_t(rng());
  return std::move(*b);
}

// Opaque pixels with a photo's kind of detail: light that changes over the
// frame, ripples a few pixels wide and a little noise.
Bitmap smoothPixels(std::mt19937& rng, int w, int h) {
  auto b = Bitmap::allocate(ImageInfo::makeN32Premul(w, h));
  const double phase = double(rng() % 100);
  std::uint8_t* data = b->data();
  const std::size_t rowBytes = b->rowBytes();
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = data + std::size_t(y) * rowBytes + std::size_t(x) * 4;
      const double ripple = 30.0 * std::sin(x / 5.0 + phase) * std::cos(y / 7.0);
      for (int c = 0; c < 3; ++c) {
        const double v = 60.0 + 40.0 * c + 120.0 * x / w - 50.0 * y / h + ripple + double(rng() % 9);
        p[c] = std::uint8_t(std::clamp(v, 0.0, 255.0));
      }
      p[3] = 255;
    }
  }
  return std::move(*b);
}

// The mean of the channels' absolute differences over the pixels both
// bitmaps have (sizes at most one apart); 255 where they are further apart.
double meanDifference(const Bitmap& a, const Bitmap& b) {
  if (std::abs(a.width() - b.width()) > 1 || std::abs(a.height() - b.height()) > 1) return 255.0;
  const int w = std::min(a.width(), b.width()), h = std::min(a.height(), b.height());
  double sum = 0.0;
  const std::uint8_t* dataA = a.data();
  const std::uint8_t* dataB = b.data();
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w * 4; ++x) {
      sum += std::abs(int(dataA[std::size_t(y) * a.rowBytes() + std::size_t(x)]) -
                      int(dataB[std::size_t(y) * b.rowBytes() + std::size_t(x)]));
    }
  }
  return w * h > 0 ? sum / (double(w) * h * 4.0) : 255.0;
}

TEST(ExifOrientationTest, TurningByStripsOrWholeGivesThePixelsTheDefinitionPlaces) {
  std::mt19937 rng(20261229);
  for (int round = 0; round < 60; ++round) {
    const int w = 1 + int(rng() % 150), h = 1 + int(rng() % 150);
    const int o = 1 + int(rng() % 8);
    SCOPED_TRACE(::testing::Message() << w << " x " << h << ", orientation " << o << ", round " << round);
    const Bitmap stored = randomPixels(rng, w, h);
    const Bitmap expected = turnedPixelByPixel(stored, o);
    Bitmap copy = randomPixels(rng, w, h);
    std::memcpy(copy.data(), stored.data(), stored.byteSize());
    auto whole = orientUpright(std::move(copy), ExifOrientation(o));
    ASSERT_TRUE(whole.has_value());
    EXPECT_TRUE(samePixels(*whole, expected));
    // Strips of random heights, as a decoder hands its rows over.
    auto strips = Bitmap::allocate(expected.info());
    for (int y = 0; y < h;) {
      const int n = std::min(h - y, 1 + int(rng() % 70));
      placeRowsUpright(reinterpret_cast<const std::uint32_t*>(stored.data() + std::size_t(y) * stored.rowBytes()),
                       std::size_t(w), y, n, ExifOrientation(o), *strips);
      y += n;
    }
    EXPECT_TRUE(samePixels(*strips, expected));
  }
}

// A document holds a turned JPEG as it is stored and draws it upright
// through storedFromUpright: turned back, the upright pixels are the stored
// ones again, and the matrix takes the centre of each upright pixel to the
// stored pixel that the definition places there.
TEST(ExifOrientationTest, TheStoredPictureAndItsMatrixUndoTheTurn) {
  std::mt19937 rng(20261231);
  for (int round = 0; round < 48; ++round) {
    const int w = 1 + int(rng() % 90), h = 1 + int(rng() % 90);
    const int o = 1 + round % 8;
    SCOPED_TRACE(::testing::Message() << w << " x " << h << ", orientation " << o << ", round " << round);
    const Bitmap stored = randomPixels(rng, w, h);
    const Bitmap upright = turnedPixelByPixel(stored, o);
    auto back = orientStored(upright, ExifOrientation(o));
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(samePixels(*back, stored));
    const Matrix toStored = storedFromUpright(ExifOrientation(o), float(upright.width()), float(upright.height()));
    for (int y = 0; y < upright.height(); ++y) {
      for (int x = 0; x < upright.width(); ++x) {
        const glm::vec2 p = toStored.mapPoint({float(x) + 0.5f, float(y) + 0.5f});
        const int sx = int(std::floor(p.x)), sy = int(std::floor(p.y));
        ASSERT_TRUE(sx >= 0 && sy >= 0 && sx < w && sy < h) << x << ", " << y << " maps to " << p.x << ", " << p.y;
        ASSERT_EQ(std::memcmp(upright.data() + std::size_t(y) * upright.rowBytes() + std::size_t(x) * 4,
                              stored.data() + std::size_t(sy) * stored.rowBytes() + std::size_t(sx) * 4, 4),
                  0)
            << "upright " << x << ", " << y;
      }
    }
  }
}

// A JPEG turns its rows as they are decoded: the same pixels as the file
// without the tag decoded and then turned, at full and reduced scales.
TEST(ExifOrientationTest, ATurnedJpegDecodesToTheStoredDecodeTurned) {
  std::mt19937 rng(84);
  for (int round = 0; round < 24; ++round) {
    const int w = 8 + int(rng() % 300), h = 8 + int(rng() % 300);
    const int o = 2 + int(rng() % 7);
    const int maxSide = (rng() % 2 == 0) ? 0 : std::max(w, h) / (1 + int(rng() % 8));
    SCOPED_TRACE(::testing::Message() << w << " x " << h << ", orientation " << o << ", maxSide " << maxSide);
    const Bitmap pixels = randomPixels(rng, w, h);
    for (std::size_t i = 3; i < pixels.byteSize(); i += 4) const_cast<std::uint8_t*>(pixels.data())[i] = 255;
    const Bytes plain = *encodeJpeg(pixels.pixmap(), 90);
    const Bytes tagged = jpegWithExif(plain, tiffWithOrientation(std::uint16_t(o)));
    const DecodeLimits limits{.maxSide = maxSide, .keepJpegScale = maxSide > 0};
    auto stored = decodeImage(plain, limits);
    auto turned = decodeImage(tagged, limits);
    ASSERT_TRUE(stored.has_value()) << stored.error();
    ASSERT_TRUE(turned.has_value()) << turned.error();
    EXPECT_TRUE(samePixels(*turned, turnedPixelByPixel(*stored, o)));
  }
}

// A JPEG larger than its size limit resamples its rows to the limit's size
// as they are decoded, in the stored picture's direction, and turns only
// that: the same pixels as its scale decoded upright and then resampled,
// but for the float sums of the two passes taken in the other order (a
// level at most, and on few pixels). A turn the wrong way, a stored size
// taken for the upright one or another filter is far off that. Odd sizes,
// every orientation, chroma halved both ways and not at all.
TEST(ExifOrientationTest, AJpegResampledAsItDecodesIsItsScaleTurnedThenResampled) {
  std::mt19937 rng(131);
  for (int round = 0; round < 32; ++round) {
    const int w = 40 + int(rng() % 400), h = 40 + int(rng() % 400);
    const int o = 1 + round % 8;
    // Sixteenths of the side between the DCT scales, none of which it gives.
    constexpr std::array<int, 9> kSixteenths{3, 5, 6, 7, 9, 10, 11, 13, 14};
    const int maxSide = std::max(w, h) * kSixteenths[rng() % kSixteenths.size()] / 16;
    const bool subsampled = rng() % 2 == 0;
    SCOPED_TRACE(::testing::Message() << w << " x " << h << ", orientation " << o << ", maxSide " << maxSide
                                      << (subsampled ? ", 4:2:0" : ", 4:4:4"));
    const Bitmap pixels = round % 2 == 0 ? smoothPixels(rng, w, h) : randomPixels(rng, w, h);
    const Bitmap opaque = [&] {
      Bitmap copy = *Bitmap::allocate(pixels.info());
      std::memcpy(copy.data(), pixels.data(), pixels.byteSize());
      for (std::size_t i = 3; i < copy.byteSize(); i += 4) copy.data()[i] = 255;
      return copy;
    }();
    const Bytes plain = testing::libjpegFile(w, h, 3, [&](int y) {
      static thread_local std::vector<JSAMPLE> row;
      row.resize(std::size_t(w) * 3);
      for (int x = 0; x < w; ++x) {
        const std::uint8_t* p = opaque.data() + std::size_t(y) * opaque.rowBytes() + std::size_t(x) * 4;
        row[std::size_t(x) * 3] = p[2], row[std::size_t(x) * 3 + 1] = p[1], row[std::size_t(x) * 3 + 2] = p[0];
      }
      return row.data();
    }, [&](jpeg_compress_struct& cinfo) {
      cinfo.comp_info[0].h_samp_factor = cinfo.comp_info[0].v_samp_factor = subsampled ? 2 : 1;
    });
    const Bytes jpeg = o == 1 ? plain : jpegWithExif(plain, tiffWithOrientation(std::uint16_t(o)));
    const DecodeLimits limits{.maxSide = maxSide};
    auto image = makeImageFromEncoded(std::make_shared<const std::vector<std::uint8_t>>(jpeg), limits);
    ASSERT_TRUE(image.has_value()) << image.error();
    const Bitmap* resampled = (*image)->bitmap();
    ASSERT_NE(resampled, nullptr);
    auto scale = decodeImage(jpeg, limits);
    ASSERT_TRUE(scale.has_value()) << scale.error();
    ASSERT_NE(scale->width(), resampled->width());
    auto reference = scalePixels(scale->pixmap(), resampled->width(), resampled->height(), limits.downscale);
    ASSERT_TRUE(reference.has_value());
    int most = 0, off = 0;
    for (std::size_t i = 0; i < reference->byteSize(); ++i) {
      const int d = std::abs(int(reference->data()[i]) - int(resampled->data()[i]));
      most = std::max(most, d);
      off += d > 0 ? 1 : 0;
    }
    EXPECT_LE(most, 1);
    EXPECT_LE(off, int(reference->byteSize() / 100));
  }
}

// A JPEG decoded halved is the first mipmap level of its decode at the scale
// maxSide asks for: below 1/8 the next scale's own decode, which differs
// from that level only as two downscaling filters do; at 1/8 that level
// exactly.
// Turned or not, along odd sides and even (the pairs of rows and columns
// start where the upright picture's do), over several strips of rows; its
// plan has the size it decodes to.
TEST(ExifOrientationTest, AHalvedJpegIsTheFirstMipmapLevelOfItsScale) {
  std::mt19937 rng(20261230);
  int nextScales = 0, eighths = 0;
  for (int round = 0; round < 40; ++round) {
    const int w = 8 + int(rng() % 500), h = 8 + int(rng() % 500);
    const int o = 1 + int(rng() % 8);
    const int side = std::max(w, h);
    const int maxSide = round % 5 == 0 ? std::max(1, side / 8) : side >> (rng() % 3);
    SCOPED_TRACE(::testing::Message() << w << " x " << h << ", orientation " << o << ", maxSide " << maxSide);
    Bitmap pixels = smoothPixels(rng, w, h);
    const Bytes plain = *encodeJpeg(pixels.pixmap(), 90);
    const Bytes jpeg = o == 1 ? plain : jpegWithExif(plain, tiffWithOrientation(std::uint16_t(o)));
    const DecodeLimits scaled{.maxSide = maxSide, .keepJpegScale = true};
    DecodeLimits halved = scaled;
    halved.halveJpegScale = true;
    auto whole = decodeImage(jpeg, scaled);
    auto half = decodeImage(jpeg, halved);
    auto plan = planDecode(jpeg, halved);
    ASSERT_TRUE(whole.has_value()) << whole.error();
    ASSERT_TRUE(half.has_value()) << half.error();
    ASSERT_TRUE(plan.has_value()) << plan.error();
    EXPECT_EQ(plan->width, half->width());
    EXPECT_EQ(plan->height, half->height());
    const auto levels = Mipmaps::build(whole->pixmap());
    ASSERT_TRUE(levels);
    int scale = 1;
    while (scale < 8 && (side + scale - 1) / scale != std::max(whole->width(), whole->height())) scale *= 2;
    if (scale == 8) {
      ++eighths;
      EXPECT_TRUE(samePixels(*half, levels->level(0)));
      continue;
    }
    ++nextScales;
    auto next = decodeImage(jpeg, DecodeLimits{.maxSide = side / (2 * scale), .keepJpegScale = true});
    ASSERT_TRUE(next.has_value()) << next.error();
    EXPECT_TRUE(samePixels(*half, *next));
    // The two filters part on ripples a few pixels wide, and along an odd
    // side the level's pairs start half a pixel off the next scale's blocks;
    // a wrong turn or size is far beyond this.
    EXPECT_LE(meanDifference(*half, levels->level(0)), 8.0);
  }
  EXPECT_GE(nextScales, 10);
  EXPECT_GE(eighths, 4);
}

// Where the budget makes the decode smaller than the scale asked for, the
// pixels are that smaller scale's own, not halved again.
TEST(ExifOrientationTest, AJpegTheBudgetReducesFurtherIsNotHalved) {
  std::mt19937 rng(7);
  Bitmap pixels = randomPixels(rng, 256, 256);
  for (std::size_t i = 3; i < pixels.byteSize(); i += 4) pixels.data()[i] = 255;
  const Bytes jpeg = *encodeJpeg(pixels.pixmap(), 90);
  // 1/2 halved (64 x 64) and 1/4 (64 x 64) take 16 KiB; 1/8 fits.
  const DecodeLimits scaled{.maxBytes = 10000, .maxSide = 128, .keepJpegScale = true};
  DecodeLimits halved = scaled;
  halved.halveJpegScale = true;
  auto own = decodeImage(jpeg, scaled);
  auto budgeted = decodeImage(jpeg, halved);
  ASSERT_TRUE(own.has_value()) << own.error();
  ASSERT_TRUE(budgeted.has_value()) << budgeted.error();
  EXPECT_EQ(budgeted->width(), 32);
  EXPECT_TRUE(samePixels(*budgeted, *own));
  // With room, the asked scale halved.
  halved.maxBytes = 1 << 20;
  auto roomy = decodeImage(jpeg, halved);
  ASSERT_TRUE(roomy.has_value()) << roomy.error();
  EXPECT_EQ(roomy->width(), 64);
}

// An inverted CMYK JPEG as libjpeg decodes it at `scale` eighths, in the
// engine's BGRA: each channel times K, opaque.
Bitmap cmykAsLibjpegDecodesIt(const Bytes& jpeg, int scale) {
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr err{};
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, jpeg.data(), jpeg.size());
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = JCS_CMYK;
  cinfo.scale_num = JDIMENSION(scale);
  cinfo.scale_denom = 8;
  jpeg_start_decompress(&cinfo);
  auto out = Bitmap::allocate(ImageInfo::makeN32Premul(int(cinfo.output_width), int(cinfo.output_height)));
  std::vector<JSAMPLE> row(std::size_t(cinfo.output_width) * 4);
  while (cinfo.output_scanline < cinfo.output_height) {
    std::uint8_t* to = out->data() + std::size_t(cinfo.output_scanline) * out->rowBytes();
    JSAMPROW rows[] = {row.data()};
    jpeg_read_scanlines(&cinfo, rows, 1);
    for (std::size_t x = 0; x < cinfo.output_width; ++x, to += 4) {
      const unsigned c = row[x * 4], m = row[x * 4 + 1], y = row[x * 4 + 2], k = row[x * 4 + 3];
      to[0] = std::uint8_t(y * k / 255), to[1] = std::uint8_t(m * k / 255), to[2] = std::uint8_t(c * k / 255);
      to[3] = 255;
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return std::move(*out);
}

// Every row of an inverted CMYK JPEG is converted, on each way through the
// decoder: whole, turned, halved and both, at full and reduced scales.
TEST(ExifOrientationTest, EveryRowOfACmykJpegIsConverted) {
  std::mt19937 rng(4);
  for (int round = 0; round < 16; ++round) {
    const int w = 8 + int(rng() % 300), h = 8 + int(rng() % 300);
    const int o = 1 + int(rng() % 8);
    const int shift = int(rng() % 4);
    const bool halved = rng() % 2 == 0;
    SCOPED_TRACE(::testing::Message() << w << " x " << h << ", orientation " << o << ", 1/" << (1 << shift)
                                      << (halved ? ", halved" : ""));
    std::vector<JSAMPLE> cmyk(std::size_t(w) * std::size_t(h) * 4);
    for (auto& v : cmyk) v = JSAMPLE(rng());
    const Bytes plain = testing::libjpegFile(w, h, 4, [&](int y) { return cmyk.data() + std::size_t(y) * w * 4; });
    const Bytes jpeg = o == 1 ? plain : jpegWithExif(plain, tiffWithOrientation(std::uint16_t(o)));
    DecodeLimits limits{.maxSide = std::max(w, h) >> shift, .keepJpegScale = true};
    limits.halveJpegScale = halved;
    auto decoded = decodeImage(jpeg, limits);
    ASSERT_TRUE(decoded.has_value()) << decoded.error();
    // Halved above 1/8: the next scale's own decode.
    const int eighths = halved && shift < 3 ? 8 >> (shift + 1) : 8 >> shift;
    const Bitmap turned = turnedPixelByPixel(cmykAsLibjpegDecodesIt(plain, eighths), o);
    if (halved && shift == 3) {
      EXPECT_TRUE(samePixels(*decoded, Mipmaps::build(turned.pixmap())->level(0)));
    } else {
      EXPECT_TRUE(samePixels(*decoded, turned));
    }
  }
}

}  // namespace
}  // namespace qor::gfx::exif_test
