/*
 * Pure functions that turn fill props, matrices and media times into sizes, transforms, source
 * choices and frame times. They keep no state, and most of them map unusable input such as NaN or
 * zero to a plain fallback, so callers needn't check first. The size helpers build on
 * decomposeScale, and both playback functions share playedTime so that the frame shown and the
 * loop count follow the same range and speed.
 */
#include "engine/designblocks/blocks/fills/fill_maths.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

#include "engine/designblocks/base/trim_window.h"
#include "engine/model/designblocks/timing_components.h"

namespace qor::designblocks {

LinearGradientGeometry linearGradientGeometry(const LinearGradient& props, float width, float height) {
  return {{props.startPointX * width, props.startPointY * height}, {props.endPointX * width, props.endPointY * height}};
}

// The centre scales with each side on its own, the radius with the shorter one: in a 200 × 100 box
// a radius of 0.5 gives 50, so the gradient stays a circle.
RadialGradientGeometry radialGradientGeometry(const RadialGradient& props, float width, float height) {
  const float shorter = height < width ? height : width;
  return {{props.centerPointX * width, props.centerPointY * height}, props.radius * shorter};
}

std::optional<glm::vec2> decomposeScale(const glm::mat3& m) {
  // Column-major: m[column][row]; the bottom row holds the perspective.
  if (m[0][2] != 0.0f || m[1][2] != 0.0f || m[2][2] != 1.0f) return std::nullopt;
  // A column's length ignores rotation and sign, so a mirrored matrix gives the same positive
  // factors as an unmirrored one.
  const float sx = glm::length(glm::vec2{m[0][0], m[0][1]});
  const float sy = glm::length(glm::vec2{m[1][0], m[1][1]});
  constexpr float kMin = 1.0f / 4096.0f;
  if (!std::isfinite(sx) || !std::isfinite(sy) || sx <= kMin || sy <= kMin) return std::nullopt;
  return glm::vec2{sx, sy};
}

// A matrix that doesn't decompose leaves the frame size unscaled instead of failing, and the crop
// still applies. The crop scale is made absolute because a negative factor would turn the size
// negative.
glm::vec2 displayedFillSize(glm::vec2 frame, const glm::mat3& matrix, const types::Crop* crop) {
  glm::vec2 size = frame;
  if (const auto scale = decomposeScale(matrix)) size *= *scale;
  if (crop != nullptr) size *= glm::vec2{std::fabs(crop->scaleX), std::fabs(crop->scaleY)};
  return size;
}

// Shown 300 pixels long, a picture wants 600 and gets 1024. Rounding to powers of two keeps the
// hint unchanged through small zoom steps: every length above 256 and up to 512 gives 1024.
std::uint32_t imageSizeHint(float longerSide, bool editorRendering, bool viewportCulling) {
  if (!editorRendering || !viewportCulling || !(longerSide > 0.0f) || !std::isfinite(longerSide)) return 0;
  const double wanted = std::ceil(2.0 * static_cast<double>(longerSide));
  if (wanted <= 32.0) return 64;
  // The cap comes before the cast, so a huge length can't overflow the unsigned conversion.
  if (wanted > 4096.0) return 4096;
  return std::bit_ceil(static_cast<std::uint32_t>(wanted));
}

// The first match is the narrowest only because the set runs from narrow to wide; the last element
// serves as the widest for the same reason.
std::optional<types::Source> chooseSourceForWidth(const types::SourceSet& set, std::uint32_t width) {
  if (set.empty()) return std::nullopt;
  for (const auto& source : set) {
    if (source.width >= width) return source;
  }
  return *set.rbegin();
}

std::uint32_t pixelWidth(float width) {
  // Written as a negated comparison so that NaN, which fails every comparison, also ends here.
  if (!(width > 0.0f)) return 0;
  if (!(width < 4294967296.0f)) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(width);
}

glm::mat3 exifOrientationTransform(types::ExifOrientation orientation, float w, float h) {
  // Each matrix maps a stored point (x, y) to its upright place; columns are
  // the images of x, y and the translation.
  using types::ExifOrientation;
  // For Right with w = 4 and h = 3, the stored point (1, 0) goes to (0, 3). The four cases that
  // swap x and y also swap the sides, so the upright picture is h wide and w high.
  switch (orientation) {
    case ExifOrientation::Up:
      return glm::mat3(1.0f);
    case ExifOrientation::Down:  // (w - x, h - y)
      return glm::mat3(-1.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f, w, h, 1.0f);
    case ExifOrientation::Left:  // (h - y, x)
      return glm::mat3(0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 0.0f, h, 0.0f, 1.0f);
    case ExifOrientation::Right:  // (y, w - x)
      return glm::mat3(0.0f, -1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, w, 1.0f);
    case ExifOrientation::UpMirrored:  // (w - x, y)
      return glm::mat3(-1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, w, 0.0f, 1.0f);
    case ExifOrientation::DownMirrored:  // (x, h - y)
      return glm::mat3(1.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f, h, 1.0f);
    case ExifOrientation::LeftMirrored:  // (y, x)
      return glm::mat3(0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    case ExifOrientation::RightMirrored:  // (h - y, w - x)
      return glm::mat3(0.0f, -1.0f, 0.0f, -1.0f, 0.0f, 0.0f, h, w, 1.0f);
  }
  return glm::mat3(1.0f);
}

namespace {

// The trimmed range [start, start + length) of a medium of duration D, and
// the owner's local time T at the medium's speed; non-finite or negative
// values are 0.
struct PlayedTime {
  double start = 0.0;
  double length = 0.0;
  double t = 0.0;
};

// With a duration of 10, an offset of 0.2, a played trim length of 0.5, speed 2 and local time 4,
// this gives start 2, length 5 and t 8. The time isn't wrapped or clamped here; that is left to
// the callers.
PlayedTime playedTime(double duration, double localTime, float speed, const Trim* trim) {
  const double d = std::isfinite(duration) && duration > 0.0 ? duration : 0.0;
  PlayedTime played{0.0, d, 0.0};
  if (trim != nullptr) {
    played.start = d * trim->offset;
    played.length = d * playedTrimLength(*trim);
  }
  if (!std::isfinite(played.start) || played.start < 0.0) played.start = 0.0;
  if (!std::isfinite(played.length) || played.length < 0.0) played.length = 0.0;
  // An unusable speed counts as normal speed, not as 0, so the medium keeps moving.
  const double rate = std::isfinite(speed) && speed > 0.0f ? static_cast<double>(speed) : 1.0;
  played.t = std::isfinite(localTime) ? localTime * rate : 0.0;
  return played;
}

}  // namespace

// Continuing the numbers of playedTime, looping gives 8 mod 5 = 3 and so second 5 of the medium;
// without looping, t is held at 5 and the result is second 7.
double directVideoFrameTime(double duration, double localTime, float speed, bool looping, const Trim* trim) {
  const PlayedTime played = playedTime(duration, localTime, speed, trim);
  double t = played.t;
  if (looping && played.length > 0.0) {
    t = std::fmod(t, played.length);
  } else if (t < 0.0) {
    t = 0.0;
  } else {
    t = std::min(t, played.length);
  }
  return played.start + t;
}

double mediaLoopCount(double duration, double localTime, float speed, bool looping, const Trim* trim) {
  const PlayedTime played = playedTime(duration, localTime, speed, trim);
  // The length test also keeps the division below from dividing by zero. With t 8 and length 5 the
  // count is 1.
  if (!looping || !(played.length > 0.0) || !(played.t > 0.0)) return 0.0;
  return std::floor(played.t / played.length);
}

std::uint32_t videoThumbnailIndex(double mediaTime, double duration) {
  if (!(duration > 0.0) || !std::isfinite(duration) || !std::isfinite(mediaTime)) return 0;
  // Adding 0.5 before the cast rounds to the nearest of 16 evenly spaced thumbnails: 11 s of 30 s
  // gives 6.0, so index 6. At the very end the value is 15.5, which the minimum below brings back
  // to 15.
  const double position = mediaTime / duration * 15.0 + 0.5;
  if (!(position > 0.0)) return 0;
  return static_cast<std::uint32_t>(std::min(position, 15.0));
}

}  // namespace qor::designblocks
