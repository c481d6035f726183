// The arithmetic of the gradient, image, pixel-stream and video fills that
// does not need a canvas: gradient geometry, the displayed size of a fill and
// the image size hint, the EXIF orientation transform, source choice by
// width, and the frame time of a video.
#pragma once

#include <cstdint>
#include <optional>

#include <glm/mat3x3.hpp>
#include <glm/vec2.hpp>

#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/types/value_types.h"

namespace qor::designblocks {

// Start and end point of a linear gradient in the owner's box w × h.
struct LinearGradientGeometry {
  glm::vec2 start{0.0f, 0.0f};
  glm::vec2 end{0.0f, 0.0f};
};
LinearGradientGeometry linearGradientGeometry(const LinearGradient& props, float width, float height);

// Centre and radius of a radial gradient in the owner's box w × h; the
// radius is a fraction of the shorter side.
struct RadialGradientGeometry {
  glm::vec2 center{0.0f, 0.0f};
  float radius = 0.0f;
};
RadialGradientGeometry radialGradientGeometry(const RadialGradient& props, float width, float height);

// The x and y scale factors of a draw matrix (lengths of its first two
// columns), or nothing for a matrix with perspective or a factor that is not
// finite or at most 1/4096 in magnitude.
std::optional<glm::vec2> decomposeScale(const glm::mat3& matrix);

// The size at which a fill is shown in device pixels: the owner's frame size
// scaled by the draw matrix (when it decomposes) and by the absolute crop
// scale (when the owner has a crop).
glm::vec2 displayedFillSize(glm::vec2 frame, const glm::mat3& matrix, const types::Crop* crop);

// The image loader's size hint for a picture shown M device pixels on its
// longer side: 0 (no limit) outside the editor, with viewport culling off,
// or for M not above 0 (or not finite); otherwise the smallest power of two
// not below ceil(2 M), between 64 and 4096.
std::uint32_t imageSizeHint(float longerSide, bool editorRendering, bool viewportCulling);

// The narrowest source at least `width` wide, else the widest; nothing for
// an empty set.
std::optional<types::Source> chooseSourceForWidth(const types::SourceSet& set, std::uint32_t width);

// The on-screen width as an unsigned pixel count: negative, NaN and
// infinite widths give 0, widths beyond the range the largest count.
std::uint32_t pixelWidth(float width);

// The transform that turns a w × h picture stored with `orientation` upright;
// unknown values give the identity.
glm::mat3 exifOrientationTransform(types::ExifOrientation orientation, float width, float height);

// The container time (seconds) of a directly decoded video (GIF, animated
// PNG, Lottie) of duration D for the owner's local time T: trimmed range
// [D × offset, D × (offset + length)] (a trim of no length plays to the end,
// trim_window.h), speed applied, then looped or held at the ends. Zero,
// negative or non-finite durations, lengths and speeds give
// a neutral result (the range's start) instead of NaN.
double directVideoFrameTime(double duration, double localTime, float speed, bool looping, const Trim* trim);

// How often a looping medium has started again from its trimmed range's
// start by the owner's local time T (the range and speed of
// directVideoFrameTime): a change of the count is a jump back that whoever
// plays the medium's sound must follow. 0 for a medium that does not loop.
double mediaLoopCount(double duration, double localTime, float speed, bool looping, const Trim* trim);

// The index (0 … 15) of the cached thumbnail for media time m of a video of
// duration D; 0 for a duration that is not positive and finite.
std::uint32_t videoThumbnailIndex(double mediaTime, double duration);

}  // namespace qor::designblocks
