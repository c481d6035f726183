#include "engine/gfx/png_decoding.h"

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <optional>

#include <png.h>

#include "engine/gfx/decode_budget.h"
#include "engine/gfx/image_scale.h"
#include "engine/gfx/pixel_convert.h"
#include "engine/gfx/png_chunks.h"

namespace qor::gfx {

namespace {

using Bytes = std::span<const std::uint8_t>;

// The ancillary chunks libpng knows but the decode does not use; libpng
// skips them (and every unknown one) without reading them into memory. Of
// the colour chunks only gAMA and sRGB count (and tRNS for transparency).
constexpr png_byte kUnusedChunks[] = "bKGD\0cHRM\0eXIf\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0sBIT\0sCAL\0sPLT\0tEXt\0"
                                     "tIME\0zTXt";
constexpr int kUnusedChunkCount = 15;

// What the libpng reader and the rows beside it take per column while a
// reduced image streams: libpng's row and the row before it (8 bytes a
// pixel at 16 bits), and the scaler's rows (libpng writes the transformed
// row into the scaler's).
std::uint64_t streamedBytesPerColumn(int height, int reducedHeight) {
  return 2 * 8 + RowScaler::bytesPerColumn(height, reducedHeight);
}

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

// Whether the decode streams rows into a reduced size.
bool streams(const PngShape& shape, const DecodePlan& plan) {
  return !shape.interlaced && (plan.width != shape.width || plan.height != shape.height);
}

std::expected<DecodePlan, std::string> planFor(const PngShape& shape, const DecodeLimits& limits) {
  const std::uint64_t declared = pixelCount(shape.width, shape.height);
  const ScaledSize size = limits.maxSide > 0 ? fitWithin(shape.width, shape.height, limits.maxSide)
                                             : ScaledSize{shape.width, shape.height};
  DecodePlan plan{EncodedFormat::PNG, size.width, size.height, declared, saturatedBytes(declared, 4)};
  if (plan.width != shape.width || plan.height != shape.height) {
    const std::uint64_t reduced = saturatedBytes(pixelCount(size.width, size.height), 4);
    if (shape.interlaced) {
      plan.peakBytes = saturatedBytes(declared, 4) + reduced;
    } else {
      plan.workPixels = std::max(pixelCount(size.width, size.height), declared / kReducedWorkDivisor);
      plan.peakBytes =
          reduced + saturatedBytes(std::uint64_t(shape.width), streamedBytesPerColumn(shape.height, size.height));
    }
  }
  return withinBudget(plan, limits);
}

// Premultiplied BGRA, 8 bits, whatever the file holds. A file that names no
// colour space of its own (no gAMA or sRGB chunk; iCCP is not read) is sRGB
// at every bit depth, as browsers and viewers show it: its 16-bit samples
// are only scaled to 8 bits. A gAMA chunk's gamma is converted to sRGB's.
// Whether the rows have an alpha of their own (else every pixel is opaque
// and needs no premultiplying).
bool setTransforms(png_structp png, png_infop info) {
  const int colorType = png_get_color_type(png, info);
  const bool alpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  png_set_expand(png);
  if ((colorType & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
  // The file's gamma, when it has none, is taken to be the output's.
  png_set_alpha_mode_fixed(png, PNG_ALPHA_PNG, PNG_DEFAULT_sRGB);
  if (png_get_bit_depth(png, info) == 16) png_set_scale_16(png);
  if (!alpha) png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
  png_set_bgr(png);
  return alpha;
}

void premultiplyRow(std::uint8_t* p, int width) {
  for (int x = 0; x < width; ++x, p += 4) {
    const unsigned a = p[3];
    if (a == 255) continue;
    p[0] = premulByte(p[0], a);
    p[1] = premulByte(p[1], a);
    p[2] = premulByte(p[2], a);
  }
}

// Where the rows go: the whole picture, or a scaler, into whose rows libpng
// writes them.
struct RowTarget {
  Bitmap* whole = nullptr;
  RowScaler* scaler = nullptr;
};

// Inside runGuarded, with the header read.
bool readRows(PngState& state, const PngShape& shape, const RowTarget& target) {
  png_structp png = state.png;
  const bool alpha = setTransforms(png, state.info);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, state.info);
  if (png_get_rowbytes(png, state.info) != std::size_t(shape.width) * 4) png_error(png, "Unexpected row layout.");
  if (target.scaler != nullptr) {
    for (int y = 0; y < shape.height; ++y) {
      std::uint8_t* row = target.scaler->nextRow();
      png_read_row(png, row, nullptr);
      if (alpha) premultiplyRow(row, shape.width);
      target.scaler->addRow(row);
    }
    return true;
  }
  Bitmap& whole = *target.whole;
  for (int pass = 0; pass < passes; ++pass) {
    for (int y = 0; y < shape.height; ++y) png_read_row(png, whole.data() + std::size_t(y) * whole.rowBytes(), nullptr);
  }
  if (!alpha) return true;
  for (int y = 0; y < shape.height; ++y) premultiplyRow(whole.data() + std::size_t(y) * whole.rowBytes(), shape.width);
  return true;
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
  return planFor(shapeOf(**state), limits);
}

std::expected<Bitmap, std::string> decodePng(Bytes bytes, const DecodeLimits& limits) {
  auto opened = openPng(bytes);
  if (!opened) return std::unexpected(opened.error());
  PngState& state = **opened;
  const PngShape shape = shapeOf(state);
  auto plan = planFor(shape, limits);
  if (!plan) return std::unexpected(plan.error());
  std::optional<Bitmap> whole;
  std::optional<RowScaler> scaler;
  RowTarget target;
  if (streams(shape, *plan)) {
    scaler = RowScaler::make(shape.width, shape.height, plan->width, plan->height, limits.downscale);
    if (!scaler) return std::unexpected("Out of memory for the PNG's pixels.");
    target.scaler = &*scaler;
  } else {
    whole = Bitmap::allocate(ImageInfo::makeN32Premul(shape.width, shape.height));
    if (!whole) return std::unexpected("Out of memory for the PNG's pixels.");
    target.whole = &*whole;
  }
  if (!runGuarded(state, [&] { return readRows(state, shape, target); })) {
    return std::unexpected(std::string("Could not decode the PNG: ") + state.message);
  }
  if (scaler) return std::move(scaler->result());
  if (plan->width == shape.width && plan->height == shape.height) return std::move(*whole);
  // Interlaced: scaled once it is whole.
  auto scaled = scalePixels(whole->pixmap(), plan->width, plan->height, limits.downscale);
  if (!scaled) return std::unexpected("Out of memory for the PNG's reduced pixels.");
  return std::move(*scaled);
}

}  // namespace qor::gfx
