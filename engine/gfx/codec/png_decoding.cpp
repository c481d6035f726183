#include "engine/gfx/codec/png_decoding.h"

#include <algorithm>
#include <array>
#include <climits>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <optional>

#include <png.h>

#include "engine/gfx/codec/decode_budget.h"
#include "engine/gfx/scale/resampling.h"
#include "engine/gfx/core/pixel_convert.h"
#include "engine/gfx/codec/png_chunks.h"
#include "engine/gfx/codec/png_fast_decoding.h"
#include "engine/gfx/codec/png_gamma_probe.h"
#include "engine/gfx/codec/png_row_target.h"
#include "engine/gfx/codec/reduced_decode.h"

namespace qor::gfx {

namespace {

using Bytes = std::span<const std::uint8_t>;

// The ancillary chunks libpng knows but the decode does not use; libpng
// skips them (and every unknown one) without reading them into memory. Of
// the colour chunks only gAMA and sRGB count (and tRNS for transparency).
constexpr png_byte kUnusedChunks[] = "bKGD\0cHRM\0eXIf\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0sBIT\0sCAL\0sPLT\0tEXt\0"
                                     "tIME\0zTXt";
constexpr int kUnusedChunkCount = 15;

// What libpng's reader takes per column beside the row target while a
// reduced image streams: its row and the row before it (8 bytes a pixel at
// 16 bits; it writes the transformed row into the target's).
constexpr std::uint64_t kLibpngRowBytesPerColumn = 2 * 8;

// What the gamma table of a file of a gamma of its own takes while it is
// made: the probe's file and pixels (of 16-bit samples, the larger) and the
// table.
constexpr std::uint64_t kGammaTableBytes = 256 * 256 * (2 + 4) + 65536 + 4096;

// libpng's error exit jumps back into runGuarded; nothing with a destructor
// lives between the jump point and the library calls.
struct PngState {
  png_structp png = nullptr;
  png_infop info = nullptr;
  Bytes bytes;
  std::size_t offset = 0;
  std::jmp_buf jump;
  char message[256] = {};

