// An image that is a part of a larger picture, cut at whole pixels: its
// pixel (0, 0) is pixel `origin` of the picture, whose pixel space
// `pictureToLocal` places in user space. A raster canvas samples the part
// where it samples the whole picture, so that a part and the whole draw the
// same pixels however far from the picture's origin the part lies.
#pragma once

#include <glm/vec2.hpp>

#include "engine/gfx/core/matrix.h"

namespace qor::gfx {

struct PicturePart {
  Matrix pictureToLocal;
  glm::ivec2 origin{0, 0};

  // The image's pixel space in user space.
  Matrix imageToLocal() const { return pictureToLocal * Matrix::translate(float(origin.x), float(origin.y)); }
  // Device pixels of the picture, from `toPicture` (device to the
  // picture's pixels), to the image's pixels: moved by whole pixels alone.
  Matrix toImage(const Matrix& toPicture) const {
    return Matrix::translate(-float(origin.x), -float(origin.y)) * toPicture;
  }
};

}  // namespace qor::gfx
