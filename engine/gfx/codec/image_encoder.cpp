#include "engine/gfx/codec/image_encoder.h"

#include <csetjmp>
#include <cstring>
#include <new>
#include <optional>

#include <jpeglib.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include "engine/gfx/core/pixel_convert.h"
#include "engine/gfx/codec/png_writing.h"

namespace qor::gfx {

namespace {

bool usable(const Pixmap& p) {
  return p.addr() && p.info().isValid() && !p.info().isEmpty() && p.rowBytes() >= p.info().minRowBytes();
}

// One row as unpremultiplied RGBA (or RGB when `rgb`). Every pixel writes
// four bytes; an RGB row moves on by three.
void rowToRGBA(const Pixmap& p, int y, std::uint8_t* out, bool rgb) {
  const int bpp = p.info().bytesPerPixel();
  const ColorType ct = p.info().colorType;
  const AlphaType at = p.info().alphaType;
  const std::uint8_t* s = p.row(y);
  const bool fourBytes = ct == ColorType::RGBA8888 || ct == ColorType::BGRA8888;
  if (fourBytes && at == AlphaType::Premul && !rgb) {
    unpremultiplyRowToRGBA(s, out, p.width(), ct == ColorType::BGRA8888);
    return;
  }
  if (fourBytes && at == AlphaType::Unpremul && !rgb) {
    // Already the file's form: only the channel order may change.
    const int red = ct == ColorType::BGRA8888 ? 2 : 0;
    for (int x = 0; x < p.width(); ++x, s += 4, out += 4) {
      out[0] = s[red], out[1] = s[1], out[2] = s[2 - red], out[3] = s[3];
    }
    return;
  }
  if (fourBytes && at != AlphaType::Unpremul) {
    // Opaque pixels are copied, only translucent ones are divided.
    const int red = ct == ColorType::BGRA8888 ? 2 : 0;
    const int blue = 2 - red;
    const bool opaque = at == AlphaType::Opaque;
    for (int x = 0; x < p.width(); ++x, s += 4) {
      const unsigned a = opaque ? 255u : s[3];
      unsigned r = s[red], g = s[1], b = s[blue];
      if (a != 255) r = unpremulByte(r, a), g = unpremulByte(g, a), b = unpremulByte(b, a);
      out[0] = std::uint8_t(r), out[1] = std::uint8_t(g), out[2] = std::uint8_t(b);
      if (rgb) {
        out += 3;
      } else {
        out[3] = std::uint8_t(a);
        out += 4;
      }
    }
    return;
  }
  for (int x = 0; x < p.width(); ++x, s += bpp) {
    storePremulARGB(ColorType::RGBA8888, AlphaType::Unpremul, loadPremulARGB(ct, at, s), out);
    if (rgb) {
      out += 3;
    } else {
      out += 4;
    }
  }
}

// --- PNG ---

// Whether every pixel of a four-byte pixmap is opaque, so that its file
// needs no alpha channel.
bool everyPixelOpaque(const Pixmap& p) {
  for (int y = 0; y < p.height(); ++y) {
    const std::uint8_t* s = p.row(y) + 3;
    std::uint8_t all = 255;
    for (int x = 0; x < p.width(); ++x) all &= s[std::size_t(x) * 4];
    if (all != 255) return false;
  }
  return true;
}

// --- JPEG ---

struct JpegWriteError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};
void jpegWriteErrorExit(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegWriteError*>(cinfo->err)->jump, 1); }
void jpegWriteSilence(j_common_ptr, int) {}

struct JpegWriteState {
  jpeg_compress_struct cinfo;
  JpegWriteError error;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
};

// The libjpeg layout that reads a pixmap's rows as they are stored: every
// four-byte layout of premultiplied or opaque pixels keeps its colour
// channels in three of its bytes (alpha is ignored: premultiplied colours
// come out as if drawn over black). Nothing for unpremultiplied pixels,
// which go through a row of RGB premultiplied on the way so that they come
// out over black too, and for a layout without colour channels.
std::optional<J_COLOR_SPACE> storedRowLayout(ColorType type, AlphaType alpha) {
  if (alpha == AlphaType::Unpremul) return std::nullopt;
  switch (type) {
    case ColorType::BGRA8888: return JCS_EXT_BGRX;
    case ColorType::RGBA8888:
    case ColorType::RGB888x: return JCS_EXT_RGBX;
    default: return std::nullopt;
  }
}

