// Feeds arbitrary bytes to the engine's raster image decoding as an image
// fill reaches it: a ready resource of the sniffed type turned into an image
// with the default settings (and so the default decode budget), then its
// pixels, which a lazy image decodes only now, and its mipmaps and pixels
// drawn into a small frame as a fill draws a picture larger than it (what
// the decode of a large picture on a thread of its own does too before the
// picture is drawn). An input whose length leaves 1 over a multiple of 3 is
// decoded with a small caller limit, one that leaves 2 lazily and then for
// a small drawn size (a reduced JPEG decode, its scale halved), the others
// with the engine's size limit alone, so that the lazy path and the reduced
// ones (JPEG's DCT scaling, WebP's scaling, of an animated WebP's canvas
// and first frame too, the downscale, the halved JPEG scale) run. Built only with clang
// and libFuzzer (see scripts/fuzz.sh); raster_image.options beside this file
// sets an RSS limit, so that a decode beyond its budget shows as a crash,
// and a timeout that leaves room for the unoptimised build to decode and
// scale the largest images the budget allows.
//
// With QOR_FUZZ_WRITE_SEEDS=<dir> in the environment the program instead
// reads the PNG files in <dir> (images that Debian ships, which
// scripts/fuzz_seeds.sh copies there) and writes each of the first few again
// as lossy and lossless WebP, baseline and progressive JPEG and TGA, for the
// formats that nothing Debian ships is in, as 16-bit PNG with and without
// a gamma and as 8-bit PNG interlaced, and the JPEG, the PNG and the lossy
// WebP again with an EXIF orientation; then it exits.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include "engine/core/service_registry.h"
#include "engine/gfx/canvas/canvas.h"
#include "engine/gfx/scale/image.h"
#include "engine/gfx/codec/image_decoding.h"
#include "engine/gfx/codec/image_encoder.h"
#include "engine/gfx/core/path.h"
#include "engine/gfx/core/sampling.h"
#include "engine/gfx/cairo/surface.h"
#include "engine/logger/logger_service.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/resources/compute_image.h"
#include "engine/resources/image_decoder.h"
#include "engine/resources/memory_data_provider.h"
#include "engine/resources/raster_image.h"
#include "engine/resources/reduced_pictures.h"
#include "engine/resources/resource.h"
#include "engine/types/mime_detection.h"

namespace {

class QuietLogger : public qor::logger::ILoggerService {
 public:
  void write(qor::logger::LogLevel, const std::string&) override {}
};

struct Decoding {
  qor::core::ServiceRegistry services;
  qor::settings::QORSettings settings;
  Decoding() { services.add<qor::logger::ILoggerService>(std::make_unique<QuietLogger>()); }
};

Decoding& decoding() {
  static Decoding* d = new Decoding();  // lives as long as the process
  return *d;
}

void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// libjpeg's standard progressive script over RGB rows.
std::vector<std::uint8_t> progressiveJpeg(const qor::gfx::Pixmap& rgba) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr err{};
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = JDIMENSION(rgba.width());
  cinfo.image_height = JDIMENSION(rgba.height());
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_EXT_RGBA;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 75, TRUE);
  jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    auto* row = const_cast<JSAMPROW>(static_cast<const std::uint8_t*>(rgba.addr()) + cinfo.next_scanline * rgba.rowBytes());
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<std::uint8_t> bytes(buffer, buffer + size);
  std::free(buffer);
  return bytes;
}

