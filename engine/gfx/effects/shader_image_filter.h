// Image filters that paint: a shader over the needed area, and the blend of
// two filter results.
#pragma once

#include <memory>
#include <optional>

#include "engine/gfx/core/blender.h"
#include "engine/gfx/core/gfx_fwd.h"
#include "engine/gfx/effects/image_filter.h"
#include "engine/gfx/core/path.h"

namespace qor::gfx {

class ShaderImageFilter final : public ImageFilter {
 public:
  // The shader (in user space) times `alpha`, over the needed pixels or
  // the crop. Nothing without a shader.
  static std::shared_ptr<const ShaderImageFilter> make(std::shared_ptr<const Shader> shader, float alpha = 1.0f,
                                                       std::optional<Rect> crop = std::nullopt);
  std::optional<FilterResult> filter(const Pixmap& src, glm::ivec2 origin, const Matrix& ctm,
                                     const FilterRect& needed) const override;

 private:
  ShaderImageFilter(std::shared_ptr<const Shader> s, float a, std::optional<Rect> crop)
      : shader_(std::move(s)), alpha_(a), crop_(crop) {}
  std::shared_ptr<const Shader> shader_;
  float alpha_;
  std::optional<Rect> crop_;
};

class BlendImageFilter final : public ImageFilter {
 public:
  // `foreground` blended onto `background` (null inputs are the layer
  // itself) over the union of both.
  static std::shared_ptr<const BlendImageFilter> make(std::shared_ptr<const Blender> blender,
                                                      std::shared_ptr<const ImageFilter> background,
                                                      std::shared_ptr<const ImageFilter> foreground);
  std::optional<FilterResult> filter(const Pixmap& src, glm::ivec2 origin, const Matrix& ctm,
                                     const FilterRect& needed) const override;

 private:
  BlendImageFilter(std::shared_ptr<const Blender> b, std::shared_ptr<const ImageFilter> bg,
                   std::shared_ptr<const ImageFilter> fg)
      : blender_(std::move(b)), background_(std::move(bg)), foreground_(std::move(fg)) {}
  std::shared_ptr<const Blender> blender_;
  std::shared_ptr<const ImageFilter> background_, foreground_;
};

}  // namespace qor::gfx