  ~PngState() {
    if (png != nullptr) png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
  }
};

[[noreturn]] void pngReadError(png_structp png, png_const_charp message) {
  auto* state = static_cast<PngState*>(png_get_error_ptr(png));
  std::snprintf(state->message, sizeof state->message, "%s", message != nullptr ? message : "libpng error");
  std::longjmp(state->jump, 1);
}

void pngReadWarning(png_structp, png_const_charp) {}

void readFromMemory(png_structp png, png_bytep out, std::size_t length) {
  auto* state = static_cast<PngState*>(png_get_io_ptr(png));
  if (length > state->bytes.size() - state->offset) png_error(png, "The PNG ends early.");
  std::memcpy(out, state->bytes.data() + state->offset, length);
  state->offset += length;
}

template <typename Body>
bool runGuarded(PngState& state, Body&& body) {
  if (setjmp(state.jump)) return false;
  return body();
}

// The header, read with the chunks the decode does not use skipped. Inside
// runGuarded.
bool readHeader(PngState& state, Bytes bytes) {
  state.bytes = bytes;
  state.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, pngReadError, pngReadWarning);
  if (state.png == nullptr) return false;
  state.info = png_create_info_struct(state.png);
  if (state.info == nullptr) return false;
  png_set_read_fn(state.png, &state, readFromMemory);
  png_set_benign_errors(state.png, 1);
  png_set_keep_unknown_chunks(state.png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
  png_set_keep_unknown_chunks(state.png, PNG_HANDLE_CHUNK_NEVER, kUnusedChunks, kUnusedChunkCount);
  png_read_info(state.png, state.info);
  return true;
}

// The header of `bytes`: their chunks checked, then read by libpng.
std::expected<std::unique_ptr<PngState>, std::string> openPng(Bytes bytes) {
  if (auto refused = checkPngChunks(bytes)) return std::unexpected("Could not read the PNG header: " + *refused);
  auto state = std::make_unique<PngState>();
  if (!runGuarded(*state, [&] { return readHeader(*state, bytes); })) {
    return std::unexpected(std::string("Could not read the PNG header: ") + state->message);
  }
  return state;
}

int clampedSide(png_uint_32 side) { return int(std::min<png_uint_32>(side, INT_MAX)); }

struct PngShape {
  int width = 0;
  int height = 0;
  bool interlaced = false;
};

PngShape shapeOf(const PngState& state) {
  return {clampedSide(png_get_image_width(state.png, state.info)),
          clampedSide(png_get_image_height(state.png, state.info)),
          png_get_interlace_type(state.png, state.info) != PNG_INTERLACE_NONE};
}

// How a picture of `shape` is reduced under `limits`. A decode that keeps
// its scale (DecodeLimits::keepJpegScale) takes the steps a JPEG's DCT
// scales take, a box of 2, 4 or 8 (or twice that when halved), whose size
// is at least maxSide; one that fits maxSide exactly takes the largest box
// that keeps that size each way, then the scaler.
PngReduction reductionFor(const PngShape& shape, const DecodeLimits& limits) {
  const PngReduction none{1, shape.width, shape.height};
  if (limits.maxSide <= 0) return none;
  const ScaledSize fitted = fitWithin(shape.width, shape.height, limits.maxSide);
  const auto boxed = [&](int step) {
    return PngReduction{step, BoxRowReducer::reducedSide(shape.width, step),
                        BoxRowReducer::reducedSide(shape.height, step)};
  };
  if (limits.keepJpegScale) {
    int step = largestStepKeeping(std::max(shape.width, shape.height), limits.maxSide);
    if (limits.halveJpegScale) step *= 2;
    if (step > 1) return boxed(step);
  }
  if (fitted.width == shape.width && fitted.height == shape.height) return none;
  int step = 1;
  while (step < BoxRowReducer::kMaxStep && boxed(step * 2).width >= fitted.width &&
         boxed(step * 2).height >= fitted.height) {
    step *= 2;
  }
  return PngReduction{step, fitted.width, fitted.height};
}

bool reducesTo(const PngShape& shape, const PngReduction& reduction) {
  return reduction.width != shape.width || reduction.height != shape.height;
}

// What libpng's row reader takes.
DecodePlan streamedPlan(const PngShape& shape, const PngReduction& reduction) {
  const std::uint64_t declared = pixelCount(shape.width, shape.height);
  DecodePlan plan{EncodedFormat::PNG, reduction.width, reduction.height, declared, saturatedBytes(declared, 4)};
  if (!reducesTo(shape, reduction)) return plan;
  const std::uint64_t target = PngRowTarget::bytesFor(shape.width, shape.height, reduction);
  if (shape.interlaced) {
    // Whole first, then reduced.
    plan.peakBytes = saturatedSum(saturatedBytes(declared, 4), target);
  } else {
    plan.workPixels = std::max(pixelCount(reduction.width, reduction.height), declared / kReducedWorkDivisor);
    plan.peakBytes = saturatedSum(target,
                                  saturatedBytes(std::uint64_t(shape.width), kLibpngRowBytesPerColumn));
  }
  return plan;
}

// How the decode reads the rows: the fast way where the file allows it and
// the budget holds what it takes, else libpng's row reader. Where the fast
// way fails on a file, libpng reads it when the budget holds what libpng
// takes (`libpngAllowed`).
struct PngRoute {
  DecodePlan plan;
  PngReduction reduction;
  std::optional<PngFastSource> fast;
  bool libpngAllowed = true;
};

// The fast way's plan: libpng's work but an interlaced file's, which is
// reduced as the rows come as well (a quarter of its pixels, the reduced
// ones at least), and the peak of what it holds.
DecodePlan fastPlan(const PngShape& shape, const PngFastSource& fast, const PngReduction& reduction,
                    const DecodePlan& streamed) {
  DecodePlan plan = streamed;
  const bool reduces = reducesTo(shape, reduction);
  if (shape.interlaced && reduces) {
    plan.workPixels = std::max(pixelCount(reduction.width, reduction.height),
                               pixelCount(shape.width, shape.height) / kReducedWorkDivisor);
  }
  plan.peakBytes = pngFastPeakBytes(fast, PngRowTarget::bytesFor(shape.width, shape.height, reduction), reduces);
  if (fast.ownGamma != 0) plan.peakBytes = saturatedSum(plan.peakBytes, kGammaTableBytes);
  return plan;
}

std::expected<PngRoute, std::string> routeFor(const PngShape& shape, std::optional<PngFastSource> fast,
                                              const DecodeLimits& limits) {
  const PngReduction reduction = reductionFor(shape, limits);
  auto streamed = withinBudget(streamedPlan(shape, reduction), limits);
  if (fast) {
    auto plan = withinBudget(fastPlan(shape, *fast, reduction, streamed ? *streamed : streamedPlan(shape, reduction)),
                             limits);
    if (plan) {
      if (limits.keepJpegScale) plan->step = reduction.step;
      return PngRoute{*plan, reduction, std::move(fast), streamed.has_value()};
    }
    // An interlaced file reduced takes less the fast way than libpng's: its
    // verdict is the fast way's.
    if (!streamed) return std::unexpected(shape.interlaced ? plan.error() : streamed.error());
  }
  if (!streamed) return std::unexpected(streamed.error());
  if (limits.keepJpegScale) streamed->step = reduction.step;
  return PngRoute{*streamed, reduction, std::nullopt, true};
}

// Whether the samples have an alpha or a transparent colour (a palette's
// alphas included): else every pixel is opaque.
bool hasAlpha(png_structp png, png_infop info) {
  return (png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
}

// Premultiplied BGRA, 8 bits, whatever the file holds. A file that names no
// colour space of its own (no gAMA or sRGB chunk; iCCP is not read) is sRGB
// at every bit depth, as browsers and viewers show it: its 16-bit samples
// are only scaled to 8 bits. A gAMA chunk's gamma is converted to sRGB's.
// Whether the rows have an alpha of their own (else every pixel is opaque
// and needs no premultiplying).
bool setTransforms(png_structp png, png_infop info) {
  const int colorType = png_get_color_type(png, info);
  const bool alpha = hasAlpha(png, info);
  png_set_expand(png);
  if ((colorType & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
  // The file's gamma, when it has none, is taken to be the output's.
  png_set_alpha_mode_fixed(png, PNG_ALPHA_PNG, PNG_DEFAULT_sRGB);
  if (png_get_bit_depth(png, info) == 16) png_set_scale_16(png);
  if (!alpha) png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
  png_set_bgr(png);
  return alpha;
}

// Inside runGuarded, with the header read. libpng writes into the
// target's rows.
bool readRows(PngState& state, const PngShape& shape, PngRowTarget& target) {
  png_structp png = state.png;
  const bool alpha = setTransforms(png, state.info);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, state.info);
  if (png_get_rowbytes(png, state.info) != std::size_t(shape.width) * 4) png_error(png, "Unexpected row layout.");
  if (target.reduces()) {
    for (int y = 0; y < shape.height; ++y) {
      std::uint8_t* row = target.row(y);
      png_read_row(png, row, nullptr);
      if (alpha) premultiplyRow(row, shape.width);
      target.rowDone(row);
    }
    return true;
  }
  for (int pass = 0; pass < passes; ++pass) {
    for (int y = 0; y < shape.height; ++y) png_read_row(png, target.row(y), nullptr);
  }
  if (!alpha) return true;
  for (int y = 0; y < shape.height; ++y) premultiplyRow(target.row(y), shape.width);
  return true;
}

// The sRGB gamma as libpng states it (1/2.2 in units of 1/100000).
constexpr png_fixed_point kSrgbGamma = 45455;

std::optional<PngSamples> samplesOf(int colorType) {
  switch (colorType) {
    case PNG_COLOR_TYPE_GRAY: return PngSamples::Grey;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return PngSamples::GreyAlpha;
    case PNG_COLOR_TYPE_RGB: return PngSamples::Rgb;
    case PNG_COLOR_TYPE_RGB_ALPHA: return PngSamples::Rgba;
    case PNG_COLOR_TYPE_PALETTE: return PngSamples::Palette;
    default: return std::nullopt;
  }
}

// The palette with the tRNS chunk's alphas (an index beyond both black and
// opaque, as libpng expands it), its colours through the layout's gamma
// table where it has one.
void readPalette(png_structp png, png_infop info, PngPixelLayout& layout) {
  const auto converted = [&](png_byte value) { return layout.gamma.empty() ? value : layout.gamma[value]; };
  png_bytep alphas = nullptr;
  int alphaCount = 0;
  png_color_16p key = nullptr;
  if (png_get_tRNS(png, info, &alphas, &alphaCount, &key) == 0) alphas = nullptr, alphaCount = 0;
  png_colorp colours = nullptr;
  int count = 0;
  if (png_get_PLTE(png, info, &colours, &count) == 0) count = 0;
  for (int i = 0; i < 256; ++i) {
    const unsigned a = alphas != nullptr && i < alphaCount ? alphas[i] : 255;
    const png_color c = i < count ? colours[i] : png_color{0, 0, 0};
    auto& entry = layout.palette[std::size_t(i)];
    entry = {premulByte(converted(c.blue), a), premulByte(converted(c.green), a), premulByte(converted(c.red), a),
             std::uint8_t(a)};
  }
}

// The transparent colour of grey or RGB samples, where the file has one.
std::optional<std::array<std::uint16_t, 3>> transparentColour(png_structp png, png_infop info) {
  png_bytep alphas = nullptr;
  int count = 0;
  png_color_16p key = nullptr;
  if (png_get_tRNS(png, info, &alphas, &count, &key) == 0 || key == nullptr) return std::nullopt;
  if ((png_get_color_type(png, info) & PNG_COLOR_MASK_COLOR) == 0) return std::array<std::uint16_t, 3>{key->gray, 0, 0};
  return std::array<std::uint16_t, 3>{key->red, key->green, key->blue};
}

// The file read the fast way, where that gives libpng's pixels: its image
// data whole in the file. A gamma of its own (libpng's: an sRGB chunk's
// where the file has one) is converted through its table, made before the
// decode (withGammaTable).
std::optional<PngFastSource> fastSourceOf(const PngState& state, const PngShape& shape) {
  png_structp png = state.png;
  png_infop info = state.info;
  const auto samples = samplesOf(png_get_color_type(png, info));
  png_fixed_point gamma = 0;
  if (!samples) return std::nullopt;
  auto data = locatePngImageData(state.bytes);
  if (!data) return std::nullopt;
  PngFastSource source{shape.width, shape.height, shape.interlaced,
                       PngPixelLayout{*samples, png_get_bit_depth(png, info)}, *data};
  if (png_get_gAMA_fixed(png, info, &gamma) != 0 && gamma != kSrgbGamma && gamma > 0) {
    source.ownGamma = std::uint32_t(gamma);
  }
  if (*samples == PngSamples::Palette) {
    readPalette(png, info, source.layout);
  } else if (*samples == PngSamples::Grey || *samples == PngSamples::Rgb) {
    source.layout.transparent = transparentColour(png, info);
  }
  return source;
}

// What libpng's reader makes of every colour sample of `depth` bits in a
// file of `gamma`: the probe of every value (png_gamma_probe.h) decoded
// with the decoder's transforms. Empty where that is the samples as they
// are (a gamma near sRGB's, which libpng leaves); nothing when memory runs
// out.
std::optional<std::vector<std::uint8_t>> gammaTable(std::uint32_t gamma, int depth) {
  const bool deep = depth == 16;
  std::vector<std::uint8_t> probe;
  try {
    probe = pngGammaProbe(gamma, deep);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  auto opened = openPng(probe);
  if (!opened) return std::nullopt;
  PngState& state = **opened;
  const PngShape shape = shapeOf(state);
  auto target = PngRowTarget::make(shape.width, shape.height, PngReduction{1, shape.width, shape.height}, {});
  if (!target || !runGuarded(state, [&] { return readRows(state, shape, *target); })) return std::nullopt;
  const Bitmap pixels = std::move(*target).result();
  std::vector<std::uint8_t> table(deep ? 65536 : 256);
  bool asTheyAre = true;
  for (int y = 0; y < shape.height; ++y) {
    for (int x = 0; x < shape.width; ++x) {
      const unsigned value = pngGammaProbeValue(x, y);
      table[value] = pixels.data()[std::size_t(y) * pixels.rowBytes() + std::size_t(x) * 4];
      asTheyAre = asTheyAre && table[value] == (deep ? scaledSample16(value >> 8, value & 0xff) : value);
    }
  }
  if (asTheyAre) table.clear();
  return table;
}

// The fast way's source with its gamma table, and its palette converted
// through it; false when memory runs out.
bool withGammaTable(const PngState& state, PngFastSource& source) {
  if (source.ownGamma == 0) return true;
  auto table = gammaTable(source.ownGamma, source.layout.bitDepth);
  if (!table) return false;
  source.layout.gamma = std::move(*table);
  if (source.layout.samples == PngSamples::Palette) readPalette(state.png, state.info, source.layout);
  return true;
}

// A whole interlaced picture reduced as a streamed one is; by the scaler
// alone as it was whole.
std::expected<Bitmap, std::string> reducedWhole(Bitmap whole, const PngReduction& reduction,
                                                const CubicResampler& downscale) {
  if (reduction.step == 1) {
    auto scaled = scalePixels(whole.pixmap(), reduction.width, reduction.height, downscale);
    if (!scaled) return std::unexpected("Out of memory for the PNG's reduced pixels.");
    return std::move(*scaled);
  }
  auto target = PngRowTarget::make(whole.width(), whole.height(), reduction, downscale);
  if (!target) return std::unexpected("Out of memory for the PNG's reduced pixels.");
  for (int y = 0; y < whole.height(); ++y) target->rowDone(whole.data() + std::size_t(y) * whole.rowBytes());
  return std::move(*target).result();
}

}  // namespace

std::expected<EncodedInfo, std::string> pngInfo(Bytes bytes) {
  auto state = openPng(bytes);
  if (!state) return std::unexpected(state.error());
  const PngShape shape = shapeOf(**state);
  return EncodedInfo{EncodedFormat::PNG, shape.width, shape.height};
}

std::expected<DecodePlan, std::string> planPng(Bytes bytes, const DecodeLimits& limits) {
  auto state = openPng(bytes);
  if (!state) return std::unexpected(state.error());
  const PngShape shape = shapeOf(**state);
  auto route = routeFor(shape, fastSourceOf(**state, shape), limits);
  if (!route) return std::unexpected(route.error());
  DecodePlan plan = route->plan;
  plan.opaque = !hasAlpha((*state)->png, (*state)->info);
  return plan;
}

std::expected<Bitmap, std::string> decodePng(Bytes bytes, const DecodeLimits& limits) {
  auto opened = openPng(bytes);
  if (!opened) return std::unexpected(opened.error());
  PngState& state = **opened;
  const PngShape shape = shapeOf(state);
  auto route = routeFor(shape, fastSourceOf(state, shape), limits);
  if (!route) return std::unexpected(route.error());
  const PngReduction& reduction = route->reduction;
  if (route->fast) {
    if (!withGammaTable(state, *route->fast)) {
      if (!route->libpngAllowed) return std::unexpected("Out of memory for the PNG's gamma table.");
    } else if (auto fast = decodePngFast(bytes, *route->fast, reduction, limits.downscale)) {
      return std::move(*fast);
    } else if (!route->libpngAllowed) {
      return std::unexpected("Could not decode the PNG: its image data does not inflate to its rows.");
    }
  }
  // An interlaced picture has no final row before its last pass in
  // libpng's reader: it is whole first.
  const PngReduction streamed = shape.interlaced ? PngReduction{1, shape.width, shape.height} : reduction;
  auto target = PngRowTarget::make(shape.width, shape.height, streamed, limits.downscale);
  if (!target) return std::unexpected("Out of memory for the PNG's pixels.");
  if (!runGuarded(state, [&] { return readRows(state, shape, *target); })) {
    return std::unexpected(std::string("Could not decode the PNG: ") + state.message);
  }
  if (!shape.interlaced || !reducesTo(shape, reduction)) return std::move(*target).result();
  return reducedWhole(std::move(*target).result(), reduction, limits.downscale);
}

}  // namespace qor::gfx
