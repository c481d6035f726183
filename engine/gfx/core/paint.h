// How a draw looks: colour or shader, fill or stroke, antialiasing, blender,
// path effect and image filter.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/gfx/core/blender.h"
#include "engine/gfx/core/color4f.h"
#include "engine/gfx/core/gfx_fwd.h"
#include "engine/gfx/core/spot_color_info.h"
#include "engine/gfx/core/stroke_style.h"

namespace qor::gfx {

class PathEffect;
class ImageFilter;

class Paint {
 public:
  enum class Style : std::uint8_t { Fill, Stroke, StrokeAndFill };

  Paint() = default;
  explicit Paint(const Color4f& color) : color_(color) {}

  // Unpremultiplied; opaque black by default. Setting a colour drops a
  // colour lookup.
  const Color4f& color() const { return color_; }
  void setColor(const Color4f& color) {
    color_ = color;
    lookup_ = nullptr;
  }
  void setColor(ColorARGB argb) { setColor(Color4f::fromARGB(argb)); }
  float alphaf() const { return color_.a; }
  void setAlphaf(float a) { color_.a = a; }
  // The alpha as a byte, as layer paints carry it (alpha = byte / 255).
  void setAlpha(std::uint8_t a) { color_.a = a / 255.0f; }

  // A deferred spot colour: drawing uses the record's fallback colour with
  // this paint's alpha.
  const ColorLookup& colorLookup() const { return lookup_; }
  void setColorLookup(ColorLookup lookup) { lookup_ = std::move(lookup); }

  // Off by default.
  bool isAntiAlias() const { return antiAlias_; }
  void setAntiAlias(bool aa) { antiAlias_ = aa; }

  Style style() const { return style_; }
  void setStyle(Style s) { style_ = s; }
  const StrokeStyle& stroke() const { return stroke_; }
  StrokeStyle& stroke() { return stroke_; }
  void setStrokeWidth(float w) { stroke_.width = w; }
  void setStrokeCap(StrokeCap c) { stroke_.cap = c; }
  void setStrokeJoin(StrokeJoin j) { stroke_.join = j; }
  void setStrokeMiter(float m) { stroke_.miterLimit = m; }

  const std::shared_ptr<const Shader>& shader() const { return shader_; }
  void setShader(std::shared_ptr<const Shader> s) { shader_ = std::move(s); }
  // Null blends source-over.
  const std::shared_ptr<const Blender>& blender() const { return blender_; }
  void setBlender(std::shared_ptr<const Blender> b) { blender_ = std::move(b); }
  void setBlendMode(BlendMode mode) { blender_ = Blender::mode(mode); }
  const std::shared_ptr<const PathEffect>& pathEffect() const { return pathEffect_; }
  void setPathEffect(std::shared_ptr<const PathEffect> e) { pathEffect_ = std::move(e); }
  const std::shared_ptr<const ImageFilter>& imageFilter() const { return imageFilter_; }
  void setImageFilter(std::shared_ptr<const ImageFilter> f) { imageFilter_ = std::move(f); }

  // The colour a draw uses where no shader is set (the lookup's fallback,
  // if any, with this paint's alpha), unpremultiplied.
  Color4f effectiveColor() const;

 private:
  Color4f color_{0, 0, 0, 1};
  ColorLookup lookup_;
  bool antiAlias_ = false;
  Style style_ = Style::Fill;
  StrokeStyle stroke_;
  std::shared_ptr<const Shader> shader_;
  std::shared_ptr<const Blender> blender_;
  std::shared_ptr<const PathEffect> pathEffect_;
  std::shared_ptr<const ImageFilter> imageFilter_;
};

}  // namespace qor::gfx
