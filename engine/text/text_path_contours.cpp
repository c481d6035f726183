/*
 * Turns SVG path data into contours that can be looked up by distance. The parsed path is scaled
 * to the frame before it is measured, so lengths and distances are in frame units rather than
 * those of the path data. Lookup then wraps a distance into the total, walks the contours to the
 * one that holds it and asks that contour for position and tangent.
 */
#include "engine/text/text_path_contours.h"

#include <algorithm>
#include <cmath>

#include "engine/gfx/pathops/contour_measure.h"
#include "engine/gfx/core/path.h"
#include "engine/gfx/pathops/reverse.h"
#include "engine/gfx/svg/path.h"

namespace qor::text {

namespace {

constexpr float kShortestPath = 1e-6f;

gfx::Matrix fitMatrixOf(const gfx::Path& path, float width, float height) {
  const gfx::Rect bounds = path.bounds();
  const float boundsWidth = bounds.right - bounds.left;
  const float boundsHeight = bounds.bottom - bounds.top;
  // A straight horizontal or vertical path has a side of zero, which would divide by zero here;
  // such a side is only moved.
  const float sx = boundsWidth > kShortestPath ? width / boundsWidth : 1.0f;
  const float sy = boundsHeight > kShortestPath ? height / boundsHeight : 1.0f;
  // The translation applies first: with bounds from 10 to 60 and width 100, x = 60 moves to 50 and
  // scales by 2 to 100.
  return gfx::Matrix::scale(sx, sy) * gfx::Matrix::translate(-bounds.left, -bounds.top);
}

}  // namespace

gfx::Matrix makePathFitMatrix(std::string_view svgPath, float width, float height) {
  auto parsed = gfx::parseSvgPathData(svgPath);
  if (!parsed) return gfx::Matrix();
  return fitMatrixOf(parsed.value(), width, height);
}

std::optional<TextPathContours> buildTextOnPathContours(std::string_view svgPath, bool flipped, float width,
                                                        float height) {
  auto parsed = gfx::parseSvgPathData(svgPath);
  if (!parsed) return std::nullopt;
  const gfx::Path& path = parsed.value();
  const gfx::Matrix fit = fitMatrixOf(path, width, height);
  const gfx::Path fitted = fit.mapPath(flipped ? gfx::reversedPath(path) : path);
  TextPathContours measured;
  gfx::ContourMeasureIter contours(fitted, false, 1.0f);
  while (std::unique_ptr<gfx::ContourMeasure> contour = contours.next()) {
    measured.totalLength += contour->length();
    measured.contours.push_back(std::move(contour));
  }
  if (measured.contours.empty() || !(measured.totalLength >= kShortestPath)) return std::nullopt;
  return measured;
}

std::optional<PointOnPath> pointOnPathAt(const TextPathContours& path, float distance) {
  const float total = path.totalLength;
  if (path.contours.empty() || !(total >= kShortestPath) || !std::isfinite(distance)) return std::nullopt;
  // fmod keeps the sign of the distance, so with a total of 100, -10 stays -10 and becomes 90
  // below. The total itself maps to 0.
  float s = std::fmod(distance, total);
  if (s < 0.0f) s += total;
  float before = 0.0f;
  std::size_t index = 0;
  // Stops before the last contour, which takes whatever remains despite rounding in the sums. With
  // contours of 30 and 70, distance 50 is 20 into the second, while exactly 30 is the end of the
  // first.
  for (; index + 1 < path.contours.size(); ++index) {
    const float length = path.contours[index]->length();
    if (before + length >= s) break;
    before += length;
  }
  const gfx::ContourMeasure& contour = *path.contours[index];
  const float local = std::max(std::min(contour.length(), s - before), 0.0f);
  PointOnPath point;
  if (!contour.getPosTan(local, &point.position, &point.tangent)) return std::nullopt;
  return point;
}

}  // namespace qor::text
