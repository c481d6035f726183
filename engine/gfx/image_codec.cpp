#include "engine/gfx/image_codec.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <png.h>
#include <stb_image.h>
#include <webp/decode.h>

#include "engine/gfx/pixel_convert.h"

namespace qor::gfx {

namespace {

using Bytes = std::span<const std::uint8_t>;
using Decoded = std::expected<Bitmap, std::string>;

bool startsWith(Bytes b, std::initializer_list<std::uint8_t> magic) {
  if (b.size() < magic.size()) return false;
  return std::equal(magic.begin(), magic.end(), b.begin());
}

std::expected<void, std::string> checkSize(int w, int h, const DecodeLimits& limits) {
  if (w <= 0 || h <= 0) return std::unexpected("The image has no pixels.");
  if (std::uint64_t(w) * std::uint64_t(h) > limits.maxPixels) {
    return std::unexpected("The image declares " + std::to_string(w) + "x" + std::to_string(h) +
                           " pixels, more than the decoder allows.");
  }
  return {};
}

std::optional<Bitmap> allocateN32(int w, int h) { return Bitmap::allocate(ImageInfo::makeN32Premul(w, h)); }

// Unpremultiplied 8-bit RGBA rows into a premultiplied BGRA bitmap.
void premultiplyRGBA(const std::uint8_t* src, Bitmap& dst) {
  const std::size_t n = std::size_t(dst.width()) * dst.height();
  std::uint8_t* d = dst.data();
  for (std::size_t i = 0; i < n; ++i, src += 4, d += 4) {
    const unsigned a = src[3];
    d[0] = premulByte(src[2], a);
    d[1] = premulByte(src[1], a);
    d[2] = premulByte(src[0], a);
    d[3] = std::uint8_t(a);
  }
}

// --- PNG through libpng's simplified interface, which reports errors in
// the image record instead of jumping out ---

Decoded decodePng(Bytes bytes, const DecodeLimits& limits) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    return std::unexpected(std::string("Could not read the PNG header: ") + image.message);
  }
  if (auto ok = checkSize(int(std::min<png_uint_32>(image.width, INT32_MAX)), int(std::min<png_uint_32>(image.height, INT32_MAX)), limits); !ok) {
    png_image_free(&image);
    return std::unexpected(ok.error());
  }
  auto bitmap = allocateN32(int(image.width), int(image.height));
  if (!bitmap) {
    png_image_free(&image);
    return std::unexpected("Out of memory for the PNG's pixels.");
  }
  image.format = PNG_FORMAT_BGRA;
  // libpng writes unpremultiplied BGRA; premultiply in place afterwards.
  if (!png_image_finish_read(&image, nullptr, bitmap->data(), 0, nullptr)) {
    std::string message = std::string("Could not decode the PNG: ") + image.message;
    png_image_free(&image);
    return std::unexpected(std::move(message));
  }
  std::uint8_t* p = bitmap->data();
  for (std::size_t i = 0, n = std::size_t(bitmap->width()) * bitmap->height(); i < n; ++i, p += 4) {
    const unsigned a = p[3];
    if (a == 255) continue;
    p[0] = premulByte(p[0], a);
    p[1] = premulByte(p[1], a);
    p[2] = premulByte(p[2], a);
  }
  return std::move(*bitmap);
}

// --- JPEG: libjpeg's error exit jumps back here; nothing with a destructor
// lives between the jump point and the library calls ---

struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void jpegErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpegError*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}
void jpegSilence(j_common_ptr, int) {}

struct JpegState {
  jpeg_decompress_struct cinfo;
  JpegError error;
  Bitmap* out = nullptr;
  const char* failure = nullptr;
  int scaleDenom = 1;
};

