/*
 * Computes the camera's projection, reported zoom, viewport offset and framing from plain values,
 * keeping no state between calls. computeFramingTarget does the largest part: it screens the
 * input, fits the box into the space left by paddings and insets, limits the zoom, and only then
 * places the centre, because the offsets in scene units depend on the final zoom.
 */
#include "engine/designblocks/camera/camera_maths.h"

#include <algorithm>
#include <cmath>

namespace qor::editor {

namespace {

// NaN and infinity fail the first test, so a value that passes can be used as a divisor.
bool usable(float value) { return std::isfinite(value) && value > 0.0f; }

float finiteOr(float value, float fallback) { return std::isfinite(value) ? value : fallback; }

}  // namespace

glm::mat4 getCameraProjection(const designblocks::Camera& camera) {
  const float zoom = camera.zoomLevel;
  const float halfWidth = camera.resolution.width / 2.0f;
  const float halfHeight = camera.resolution.height / 2.0f;
  // The depth terms of an orthographic projection from 0.1 to 1000 in single
  // precision: 2 / 999.9 and -1000.1 / 999.9.
  const float depthScale = 2.0f / (1000.0f - 0.1f);
  const float depthOffset = -(1000.0f + 0.1f) / (1000.0f - 0.1f);
  glm::mat4 m(0.0f);
  m[0] = glm::vec4(zoom, 0.0f, 0.0f, 0.0f);
  m[1] = glm::vec4(0.0f, zoom, 0.0f, 0.0f);
  m[2] = glm::vec4(0.0f, 0.0f, depthScale, 0.0f);
  m[3] = glm::vec4(halfWidth, halfHeight, depthOffset, 1.0f);
  return m;
}

float designUnitZoomFactor(types::DesignUnit unit, float dpi) {
  if (!usable(dpi)) return 1.0f;
  switch (unit) {
    case types::DesignUnit::Inch:
      return dpi;
    case types::DesignUnit::Millimeter:
      return dpi / 25.4f;
    default:
      return 1.0f;
  }
}

float designUnitZoomLevel(float cameraZoom, types::DesignUnit unit, float dpi) {
  return cameraZoom / designUnitZoomFactor(unit, dpi);
}

glm::vec2 viewportCenterOffset(const designblocks::Camera& camera, const EdgeInsets& insets) {
  if (!usable(camera.zoomLevel) || !usable(camera.pixelRatio)) return {0.0f, 0.0f};
  // Pixel ratio turns logical pixels into output pixels, and the zoom turns those into design
  // units. A left inset of 100 with ratio 2 and zoom 4 moves the centre by 100 * 0.5 * 0.5 = 25.
  const float scale = camera.pixelRatio / camera.zoomLevel;
  const glm::vec2 offset{(finiteOr(insets[0], 0.0f) - finiteOr(insets[2], 0.0f)) * 0.5f * scale,
                         (finiteOr(insets[1], 0.0f) - finiteOr(insets[3], 0.0f)) * 0.5f * scale};
  if (!std::isfinite(offset.x) || !std::isfinite(offset.y)) return {0.0f, 0.0f};
  return offset;
}

float pageTitleSpace(bool inStack, types::StackAxis axis, bool spacingInScreenspace, float spacing) {
  if (!inStack || axis != types::StackAxis::Vertical || !spacingInScreenspace || !std::isfinite(spacing)) {
    return 24.0f;
  }
  const float t = spacing - 16.0f;
  // A spacing of 10 gives 16, the least space kept, and a spacing of 20 gives 18.
  if (t < 8.0f) return 16.0f + std::max(t, 0.0f) / 2.0f;
  return 24.0f;
}

FramingTarget computeFramingTarget(const FramingInput& input) {
  const float width = finiteOr(input.camera.resolution.width, 0.0f);
  const float height = finiteOr(input.camera.resolution.height, 0.0f);
  const float z0 = input.camera.zoomLevel;
  const float rho = usable(input.camera.pixelRatio) ? input.camera.pixelRatio : 1.0f;
  auto pad = [](const EdgeInsets& e, int i) { return finiteOr(e[i], 0.0f); };

  if (!std::isfinite(input.minX) || !std::isfinite(input.minY) || !std::isfinite(input.maxX) ||
      !std::isfinite(input.maxY)) {
    return FramingTarget{0.0, 0.0, 1.0};
  }

  const float sizeX = std::fabs(input.maxX - input.minX);
  const float sizeY = std::fabs(input.maxY - input.minY);
  const float centerX = input.minX + sizeX / 2.0f;
  const float centerY = input.minY + sizeY / 2.0f;
  float fitX = sizeX;
  float fitY = sizeY;

  // When this is false, gaps and spacing become 0 and the stack corrections below are skipped.
  const bool stacked = input.stacked && input.stack.gaps >= 1 && usable(input.stack.spacing);
  const float sigma = usable(input.stack.worldScale) ? input.stack.worldScale : 1.0f;
  const float gaps = stacked ? static_cast<float>(input.stack.gaps) : 0.0f;
  const float spacing = stacked ? input.stack.spacing : 0.0f;
  const bool vertical = input.stack.vertical;

  // The gaps of a stacked scene are drawn at the current zoom; they do not
  // count towards the size to fit.
  if (stacked && input.isScene && usable(z0)) {
    // The gaps' length in design units at the current zoom. Two gaps of 10 at ratio 2, zoom 0.5
    // and scale 1 take 2 * 2 * 10 / 0.5 = 80, so a height of 1080 leaves 1000 to fit.
    const float gapLength = gaps * rho * spacing / (z0 * sigma);
    if (vertical) {
      fitY = std::max(fitY - gapLength, 0.0f);
    } else {
      fitX = std::max(fitX - gapLength, 0.0f);
    }
  }

  float left = pad(input.paddings, 0) + pad(input.insets, 0);
  float top = pad(input.paddings, 1) + pad(input.insets, 1);
  float right = pad(input.paddings, 2) + pad(input.insets, 2);
  float bottom = pad(input.paddings, 3) + pad(input.insets, 3);
  const float title = finiteOr(input.titleSpace, 0.0f);
  top += title;
  if (stacked && input.isScene) {
    // The gaps keep their length on screen at any zoom, so they are reserved like padding, half at
    // each end: two gaps of 10 at scale 1 add 10 to both sides.
    const float half = gaps * spacing / sigma * 0.5f;
    if (vertical) {
      top += half;
      bottom += half;
    } else {
      left += half;
      right += half;
    }
  }

  float zoom = 1.0f;
  if (fitX != 0.0f && fitY != 0.0f) {
    // The smaller ratio lets the box fit both ways. Paddings larger than the output make it
    // negative, and the lower limit below then takes over.
    zoom = std::min((width - rho * (left + right)) / fitX, (height - rho * (top + bottom)) / fitY);
  }
  if (!std::isfinite(zoom)) zoom = 1.0f;
  zoom = std::max(zoom, 0.0001f);

  float shift = 0.0f;
  if (stacked && usable(z0)) {
    // The change in length of one gap between the current and the new zoom. From zoom 0.5 to 1,
    // with ratio 1, spacing 10 and scale 1, it is -10. The page at index 2 has two gaps before it
    // and moves by -20, while a scene's centre moves by half the change of all gaps.
    const float delta = (1.0f / zoom - 1.0f / z0) * rho * spacing / sigma;
    if (input.isScene) {
      shift = delta * gaps / 2.0f;
    } else if (input.stack.index > 0) {
      shift = delta * static_cast<float>(input.stack.index);
    }
  }
  const float shiftX = vertical ? 0.0f : shift;
  const float shiftY = vertical ? shift : 0.0f;

  const float x = centerX + shiftX - rho * (pad(input.paddings, 0) - pad(input.paddings, 2)) / (2.0f * zoom);
  // With y pointing down, subtracting the title raises the centre and so draws the block lower. A
  // title of 24 at ratio 1 and zoom 2 moves the centre by 24 / 4 = 6.
  const float y = centerY + shiftY - rho * (title + pad(input.paddings, 1) - pad(input.paddings, 3)) / (2.0f * zoom);
  if (!std::isfinite(x) || !std::isfinite(y)) return FramingTarget{0.0, 0.0, 1.0};
  return FramingTarget{x, y, zoom};
}

}  // namespace qor::editor