// Row y of `p` as RGB into `row`: the premultiplied colour channels, as
// if drawn over black.
void rgbRow(const Pixmap& p, int y, std::uint8_t* row) {
  const int bpp = p.info().bytesPerPixel();
  const std::uint8_t* s = p.row(y);
  for (int x = 0; x < p.width(); ++x, s += bpp) {
    const std::uint32_t w = loadPremulARGB(p.info().colorType, p.info().alphaType, s);
    row[x * 3] = std::uint8_t(w >> 16);
    row[x * 3 + 1] = std::uint8_t(w >> 8);
    row[x * 3 + 2] = std::uint8_t(w);
  }
}

bool writeJpeg(const Pixmap& p, int quality, std::span<const std::uint8_t> icc, JpegWriteState& st, std::uint8_t* row) {
  jpeg_compress_struct& cinfo = st.cinfo;
  cinfo.err = jpeg_std_error(&st.error.mgr);
  st.error.mgr.error_exit = jpegWriteErrorExit;
  st.error.mgr.emit_message = jpegWriteSilence;
  if (setjmp(st.error.jump)) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &st.buffer, &st.size);
  cinfo.image_width = JDIMENSION(p.width());
  cinfo.image_height = JDIMENSION(p.height());
  const std::optional<J_COLOR_SPACE> stored = storedRowLayout(p.info().colorType, p.info().alphaType);
  cinfo.input_components = stored ? 4 : 3;
  cinfo.in_color_space = stored ? *stored : JCS_RGB;
  jpeg_set_defaults(&cinfo);  // 4:2:0 subsampling
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  if (!icc.empty()) jpeg_write_icc_profile(&cinfo, icc.data(), unsigned(icc.size()));
  while (cinfo.next_scanline < cinfo.image_height) {
    const int y = int(cinfo.next_scanline);
    // libjpeg only reads the rows it is given.
    JSAMPROW r = stored ? const_cast<std::uint8_t*>(p.row(y)) : row;
    if (!stored) rgbRow(p, y, row);
    jpeg_write_scanlines(&cinfo, &r, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

// --- WebP ---

static_assert(kWebpMaxSide == WEBP_MAX_DIMENSION);

struct WebpSink {
  EncodedBytes* out;
  bool oom = false;
};

int webpWrite(const std::uint8_t* data, std::size_t size, const WebPPicture* picture) {
  auto* sink = static_cast<WebpSink*>(picture->custom_ptr);
  try {
    sink->out->insert(sink->out->end(), data, data + size);
  } catch (const std::bad_alloc&) {
    sink->oom = true;
    return 0;
  }
  return 1;
}

// The pixels into the picture: a lossless picture's ARGB words straight from
// the rows, a lossy one through an unpremultiplied RGBA copy that libwebp
// turns into YUV. False when memory runs out.
bool importWebpPicture(const Pixmap& pixmap, WebPPicture& picture) {
  const int width = pixmap.width();
  if (!picture.use_argb) {
    std::vector<std::uint8_t> rgba(std::size_t(width) * pixmap.height() * 4);
    for (int y = 0; y < pixmap.height(); ++y) rowToRGBA(pixmap, y, rgba.data() + std::size_t(y) * width * 4, false);
    return WebPPictureImportRGBA(&picture, rgba.data(), width * 4) != 0;
  }
  if (!WebPPictureAlloc(&picture)) return false;
  const ColorType ct = pixmap.info().colorType;
  const bool premul = (ct == ColorType::BGRA8888 || ct == ColorType::RGBA8888) &&
                      pixmap.info().alphaType == AlphaType::Premul;
  std::vector<std::uint8_t> row(premul ? 0 : std::size_t(width) * 4);
  for (int y = 0; y < pixmap.height(); ++y) {
    std::uint32_t* words = picture.argb + std::size_t(y) * std::size_t(picture.argb_stride);
    if (premul) {
      unpremultiplyRowToARGB(pixmap.row(y), words, width, ct == ColorType::BGRA8888);
      continue;
    }
    rowToRGBA(pixmap, y, row.data(), false);
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = row.data() + std::size_t(x) * 4;
      words[x] = std::uint32_t(p[3]) << 24 | std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
    }
  }
  return true;
}

// The file with the profile in a chunk of its own (the extended format).
QORResult<EncodedBytes> withWebpProfile(const EncodedBytes& file, std::span<const std::uint8_t> icc) {
  WebPData image{file.data(), file.size()};
  WebPData profile{icc.data(), icc.size()};
  WebPData assembled{nullptr, 0};
  WebPMux* mux = WebPMuxCreate(&image, 1);
  const bool muxed = mux != nullptr && WebPMuxSetChunk(mux, "ICCP", &profile, 1) == WEBP_MUX_OK &&
                     WebPMuxAssemble(mux, &assembled) == WEBP_MUX_OK;
  WebPMuxDelete(mux);
  if (!muxed) {
    WebPDataClear(&assembled);
    return makeError(ErrorId::ENCODE_IMAGE_WEBP_FAILED);
  }
  EncodedBytes out;
  try {
    out.assign(assembled.bytes, assembled.bytes + assembled.size);
  } catch (const std::bad_alloc&) {
    WebPDataClear(&assembled);
    return makeError(ErrorId::ENCODE_IMAGE_WEBP_OOM);
  }
  WebPDataClear(&assembled);
  return out;
}

}  // namespace