// Returns false with `state.failure` or `state.error.message` set. The
// state lives in the caller's frame, so its fields survive the jump.
bool runJpeg(JpegState& state, Bytes bytes, const DecodeLimits& limits, std::optional<Bitmap>& storage) {
  jpeg_decompress_struct& cinfo = state.cinfo;
  cinfo.err = jpeg_std_error(&state.error.mgr);
  state.error.mgr.error_exit = jpegErrorExit;
  state.error.mgr.emit_message = jpegSilence;
  if (setjmp(state.error.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&cinfo, TRUE);
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
  if (limits.maxSide > 0) {
    const unsigned side = std::max(cinfo.image_width, cinfo.image_height);
    int denom = 1;
    while (denom < 8 && side / unsigned(denom * 2) >= unsigned(limits.maxSide)) denom *= 2;
    cinfo.scale_num = 1;
    cinfo.scale_denom = unsigned(denom);
  }
  jpeg_calc_output_dimensions(&cinfo);
  const int w = int(std::min<JDIMENSION>(cinfo.output_width, INT32_MAX));
  const int h = int(std::min<JDIMENSION>(cinfo.output_height, INT32_MAX));
  if (!checkSize(w, h, limits)) {
    state.failure = "The JPEG declares more pixels than the decoder allows.";
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  storage = allocateN32(w, h);
  if (!storage) {
    state.failure = "Out of memory for the JPEG's pixels.";
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  state.out = &*storage;
  jpeg_start_decompress(&cinfo);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = state.out->data() + std::size_t(cinfo.output_scanline) * state.out->rowBytes();
    jpeg_read_scanlines(&cinfo, &row, 1);
    if (cmyk) {
      // Inverted CMYK as Adobe writes it: each channel times K.
      std::uint8_t* p = row;
      for (int x = 0; x < w; ++x, p += 4) {
        const unsigned c = p[0], m = p[1], y = p[2], k = p[3];
        p[0] = std::uint8_t(y * k / 255);
        p[1] = std::uint8_t(m * k / 255);
        p[2] = std::uint8_t(c * k / 255);
        p[3] = 255;
      }
    }
  }
  jpeg_finish_decompress(&cinfo);
  // libjpeg only warns about truncated or corrupt data and fills in gray;
  // such a file is an error here.
  const bool damaged = state.error.mgr.num_warnings > 0;
  jpeg_destroy_decompress(&cinfo);
  if (damaged) {
    state.failure = "The JPEG data is corrupt or truncated.";
    return false;
  }
  return true;
}

Decoded decodeJpeg(Bytes bytes, const DecodeLimits& limits) {
  std::optional<Bitmap> storage;
  auto state = std::make_unique<JpegState>();
  if (!runJpeg(*state, bytes, limits, storage)) {
    if (state->failure) return std::unexpected(state->failure);
    return std::unexpected(std::string("Could not decode the JPEG: ") + state->error.message);
  }
  return std::move(*storage);
}

std::expected<EncodedInfo, std::string> jpegInfo(Bytes bytes) {
  auto state = std::make_unique<JpegState>();
  jpeg_decompress_struct& cinfo = state->cinfo;
  cinfo.err = jpeg_std_error(&state->error.mgr);
  state->error.mgr.error_exit = jpegErrorExit;
  state->error.mgr.emit_message = jpegSilence;
  if (setjmp(state->error.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return std::unexpected(std::string("Could not read the JPEG header: ") + state->error.message);
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&cinfo, TRUE);
  EncodedInfo info{EncodedFormat::JPEG, int(cinfo.image_width), int(cinfo.image_height)};
  jpeg_destroy_decompress(&cinfo);
  return info;
}

// --- WebP: decodes straight into premultiplied BGRA, scaled on request ---

Decoded decodeWebp(Bytes bytes, const DecodeLimits& limits) {
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) return std::unexpected("The WebP decoder is not usable.");
  if (WebPGetFeatures(bytes.data(), bytes.size(), &config.input) != VP8_STATUS_OK) {
    return std::unexpected("Could not read the WebP header.");
  }
  int w = config.input.width, h = config.input.height;
  if (limits.maxSide > 0 && std::max(w, h) > limits.maxSide) {
    const double s = double(limits.maxSide) / std::max(w, h);
    w = std::max(1, int(std::lround(w * s)));
    h = std::max(1, int(std::lround(h * s)));
    config.options.use_scaling = 1;
    config.options.scaled_width = w;
    config.options.scaled_height = h;
  }
  if (auto ok = checkSize(w, h, limits); !ok) return std::unexpected(ok.error());
  auto bitmap = allocateN32(w, h);
  if (!bitmap) return std::unexpected("Out of memory for the WebP's pixels.");
  config.output.colorspace = MODE_bgrA;
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = bitmap->data();
  config.output.u.RGBA.stride = int(bitmap->rowBytes());
  config.output.u.RGBA.size = bitmap->byteSize();
  const VP8StatusCode status = WebPDecode(bytes.data(), bytes.size(), &config);
  WebPFreeDecBuffer(&config.output);
  if (status != VP8_STATUS_OK) return std::unexpected("Could not decode the WebP (status " + std::to_string(int(status)) + ").");
  return std::move(*bitmap);
}

// --- GIF (first frame), BMP and TGA through stb_image ---

Decoded decodeStb(Bytes bytes, const DecodeLimits& limits) {
  if (bytes.size() > std::size_t(INT32_MAX)) return std::unexpected("The image data is too large.");
  int w = 0, h = 0, n = 0;
  if (!stbi_info_from_memory(bytes.data(), int(bytes.size()), &w, &h, &n)) {
    return std::unexpected(std::string("Could not read the image header: ") + stbi_failure_reason());
  }
  if (auto ok = checkSize(w, h, limits); !ok) return std::unexpected(ok.error());
  auto bitmap = allocateN32(w, h);
  if (!bitmap) return std::unexpected("Out of memory for the image's pixels.");
  stbi_uc* rgba = stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &n, 4);
  if (!rgba || w != bitmap->width() || h != bitmap->height()) {
    if (rgba) stbi_image_free(rgba);
    return std::unexpected(std::string("Could not decode the image: ") + stbi_failure_reason());
  }
  premultiplyRGBA(rgba, *bitmap);
  stbi_image_free(rgba);
  return std::move(*bitmap);
}

// TGA files carry no signature: the header must describe an uncompressed
// or run-length true-colour or grey image without a colour map, of a depth
// the format has, with pixels, and the file must be longer than its header.
bool looksLikeTga(Bytes b) {
  if (b.size() <= 18) return false;
  const std::uint8_t colorMapType = b[1];
  const std::uint8_t imageType = b[2];
  const int width = b[12] | (b[13] << 8);
  const int height = b[14] | (b[15] << 8);
  const std::uint8_t depth = b[16];
  const bool trueColor = imageType == 2 || imageType == 10;
  const bool grey = imageType == 3 || imageType == 11;
  const bool depthFits = trueColor ? (depth == 16 || depth == 24 || depth == 32) : depth == 8;
  // Bits 6 and 7 of the descriptor (interleaving) are always 0.
  return colorMapType == 0 && (trueColor || grey) && depthFits && width > 0 && height > 0 && (b[17] & 0xC0) == 0;
}

// Whether the file holds every pixel its header declares: the small
// decoder would read missing bytes as zeros instead of failing. Run-length
// packets are walked (each takes at least one byte, so the walk is bounded
// by the file's size).
bool tgaPixelsComplete(Bytes b) {
  const std::uint64_t width = b[12] | (b[13] << 8);
  const std::uint64_t height = b[14] | (b[15] << 8);
  const std::uint64_t pixelBytes = (b[16] + 7) / 8;
  const std::uint64_t pixels = width * height;
  std::uint64_t at = 18 + std::uint64_t(b[0]);
  if (b[2] == 2 || b[2] == 3) return b.size() >= at + pixels * pixelBytes;
  for (std::uint64_t done = 0; done < pixels;) {
    if (at >= b.size()) return false;
    const std::uint8_t packet = b[at++];
    const std::uint64_t count = (packet & 0x7f) + 1;
    at += (packet & 0x80) ? pixelBytes : count * pixelBytes;
    done += count;
  }
  return at <= b.size();
}

}  // namespace

