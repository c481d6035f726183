// Reading encoded images: format detection, header sizes and decoding into
// premultiplied BGRA pixels. Decoding never ends the process: the libraries'
// error paths come back as error texts.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "engine/gfx/core/bitmap.h"
#include "engine/gfx/scale/resampling.h"

namespace qor::gfx {

enum class EncodedFormat : std::uint8_t { Unknown, PNG, JPEG, WebP, GIF, BMP, TGA };

struct EncodedInfo {
  EncodedFormat format = EncodedFormat::Unknown;
  int width = 0;
  int height = 0;
};

// The decode budget. It is judged from the header, before any pixel memory
// is taken: an image whose decoding would need more is refused
// (decompression bombs).
struct DecodeLimits {
  // The pixels the decoder produces and works through: the declared size,
  // except that a Huffman-coded JPEG counts at the size it is decoded at
  // (its data holds every block, so a short file cannot declare long work).
  std::uint64_t maxPixels = std::uint64_t(32) << 20;
  // The memory a decode takes at its peak: the decoded pixels (4 bytes
  // each) and the buffers the format's decoder keeps for the whole image
  // (the coefficients of a progressive JPEG, the canvas of a GIF, the
  // picture of a lossless WebP).
  std::uint64_t maxBytes = std::uint64_t(256) << 20;
  // The frames of an animated image: a GIF, animated PNG or Lottie
  // animation with more is refused.
  std::uint64_t maxFrames = 10000;
  // The drawing items of a Lottie animation (its shapes, the copies its
  // repeaters make and the layers of every use of a precomposition), about
  // 2 KiB and a few microseconds a frame each in the animation library.
  std::uint64_t maxLottieItems = 100000;
  // The dashes a Lottie stroke's dash pattern may cut its outlines into
  // (their length bounded from above): the library cuts the whole outline,
  // drawn or not, about 150 bytes a dash.
  std::uint64_t maxLottieDashes = 1000000;
  // The points (vertices) of the outlines a Lottie animation builds in a
  // frame: each outline's, once for the outline and once for every fill
  // and stroke that paints it, times the copies its repeaters and the uses
  // of its precompositions make; about 50 bytes and 150 ns each in the
  // animation library.
  std::uint64_t maxLottiePoints = 1000000;
  // The length in pixels of the outlines a Lottie animation rasterises in a
  // frame (bounded from above: each outline's at the largest scale its
  // transforms, its parents' and its precompositions' take, once for every
  // fill and stroke that paints it, times its copies): the library's
  // rasteriser walks every pixel row and column an outline spans, inside
  // the frame or not, about 0.1 ns each.
  std::uint64_t maxLottieOutlineLength = 100000000;
  // The layers a Lottie animation defines, its precompositions' included,
  // as its text gives them (lottie/layer_count.h): an animation of more is
  // refused before any of it is parsed.
  std::uint64_t maxLottieLayers = 10000;
  // The elements of an SVG document, those of the SVG images it embeds
  // included: the renderer keeps about 1.7 KiB of every element and takes
  // some 10 microseconds to draw a plain shape.
  std::uint64_t maxSvgElements = 100000;
  // The characters of text an SVG document draws, every <use> instance
  // counted again (from 30 microseconds a character at small sizes to
  // several hundred at the largest glyphs the drawing allows), and the
  // characters of one run of text: the renderer lays out a text element's
  // characters as one line through its child elements, up to one placed
  // anew by its own x or y, at a cost that grows with the square of its
  // length (a run of 1,000 characters about 0.1 s at small sizes, 2 s at
  // the largest; of 500, a quarter of that).
  std::uint64_t maxSvgTextLength = 10000;
  std::uint64_t maxSvgTextRun = 500;
  // When above 0, formats that can decode reduced (JPEG by 1/2, 1/4, 1/8;
  // WebP and PNG to any size) decode to the smallest size whose larger side
  // is at least this (WebP and PNG to the size whose larger side is this,
  // fitWithin of resampling.h), and a JPEG further down (to 1/8) while the
  // budget needs it. At 0 an image decodes at its declared size or not at
  // all. A PNG or WebP decoded reduced counts a quarter of its declared
  // pixels as work (the reduced pixels at least): it is resampled as it is
  // decoded and never held at full size (but a lossless WebP's own picture,
  // which counts at full size).
  int maxSide = 0;
  // With maxSide: a gfx::Image of a JPEG takes the size of the DCT scale it
  // decodes at (at least maxSide on its longer side), where it would
  // otherwise be resampled to the size that fits maxSide exactly; a PNG
  // takes the same step's box means (png_decoding.h), each pixel the mean
  // of a block of 2, 4 or 8 pixels each way (of the stored picture, for one
  // its EXIF orientation turns), its sides rounded up as the DCT scale
  // rounds them.
  bool keepJpegScale = false;
  // With keepJpegScale: a PNG gives the box means of twice the step. A JPEG
  // gives the first level of the mipmaps (Mipmaps::build) of the scale
  // maxSide asks for, the pixels a drawing of at most half that scale
  // samples, without the scale's own: the next DCT
  // scale's decode, which is that level as near as makes no difference; at
  // 1/8, which has no next, and for chroma of a quarter of the luma's width
  // or height (4:1:1), which the next scale repeats over four pixels, the
  // 2 x 2 average of that decode (the budget not
  // reducing it further, and to at least 2 x 2 pixels), made from its rows
  // as they decode.
  bool halveJpegScale = false;
  // The filter a PNG is reduced with.
  CubicResampler downscale{};
};

// The share of its declared pixels that a PNG or WebP decoded reduced counts
// as work (DecodeLimits::maxSide).
inline constexpr std::uint64_t kReducedWorkDivisor = 4;

// What decoding an image takes under some limits, from its header.
struct DecodePlan {
  EncodedFormat format = EncodedFormat::Unknown;
  // The size of the decoded pixels.
  int width = 0;
  int height = 0;
  // What the budget counts (see DecodeLimits).
  std::uint64_t workPixels = 0;
  std::uint64_t peakBytes = 0;
  // Whether the header says that every pixel is opaque: a JPEG, and a PNG
  // of grey or RGB samples without a transparent colour.
  bool opaque = false;
  // The stored pixels each decoded pixel covers each way, counted from the
  // top left, for a decode that keeps its scale's steps
  // (DecodeLimits::keepJpegScale); 1 for one at the stored size or scaled
  // to fit exactly. Where a side is not a multiple of the step, the last
  // pixel covers less, or nothing is left of the remainder.
  int step = 1;
  // Whether the decode is a JPEG's scale halved with its pairs taken from
  // the upright picture's first pixels: along a side that the upright
  // picture takes last first, the pairs then start one scaled pixel into
  // the stored picture where its scale has an odd number of them.
  bool pairedUpright = false;
};

// The format by the leading bytes.
EncodedFormat detectFormat(std::span<const std::uint8_t> bytes);
// Sizes and pixels below are those of the picture upright: a JPEG, PNG or
// WebP is turned by its EXIF orientation (exif_orientation.h).
// The format and size from the header, without decoding pixels.
std::expected<EncodedInfo, std::string> readEncodedInfo(std::span<const std::uint8_t> bytes);
// What decoding `bytes` under `limits` takes; an error when the header does
// not read or the budget does not allow it (the error decodeImage gives).
std::expected<DecodePlan, std::string> planDecode(std::span<const std::uint8_t> bytes, const DecodeLimits& limits);
// All pixels, premultiplied BGRA, within the budget of `limits`.
std::expected<Bitmap, std::string> decodeImage(std::span<const std::uint8_t> bytes, const DecodeLimits& limits = {});

}  // namespace qor::gfx