QORResult<EncodedBytes> encodePng(const Pixmap& pixmap, int compressionLevel, std::span<const std::uint8_t> icc) {
  if (!usable(pixmap)) return makeError(ErrorId::ENCODE_IMAGE_PNG_FAILED);
  const ImageInfo& info = pixmap.info();
  const bool fourBytes = info.colorType == ColorType::RGBA8888 || info.colorType == ColorType::BGRA8888;
  bool opaque = info.alphaType == AlphaType::Opaque || info.colorType == ColorType::RGB888x;
  // A pixmap that could hold translucent pixels but holds none is written
  // as RGB: the same pixels in three quarters of the bytes.
  Pixmap source = pixmap;
  if (!opaque && fourBytes && everyPixelOpaque(pixmap)) {
    opaque = true;
    source = Pixmap(ImageInfo::make(info.width, info.height, info.colorType, AlphaType::Opaque), pixmap.addr(),
                    pixmap.rowBytes());
  }
  const PngRows rows{source.width(), source.height(), opaque ? 3 : 4,
                     [&](int y, std::uint8_t* out) { rowToRGBA(source, y, out, opaque); }};
  return writePng(rows, pngEffort(compressionLevel), icc);
}

QORResult<EncodedBytes> encodeJpeg(const Pixmap& pixmap, int quality, std::span<const std::uint8_t> icc) {
  if (!usable(pixmap)) return makeError(ErrorId::ENCODE_IMAGE_JPEG_FAILED);
  try {
    std::vector<std::uint8_t> row(std::size_t(pixmap.width()) * 3);
    auto state = std::make_unique<JpegWriteState>();
    const bool ok = writeJpeg(pixmap, std::clamp(quality, 0, 100), icc, *state, row.data());
    if (!ok || !state->buffer || state->size == 0) {
      std::free(state->buffer);
      return makeError(ErrorId::ENCODE_IMAGE_JPEG_FAILED);
    }
    EncodedBytes out;
    try {
      out.assign(state->buffer, state->buffer + state->size);
    } catch (const std::bad_alloc&) {
      std::free(state->buffer);
      return makeError(ErrorId::ENCODE_IMAGE_JPEG_OOM);
    }
    std::free(state->buffer);
    return out;
  } catch (const std::bad_alloc&) {
    return makeError(ErrorId::ENCODE_IMAGE_JPEG_OOM);
  }
}

