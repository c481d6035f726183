#include "engine/gfx/cairo/gradient_strip.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <utility>

#include <glm/geometric.hpp>

#include "engine/gfx/core/bitmap.h"
#include "engine/gfx/shaders/gradient.h"
#include "engine/gfx/scale/image.h"
#include "engine/gfx/core/paint.h"
#include "engine/gfx/cairo/surface.h"

namespace qor::gfx {

namespace {

// A turned strip's pixels step by at most this many levels of a colour
// channel, so that a viewer that picks the nearest of them is within half
// of it; a strip along a pixel axis has one pixel for each of the
// picture's, which viewers interpolate.
constexpr int kTurnedStep = 2;
// At most this many strip pixels to a picture's pixel.
constexpr int kMostPerPixel = 8;
// A gradient runs along a pixel axis where across the area's whole extent
// on the other axis its colour changes by at most this much of what it
// changes from one pixel to the next along the strip.
constexpr float kAcrossDrift = 0.05f;

// Where the strip lies on the picture's pixels: `along` is the direction in
// which the gradient runs, `across` the other, and the area covers
// [alongFirst, alongLast] of the one and [acrossFirst, acrossLast] of the
// other.
struct StripPlace {
  glm::vec2 along{1.0f, 0.0f};
  glm::vec2 across{0.0f, 1.0f};
  float alongFirst = 0.0f;
  float alongLast = 0.0f;
  float acrossFirst = 0.0f;
  float acrossLast = 0.0f;
  // The strip is a column of the image (the gradient runs more up or down
  // than sideways), else a row.
  bool column = false;
  // It runs along the picture's x or y axis.
  bool upright = false;
};

std::optional<StripPlace> placeOf(const GradientShader& gradient, const Rect& area, const Matrix& areaToPixels) {
  const auto pixelsToGradient = (areaToPixels * gradient.localMatrix()).invert();
  if (!pixelsToGradient) return std::nullopt;
  // How far along the gradient's axis one pixel's step in x and in y goes:
  // the direction in which its colour changes on the picture's pixels.
  const glm::vec2 axis = gradient.endPoint() - gradient.startPoint();
  const glm::vec2 steps{glm::dot(pixelsToGradient->mapVector({1, 0}), axis),
                        glm::dot(pixelsToGradient->mapVector({0, 1}), axis)};
  const float length = glm::length(steps);
  if (!(length > 0.0f) || !std::isfinite(length)) return std::nullopt;
  StripPlace place;
  place.along = steps / length;
  const Rect covered = areaToPixels.mapRect(area);
  // Along a pixel axis the strip runs rightwards or downwards, whichever
  // way the gradient does.
  if (std::abs(steps.y) * covered.height() <= kAcrossDrift * std::abs(steps.x)) {
    place.along = {1.0f, 0.0f};
    place.upright = true;
  } else if (std::abs(steps.x) * covered.width() <= kAcrossDrift * std::abs(steps.y)) {
    place.along = {0.0f, 1.0f};
    place.upright = true;
  }
  place.column = std::abs(place.along.y) > std::abs(place.along.x);
  place.across = place.column ? glm::vec2{place.along.y, -place.along.x} : glm::vec2{-place.along.y, place.along.x};
  const std::array<glm::vec2, 4> corners{
      areaToPixels.mapPoint({area.left, area.top}), areaToPixels.mapPoint({area.right, area.top}),
      areaToPixels.mapPoint({area.left, area.bottom}), areaToPixels.mapPoint({area.right, area.bottom})};
  place.alongFirst = place.acrossFirst = std::numeric_limits<float>::infinity();
  place.alongLast = place.acrossLast = -std::numeric_limits<float>::infinity();
  for (const glm::vec2 corner : corners) {
    const float a = glm::dot(corner, place.along);
    const float b = glm::dot(corner, place.across);
    place.alongFirst = std::min(place.alongFirst, a);
    place.alongLast = std::max(place.alongLast, a);
    place.acrossFirst = std::min(place.acrossFirst, b);
    place.acrossLast = std::max(place.acrossLast, b);
  }
  if (!std::isfinite(place.alongLast - place.alongFirst) || !std::isfinite(place.acrossLast - place.acrossFirst)) {
    return std::nullopt;
  }
  return place;
}

// The largest step of a colour channel from one pixel of the strip to the
// next.
int largestStep(const Pixmap& strip) {
  const int count = std::max(strip.width(), strip.height());
  int largest = 0;
  for (int i = 1; i < count; ++i) {
    const std::uint8_t* a = strip.width() > 1 ? strip.row(0) + 4 * (i - 1) : strip.row(i - 1);
    const std::uint8_t* b = strip.width() > 1 ? strip.row(0) + 4 * i : strip.row(i);
    for (int c = 0; c < 4; ++c) largest = std::max(largest, std::abs(int(a[c]) - int(b[c])));
  }
  return largest;
}

// The strip at `perPixel` of its pixels to each of the picture's along it,
// its first on a whole one; nothing when it would be longer than a surface
// takes or memory runs out.
std::optional<GradientStrip> drawStrip(const Paint& paint, const StripPlace& place, const Matrix& areaToPixels,
                                       int perPixel) {
  const float scale = float(perPixel);
  const float first = std::floor(place.alongFirst * scale);
  const float pixels = std::ceil(place.alongLast * scale) - first;
  if (!(pixels >= 1.0f && pixels <= float(Surface::kMaxSide))) return std::nullopt;
  // From the image's pixels to the picture's: along the strip a pixel is
  // 1 / perPixel of the picture's, across the image's one pixel spans the
  // area.
  const glm::vec2 step = place.along / scale;
  const glm::vec2 span = place.across * (place.acrossLast - place.acrossFirst);
  const glm::vec2 origin = place.along * (first / scale) + place.across * place.acrossFirst;
  const Matrix imageToPixels = place.column ? Matrix::makeAll(span.x, step.x, origin.x, span.y, step.y, origin.y)
                                            : Matrix::makeAll(step.x, span.x, origin.x, step.y, span.y, origin.y);
  const auto pixelsToArea = areaToPixels.invert();
  const auto pixelsToImage = imageToPixels.invert();
  auto surface = Surface::makeRaster(place.column ? 1 : int(pixels), place.column ? int(pixels) : 1);
  if (!pixelsToArea || !pixelsToImage || !surface) return std::nullopt;
  Canvas& canvas = *surface->getCanvas();
  canvas.setMatrix(*pixelsToImage * areaToPixels);
  canvas.drawPaint(paint);
  auto image = Image::makeFromBitmap(surface->detachPixels());
  if (!image) return std::nullopt;
  return GradientStrip{std::move(image), *pixelsToArea * imageToPixels};
}

}  // namespace

std::optional<GradientStrip> makeGradientStrip(const Paint& paint, const Rect& area, const Matrix& areaToPixels) {
  const auto* gradient = dynamic_cast<const GradientShader*>(paint.shader().get());
  if (gradient == nullptr || gradient->type() != GradientShader::Type::Linear || paint.blender() ||
      paint.imageFilter() || area.isEmpty() || areaToPixels.hasPerspective()) {
    return std::nullopt;
  }
  const auto place = placeOf(*gradient, area, areaToPixels);
  if (!place) return std::nullopt;
  auto strip = drawStrip(paint, *place, areaToPixels, 1);
  if (!strip || place->upright || strip->image->bitmap() == nullptr) return strip;
  // Turned on the picture: fine enough that a viewer drawing it without
  // interpolation shows the gradient within a level or so.
  const int step = largestStep(strip->image->bitmap()->pixmap());
  const int perPixel = std::min(kMostPerPixel, (step + kTurnedStep - 1) / kTurnedStep);
  if (perPixel <= 1) return strip;
  auto finer = drawStrip(paint, *place, areaToPixels, perPixel);
  return finer ? std::move(finer) : std::move(strip);
}

}  // namespace qor::gfx
