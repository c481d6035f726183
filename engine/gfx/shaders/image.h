// Images as patterns: tiled in x and y, sampled nearest or bilinear, placed
// by the local matrix (image pixel space to user space).
#pragma once

#include <memory>
#include <optional>

#include "engine/gfx/scale/image.h"
#include "engine/gfx/core/picture_part.h"
#include "engine/gfx/core/sampling.h"
#include "engine/gfx/shaders/shader.h"

namespace qor::gfx {

class ImageShader final : public Shader {
 public:
  // Nothing without an image or when the image cannot be decoded.
  static std::shared_ptr<const ImageShader> make(std::shared_ptr<const Image> image, TileMode tileX, TileMode tileY,
                                                 const SamplingOptions& sampling, const Matrix& local = Matrix());
  // The image as `part` of a picture (its local matrix part.imageToLocal()).
  static std::shared_ptr<const ImageShader> make(std::shared_ptr<const Image> image, TileMode tileX, TileMode tileY,
                                                 const SamplingOptions& sampling, const PicturePart& part);
  const std::shared_ptr<const Image>& image() const { return image_; }
  TileMode tileX() const { return tileX_; }
  TileMode tileY() const { return tileY_; }
  const SamplingOptions& sampling() const { return sampling_; }
  // Where the image was made as a part of a picture.
  const std::optional<PicturePart>& part() const { return part_; }

 private:
  ImageShader(std::shared_ptr<const Image> image, const Pixmap& pixels, TileMode tx, TileMode ty,
              const SamplingOptions& sampling, const Matrix& local)
      : Shader(local), image_(std::move(image)), pixels_(pixels), tileX_(tx), tileY_(ty), sampling_(sampling) {}
  Color4f evaluate(glm::vec2 p) const override;
  // The premultiplied pixel at integer coordinates after tiling; transparent
  // outside under Decal.
  Color4f texel(int x, int y) const;

  std::shared_ptr<const Image> image_;
  Pixmap pixels_;
  TileMode tileX_, tileY_;
  SamplingOptions sampling_;
  std::optional<PicturePart> part_;
};

}  // namespace qor::gfx