EncodedFormat detectFormat(Bytes b) {
  if (startsWith(b, {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a})) return EncodedFormat::PNG;
  if (startsWith(b, {0xff, 0xd8, 0xff})) return EncodedFormat::JPEG;
  if (b.size() >= 12 && startsWith(b, {'R', 'I', 'F', 'F'}) && std::memcmp(b.data() + 8, "WEBP", 4) == 0) {
    return EncodedFormat::WebP;
  }
  if (startsWith(b, {'G', 'I', 'F', '8'})) return EncodedFormat::GIF;
  if (startsWith(b, {'B', 'M'})) return EncodedFormat::BMP;
  if (looksLikeTga(b)) return EncodedFormat::TGA;
  return EncodedFormat::Unknown;
}

std::expected<EncodedInfo, std::string> readEncodedInfo(Bytes bytes) {
  const EncodedFormat format = detectFormat(bytes);
  switch (format) {
    case EncodedFormat::PNG: {
      png_image image;
      std::memset(&image, 0, sizeof image);
      image.version = PNG_IMAGE_VERSION;
      if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        return std::unexpected(std::string("Could not read the PNG header: ") + image.message);
      }
      EncodedInfo info{format, int(std::min<png_uint_32>(image.width, INT32_MAX)), int(std::min<png_uint_32>(image.height, INT32_MAX))};
      png_image_free(&image);
      return info;
    }
    case EncodedFormat::JPEG: return jpegInfo(bytes);
    case EncodedFormat::WebP: {
      int w = 0, h = 0;
      if (!WebPGetInfo(bytes.data(), bytes.size(), &w, &h)) return std::unexpected("Could not read the WebP header.");
      return EncodedInfo{format, w, h};
    }
    case EncodedFormat::GIF:
    case EncodedFormat::BMP:
    case EncodedFormat::TGA: {
      int w = 0, h = 0, n = 0;
      if (bytes.size() > std::size_t(INT32_MAX) || !stbi_info_from_memory(bytes.data(), int(bytes.size()), &w, &h, &n)) {
        return std::unexpected("Could not read the image header.");
      }
      return EncodedInfo{format, w, h};
    }
    default: return std::unexpected("Unknown image format.");
  }
}

std::expected<Bitmap, std::string> decodeImage(Bytes bytes, const DecodeLimits& limits) {
  switch (detectFormat(bytes)) {
    case EncodedFormat::PNG: return decodePng(bytes, limits);
    case EncodedFormat::JPEG: return decodeJpeg(bytes, limits);
    case EncodedFormat::WebP: return decodeWebp(bytes, limits);
    case EncodedFormat::GIF:
    case EncodedFormat::BMP: return decodeStb(bytes, limits);
    case EncodedFormat::TGA:
      if (!tgaPixelsComplete(bytes)) return std::unexpected("The TGA file is truncated.");
      return decodeStb(bytes, limits);
    default: return std::unexpected("Unknown image format.");
  }
}

}  // namespace qor::gfx
