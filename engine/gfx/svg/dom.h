// SVG documents: parsed once, sized by their root element's width and
// height, rasterised at any size.
#pragma once

#include <expected>
#include <memory>
#include <span>
#include <string>

#include "engine/gfx/core/gfx_fwd.h"
#include "engine/gfx/codec/image_decoding.h"

namespace qor::gfx {

class SvgDom {
 public:
  // Parses the text after inlining its class styles and passing it
  // through the engine's limits and the budget of `limits`
  // (sanitizer.h). Embedded data-URI images are available to the
  // document; nothing else is fetched. An error text for empty, unparsable
  // or refused data.
  static std::expected<std::shared_ptr<SvgDom>, std::string> make(std::span<const std::uint8_t> bytes,
                                                                  const DecodeLimits& limits = {});
  ~SvgDom();

  // The root's width and height in pixels at 96 per inch; 0 for units that
  // cannot be converted (em, ex) and for percentages without a viewBox.
  float width() const { return width_; }
  float height() const { return height_; }

  // The document drawn into `width` x `height` pixels (scaled from its own
  // size). Nothing for a size below 1, a document without size, or a size
  // at which its geometry (SanitizedSvg::reach) would reach beyond what the
  // drawing library holds (cairo_draw::kFixedPointReach). Text that would
  // be drawn larger than kSvgMaxGlyphPixels makes the document rasterise at
  // the size that keeps it within, then scale up.
  std::shared_ptr<Image> rasterize(int width, int height) const;
  // Draws the document at its own size into `canvas` under the canvas's
  // matrix, rasterised at the device resolution (with the same bounds on
  // text and geometry).
  void render(Canvas& canvas) const;

 private:
  struct Impl;
  struct RasterSize {
    int width, height;
  };
  SvgDom() = default;
  RasterSize rasterSize(int width, int height) const;
  std::shared_ptr<Image> draw(int width, int height) const;
  std::unique_ptr<Impl> impl_;
  float width_ = 0;
  float height_ = 0;
  // Its largest text's font size, and how far its geometry reaches from
  // its origin, in document pixels.
  double largestText_ = 0;
  double reach_ = 0;
};

// The largest glyph, in device pixels, the renderer is given: its cost per
// glyph grows steeply with the size (here about 0.6 ms at 256 pixels, 2.5 ms
// at 8192, 10 ms at 16384 and 20 ms at 10^5).
inline constexpr double kSvgMaxGlyphPixels = 8192;

// Pixels of a root length: `value` in the unit numbered as the SVG DOM
// numbers them (1 number, 2 percentage, 3 em, 4 ex, 5 px, 6 cm, 7 mm, 8 in,
// 9 pt, 10 pc); `viewBoxSide` is the viewBox's width or height, or nothing
// without a viewBox. Unsupported units print "Unsupported unit type: <n>"
// to standard error and give 0.
float svgLengthToPixels(float value, int unit, const float* viewBoxSide);

}  // namespace qor::gfx
