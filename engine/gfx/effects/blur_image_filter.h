// Gaussian blur of a layer, with a choice of what lies beyond its edges and
// an optional crop.
#pragma once

#include <memory>
#include <optional>

#include "engine/gfx/effects/image_filter.h"
#include "engine/gfx/core/path.h"
#include "engine/gfx/core/sampling.h"

namespace qor::gfx {

// What a blur computes: every channel, or alpha alone.
enum class BlurChannels { All, AlphaOnly };

class BlurImageFilter final : public ImageFilter {
 public:
  // Standard deviations in user space (scaled by the matrix). Beyond the
  // input's edges (or the crop's, when given) pixels continue by `tile`:
  // Decal is transparent, Clamp repeats the edge pixels, Mirror and Repeat
  // reflect or repeat the content. Nothing for negative or non-finite
  // sigmas.
  static std::shared_ptr<const BlurImageFilter> make(float sigmaX, float sigmaY, TileMode tile = TileMode::Decal,
                                                     std::shared_ptr<const ImageFilter> input = nullptr,
                                                     std::optional<Rect> crop = std::nullopt);

  std::optional<FilterResult> filter(const Pixmap& src, glm::ivec2 origin, const Matrix& ctm,
                                     const FilterRect& needed) const override;

  // Blurs `in` in device space with the device sigmas; the tile domain is
  // `domain`, the output covers `out`. With AlphaOnly only the alpha is
  // blurred and the colour channels of the result are 0.
  static std::optional<FilterResult> blur(const FilterResult& in, float sigmaX, float sigmaY, TileMode tile,
                                          const FilterRect& domain, const FilterRect& out,
                                          BlurChannels channels = BlurChannels::All);

 private:
  BlurImageFilter(float sx, float sy, TileMode tile, std::shared_ptr<const ImageFilter> input, std::optional<Rect> crop)
      : sigmaX_(sx), sigmaY_(sy), tile_(tile), input_(std::move(input)), crop_(crop) {}
  float sigmaX_, sigmaY_;
  TileMode tile_;
  std::shared_ptr<const ImageFilter> input_;
  std::optional<Rect> crop_;
};

}  // namespace qor::gfx