QORResult<EncodedBytes> encodeWebp(const Pixmap& pixmap, int quality, std::span<const std::uint8_t> icc) {
  if (!usable(pixmap) || pixmap.width() > WEBP_MAX_DIMENSION || pixmap.height() > WEBP_MAX_DIMENSION) {
    return makeError(ErrorId::ENCODE_IMAGE_WEBP_FAILED);
  }
  try {
    WebPConfig config;
    if (!WebPConfigInit(&config)) return makeError(ErrorId::ENCODE_IMAGE_WEBP_FAILED);
    if (quality >= 100) {
      config.lossless = 1;
      config.quality = 75;  // the effort of lossless encoding
      // libwebp tries its lossless configurations side by side on a thread
      // of its own and keeps the smallest, so the file is the same.
      config.thread_level = 1;
    } else {
      config.quality = float(std::clamp(quality, 0, 100));
    }
    WebPPicture picture;
    if (!WebPPictureInit(&picture)) return makeError(ErrorId::ENCODE_IMAGE_WEBP_FAILED);
    picture.use_argb = config.lossless;
    picture.width = pixmap.width();
    picture.height = pixmap.height();
    if (!importWebpPicture(pixmap, picture)) {
      WebPPictureFree(&picture);
      return makeError(ErrorId::ENCODE_IMAGE_WEBP_OOM);
    }
    EncodedBytes out;
    WebpSink sink{&out};
    picture.writer = webpWrite;
    picture.custom_ptr = &sink;
    const bool ok = WebPEncode(&config, &picture);
    const bool oom = sink.oom || picture.error_code == VP8_ENC_ERROR_OUT_OF_MEMORY;
    WebPPictureFree(&picture);
    if (!ok || out.empty()) return makeError(oom ? ErrorId::ENCODE_IMAGE_WEBP_OOM : ErrorId::ENCODE_IMAGE_WEBP_FAILED);
    if (icc.empty()) return out;
    return withWebpProfile(out, icc);
  } catch (const std::bad_alloc&) {
    return makeError(ErrorId::ENCODE_IMAGE_WEBP_OOM);
  }
}

QORResult<EncodedBytes> encodeTga(const Pixmap& pixmap, int width, int height) {
  if (pixmap.info().colorType != ColorType::RGBA8888) return makeError(ErrorId::ENCODE_IMAGE_TGA_REQUIRES_RGBA32);
  if (!pixmap.addr()) return makeError(ErrorId::ENCODE_IMAGE_READ_PIXELS_FAILED);
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width > 65535 || height > 65535) {
    return makeError(ErrorId::ENCODE_OUTPUT_SIZE_EXCEEDS_MAX,
                     {{"width", double(width)}, {"height", double(height)}, {"maxSize", std::int64_t(65535)}});
  }
  width = std::min(width, pixmap.width());
  height = std::min(height, pixmap.height());
  const std::size_t pixelBytes = std::size_t(width) * std::size_t(height) * 4;
  EncodedBytes out;
  try {
    out.resize(18 + pixelBytes);
  } catch (const std::bad_alloc&) {
    return makeError(ErrorId::ENCODE_IMAGE_TGA_OOM);
  }
  std::uint8_t* h = out.data();
  h[2] = 2;  // uncompressed true colour
  h[12] = std::uint8_t(width & 0xff);
  h[13] = std::uint8_t(width >> 8);
  h[14] = std::uint8_t(height & 0xff);
  h[15] = std::uint8_t(height >> 8);
  h[16] = 32;
  h[17] = 0x28;  // top-left origin, 8 bits of alpha a pixel
  const bool premul = pixmap.info().alphaType == AlphaType::Premul;
  std::uint8_t* d = out.data() + 18;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* s = pixmap.row(y);
    for (int x = 0; x < width; ++x, s += 4, d += 4) {
      const unsigned a = s[3];
      auto ch = [&](unsigned c) {
        return premul && a != 0 ? std::uint8_t(std::min(255u, c * 255u / a)) : std::uint8_t(c);
      };
      d[0] = ch(s[2]);
      d[1] = ch(s[1]);
      d[2] = ch(s[0]);
      d[3] = std::uint8_t(a);
    }
  }
  return out;
}

}  // namespace qor::gfx