// The RGBA pixels as a PNG of 16 bits a sample: grey (0), grey and alpha
// (4), RGB with a transparent colour (2) or RGBA (6), interlaced or not, with
// a gAMA chunk when `gamma` is above 0. The low byte of each sample differs
// from its high byte.
std::vector<std::uint8_t> sixteenBitPng(const qor::gfx::Pixmap& rgba, int colorType, bool interlaced, double gamma) {
  std::vector<std::uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  const int width = rgba.width(), height = rgba.height();
  const int channels = colorType == 0 ? 1 : colorType == 4 ? 2 : colorType == 2 ? 3 : 4;
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep bytes, png_size_t n) {
        auto* to = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(p));
        to->insert(to->end(), bytes, bytes + n);
      },
      nullptr);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 16, colorType,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (gamma > 0) png_set_gAMA(png, info, gamma);
  if (colorType == 2) {
    png_color_16 transparent{0, 0x1234, 0x5678, 0x9abc, 0};
    png_set_tRNS(png, info, nullptr, 0, &transparent);
  }
  std::vector<std::vector<std::uint8_t>> rows(std::size_t(height), std::vector<std::uint8_t>(std::size_t(width) * channels * 2));
  for (int y = 0; y < height; ++y) {
    const auto* from = static_cast<const std::uint8_t*>(rgba.addr()) + std::size_t(y) * rgba.rowBytes();
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* pixel = from + 4 * std::size_t(x);
      const std::uint8_t grey = std::uint8_t((pixel[0] * 77 + pixel[1] * 150 + pixel[2] * 29) >> 8);
      const std::uint8_t samples[4] = {channels < 3 ? grey : pixel[0], channels < 3 ? pixel[3] : pixel[1], pixel[2],
                                       pixel[3]};
      for (int c = 0; c < channels; ++c) {
        rows[std::size_t(y)][std::size_t((x * channels + c) * 2)] = samples[c];
        rows[std::size_t(y)][std::size_t((x * channels + c) * 2 + 1)] = std::uint8_t(samples[c] ^ (x * 37 + y));
      }
    }
  }
  std::vector<png_bytep> pointers;
  for (auto& row : rows) pointers.push_back(row.data());
  png_set_rows(png, info, pointers.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// The RGBA pixels as an 8-bit RGBA PNG interlaced by Adam7, which a reduced
// decode reads row by row from a copy of its stream at each pass.
std::vector<std::uint8_t> adam7Png(const qor::gfx::Pixmap& rgba) {
  std::vector<std::uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep bytes, png_size_t n) {
        auto* to = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(p));
        to->insert(to->end(), bytes, bytes + n);
      },
      nullptr);
  png_set_IHDR(png, info, png_uint_32(rgba.width()), png_uint_32(rgba.height()), 8, PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_bytep> pointers;
  for (int y = 0; y < rgba.height(); ++y) {
    pointers.push_back(const_cast<png_bytep>(static_cast<const std::uint8_t*>(rgba.addr()) + std::size_t(y) * rgba.rowBytes()));
  }
  png_set_rows(png, info, pointers.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// EXIF data (big-endian TIFF, one directory) giving `orientation`.
std::vector<std::uint8_t> exifTiff(std::uint8_t orientation) {
  return {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, orientation, 0, 0, 0, 0, 0, 0};
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v, bool little) {
  for (int k = 0; k < 4; ++k) out.push_back(std::uint8_t(v >> (little ? 8 * k : 24 - 8 * k)));
}

// The JPEG with an APP1 segment of the EXIF data, after its start marker.
std::vector<std::uint8_t> jpegWithExif(const std::vector<std::uint8_t>& jpeg, std::uint8_t orientation) {
  const auto tiff = exifTiff(orientation);
  std::vector<std::uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
  out.insert(out.end(), {0xFF, 0xE1, 0, std::uint8_t(tiff.size() + 8), 'E', 'x', 'i', 'f', 0, 0});
  out.insert(out.end(), tiff.begin(), tiff.end());
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

// The PNG with an eXIf chunk of the EXIF data after its header chunk.
std::vector<std::uint8_t> pngWithExif(const std::vector<std::uint8_t>& png, std::uint8_t orientation) {
  constexpr std::size_t kAfterHeader = 8 + 25;
  if (png.size() < kAfterHeader) return {};
  std::vector<std::uint8_t> chunk = {'e', 'X', 'I', 'f'};
  const auto tiff = exifTiff(orientation);
  chunk.insert(chunk.end(), tiff.begin(), tiff.end());
  std::vector<std::uint8_t> out(png.begin(), png.begin() + kAfterHeader);
  put32(out, std::uint32_t(tiff.size()), false);
  out.insert(out.end(), chunk.begin(), chunk.end());
  put32(out, std::uint32_t(crc32(0, chunk.data(), uInt(chunk.size()))), false);
  out.insert(out.end(), png.begin() + kAfterHeader, png.end());
  return out;
}

// The WebP file in the extended layout, its VP8X header announcing an EXIF
// chunk of the EXIF data after the image (a simple file, of one VP8 or VP8L
// chunk, gets a VP8X header first).
std::vector<std::uint8_t> webpWithExif(const std::vector<std::uint8_t>& webp, int width, int height,
                                       std::uint8_t orientation) {
  if (webp.size() < 30 || width < 1 || height < 1) return {};
  std::vector<std::uint8_t> body = {'W', 'E', 'B', 'P'};
  if (std::memcmp(webp.data() + 12, "VP8X", 4) != 0) {
    body.insert(body.end(), {'V', 'P', '8', 'X'});
    put32(body, 10, true);
    body.insert(body.end(), {0, 0, 0, 0});
    for (const int side : {width - 1, height - 1}) {
      body.insert(body.end(), {std::uint8_t(side), std::uint8_t(side >> 8), std::uint8_t(side >> 16)});
    }
  }
  body.insert(body.end(), webp.begin() + 12, webp.end());
  body[12] |= 0x08;  // the EXIF flag of the VP8X header
  const auto tiff = exifTiff(orientation);
  body.insert(body.end(), {'E', 'X', 'I', 'F'});
  put32(body, std::uint32_t(tiff.size()), true);
  body.insert(body.end(), tiff.begin(), tiff.end());
  std::vector<std::uint8_t> out = {'R', 'I', 'F', 'F'};
  put32(out, std::uint32_t(body.size()), true);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

void writeSeeds(const std::filesystem::path& dir) {
  namespace gfx = qor::gfx;
  int written = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (written == 6) break;
    if (entry.path().extension() != ".png") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<std::uint8_t> png{std::istreambuf_iterator<char>(in), {}};
    auto decoded = gfx::decodeImage(png);
    if (!decoded) continue;
    auto rgba = gfx::Bitmap::allocate(
        gfx::ImageInfo::make(decoded->width(), decoded->height(), gfx::ColorType::RGBA8888, gfx::AlphaType::Premul));
    if (!rgba || !decoded->pixmap().readPixels(rgba->pixmap())) continue;
    const std::string stem = (dir / entry.path().stem()).string();
    const auto orientation = std::uint8_t(written % 8 + 1);
    if (auto webp = gfx::encodeWebp(decoded->pixmap(), 75); webp.hasValue()) {
      writeFile(stem + ".lossy.webp", *webp);
      writeFile(stem + ".turned.webp", webpWithExif(*webp, decoded->width(), decoded->height(), orientation));
    }
    if (auto webp = gfx::encodeWebp(decoded->pixmap(), 100); webp.hasValue()) writeFile(stem + ".lossless.webp", *webp);
    if (auto jpeg = gfx::encodeJpeg(decoded->pixmap(), 80); jpeg.hasValue()) {
      writeFile(stem + ".jpg", *jpeg);
      writeFile(stem + ".turned.jpg", jpegWithExif(*jpeg, orientation));
    }
    writeFile(stem + ".turned.png", pngWithExif(png, std::uint8_t(9 - orientation)));
    writeFile(stem + ".progressive.jpg", progressiveJpeg(rgba->pixmap()));
    // A 16-bit PNG of each colour type, without a colour space and with a
    // gamma of its own.
    static constexpr int kColorTypes[] = {0, 4, 2, 6};
    const int colorType = kColorTypes[written % 4];
    writeFile(stem + ".16.png", sixteenBitPng(rgba->pixmap(), colorType, written % 3 == 2, 0));
    writeFile(stem + ".16.gamma.png", sixteenBitPng(rgba->pixmap(), colorType, false, 1.0 / (1.5 + written)));
    writeFile(stem + ".adam7.png", adam7Png(rgba->pixmap()));
    if (auto tga = gfx::encodeTga(rgba->pixmap(), rgba->width(), rgba->height()); tga.hasValue()) {
      writeFile(stem + ".tga", *tga);
    }
    ++written;
  }
}

// The whole picture drawn into a frame of 48 x 32 with a fill's sampling:
// a picture larger than the frame is drawn from its mipmaps.
void drawAsAFill(const std::shared_ptr<qor::gfx::Image>& picture) {
  static const auto frame = qor::gfx::Surface::makeRaster(48, 32);
  if (!frame) return;
  const qor::gfx::Rect whole{0, 0, float(picture->width()), float(picture->height())};
  frame->getCanvas()->drawImageRect(picture, whole, {0, 0, 48, 32}, qor::gfx::SamplingOptions::linearMipmapped());
}

// The resource a file loader makes of the bytes: its type sniffed from the
// leading bytes, or left to the decoder's own detection (as for TGA, which
// has no signature) when the sniffing knows none.
// With `drawnSmall`, the picture a drawing of 24 x 18 device pixels takes
// (a reduced JPEG or PNG decode: its scale's first mipmap level).
void decodeAsAFill(const std::uint8_t* data, std::size_t size, int maxSize, bool drawnSmall) {
  auto& d = decoding();
  auto copy = std::make_unique<std::byte[]>(size);
  std::memcpy(copy.get(), data, size);
  const qor::types::Data bytes(std::move(copy), std::uint32_t(size));
  qor::resource::Resource resource;
  resource.state = qor::resource::ResourceState::Ready;
  resource.mimeType = qor::utils::detectMimeType(qor::types::URI(), bytes);
  if (resource.mimeType == qor::types::MimeType::Unknown) resource.mimeType = qor::types::MimeType::None;
  resource.data = std::make_shared<qor::compute::MemoryDataProvider>(bytes);
  auto image = qor::compute::decodeImage(d.services, resource, d.settings, maxSize);
  if (!image || (*image)->getType() != qor::compute::ImageType::Raster) return;
  auto raster = std::static_pointer_cast<qor::compute::RasterImage>(*image);
  if (drawnSmall) raster = qor::compute::pictureForDrawnSize(raster, {24.0f, 18.0f}, d.settings);
  const auto& picture = raster->image();
  if (!picture || picture->bitmap() == nullptr) return;
  drawAsAFill(picture);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* dir = std::getenv("QOR_FUZZ_WRITE_SEEDS")) {
    writeSeeds(dir);
    std::exit(0);
  }
  decoding();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  decodeAsAFill(data, size, size % 3 == 1 ? 48 : 0, size % 3 == 2);
  return 0;
}
