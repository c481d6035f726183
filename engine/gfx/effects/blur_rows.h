// The Gaussian blur of effect pictures (three box passes per axis, edges
// mirrored) worked out a band of rows at a time: rows come from a source as
// the passes need them and leave for a sink in order, once blurred; each
// vertical pass holds only the rows it still reads, so a blur of a large
// picture takes a few megabytes beside its source and sink instead of
// copies of the whole picture. Every pass runs the arithmetic of the
// picture-wide passes in the same order, so the pixels are those of a
// blur of the whole picture, bit for bit. Where the rows a blur reads at
// once would take more than two copies of the picture (a sigma near the
// picture's height), it works on two such copies instead.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "engine/gfx/core/bitmap.h"
#include "engine/gfx/core/color4f.h"
#include "engine/gfx/effects/image.h"
#include "engine/gfx/effects/masked_blur.h"
#include "engine/gfx/core/pixmap.h"

namespace qor::gfx {

// Writes row `y` (0 at the top of the part) of the source into `row`,
// `width` premultiplied colours. Called from several threads at once, for
// different rows; each row once, and again for the mix of a masked blur
// (the sink has not yet been given it).
using ReadBlurRow = std::function<void(int y, Color4f* row)>;
// Takes the blurred rows [y0, y1), `width` colours each, one after the
// other; called in order, from the calling thread.
using WriteBlurRows = std::function<void(int y0, int y1, const Color4f* rows)>;

// What is blurred: a part of `size` pixels at `origin` of a picture of
// `extent` pixels (as EffectImage places it); sigmas per axis (an axis
// below 0.5 or not finite left alone, capped at twice the picture's larger
// side); with `mix`, the blurred rows are mixed with the source's by its
// blurred share, as applyMaskedBlur does.
struct RowBlur {
  glm::ivec2 size{0, 0};
  glm::ivec2 origin{0, 0};
  glm::ivec2 extent{0, 0};
  float sigmaX = 0.0f;
  float sigmaY = 0.0f;
  const MaskedBlur* mix = nullptr;
  // The rows of a band; 0 takes about a megapixel's (16 to 256 rows).
  int bandRows = 0;
  // Works on two copies of the whole picture whatever the sigmas, as blurs
  // whose sigma reaches across most of it do: the passes over the whole
  // picture, against which the banded ones are held.
  bool wholePicture = false;

  // The blur of `blur` over `image`'s place, mixed as applyMaskedBlur mixes
  // (none for the uniform blur).
  static RowBlur of(const MaskedBlur& blur, glm::ivec2 size, glm::ivec2 origin, glm::ivec2 extent);
};

// Runs the blur from `read` to `write`.
void blurRows(const RowBlur& blur, const ReadBlurRow& read, const WriteBlurRows& write);

// The bytes blurRows holds while it runs, beside what its source and sink
// hold.
std::uint64_t blurRowsMemory(const RowBlur& blur);

// The blur over premultiplied BGRA pixels (the drawing surfaces' own form)
// in place, each row read as EffectImage::fromPixmap reads it and written
// as EffectImage::toBitmap writes it; false, with nothing changed, for
// pixels of another form.
bool blurPixelsInPlace(const RowBlur& blur, const Pixmap& pixels);

// The blur of `image` (placed as the image is) into a new N32 premultiplied
// bitmap as toBitmap writes it; nothing when its memory cannot be had.
std::optional<Bitmap> blurToBitmap(const RowBlur& blur, const EffectImage& image);

}  // namespace qor::gfx
