// A blurred, tinted, offset copy of the layer's alpha under the layer (or
// alone, for shadow-only).
#pragma once

#include <memory>

#include "engine/gfx/core/color4f.h"
#include "engine/gfx/effects/image_filter.h"

namespace qor::gfx {

class DropShadowImageFilter final : public ImageFilter {
 public:
  // Offsets and sigmas in user space; `color` unpremultiplied. Nothing for
  // non-finite values or negative sigmas.
  static std::shared_ptr<const DropShadowImageFilter> make(float dx, float dy, float sigmaX, float sigmaY,
                                                           const Color4f& color, bool shadowOnly,
                                                           std::shared_ptr<const ImageFilter> input = nullptr);
  std::optional<FilterResult> filter(const Pixmap& src, glm::ivec2 origin, const Matrix& ctm,
                                     const FilterRect& needed) const override;

 private:
  DropShadowImageFilter(float dx, float dy, float sx, float sy, const Color4f& c, bool only,
                        std::shared_ptr<const ImageFilter> input)
      : dx_(dx), dy_(dy), sigmaX_(sx), sigmaY_(sy), color_(c), shadowOnly_(only), input_(std::move(input)) {}
  float dx_, dy_, sigmaX_, sigmaY_;
  Color4f color_;
  bool shadowOnly_;
  std::shared_ptr<const ImageFilter> input_;
};

// Moves the layer by an offset given in user space.
class OffsetImageFilter final : public ImageFilter {
 public:
  static std::shared_ptr<const OffsetImageFilter> make(float dx, float dy, std::shared_ptr<const ImageFilter> input = nullptr);
  std::optional<FilterResult> filter(const Pixmap& src, glm::ivec2 origin, const Matrix& ctm,
                                     const FilterRect& needed) const override;

 private:
  OffsetImageFilter(float dx, float dy, std::shared_ptr<const ImageFilter> input)
      : dx_(dx), dy_(dy), input_(std::move(input)) {}
  float dx_, dy_;
  std::shared_ptr<const ImageFilter> input_;
};

}  // namespace qor::gfx
