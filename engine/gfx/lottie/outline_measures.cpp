#include "engine/gfx/lottie/outline_measures.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace qor::gfx::lottie_content {

namespace {

// The point of a list of points ("v", "i" or "o" of a path) at `index`, as
// the library reads it: the first two numbers of an array, 0 for one it
// lacks; (0, 0) where there is no point. Anything else counts at the
// largest magnitude it holds, on both axes.
std::pair<double, double> pointAt(const Json* points, rapidjson::SizeType index) {
  if (!points || !points->IsArray() || index >= points->Size()) return {0, 0};
  const Json& point = (*points)[index];
  if (point.IsArray()) {
    double xy[2] = {0, 0};
    bool plain = true;
    for (rapidjson::SizeType k = 0; k < point.Size() && k < 2; ++k) {
      plain = plain && point[k].IsNumber();
      if (point[k].IsNumber()) xy[k] = point[k].GetDouble();
    }
    if (plain) return {xy[0], xy[1]};
  }
  const double most = largestWithin(point, 8);
  return {most, most};
}

// The length of a path value's control polygon, which no curve of it is
// longer than: from each vertex to its out tangent's end, on to the next
// vertex's in tangent's end and to that vertex, the last back to the first
// when the path is closed.
double controlPolygonLength(const Json& path) {
  const Json* vertices = member(path, "v");
  if (!vertices || !vertices->IsArray() || vertices->Size() == 0) return 0;
  const Json* in = member(path, "i");
  const Json* out = member(path, "o");
  const Json* closed = member(path, "c");
  const rapidjson::SizeType count = vertices->Size();
  const rapidjson::SizeType segments = closed && closed->IsBool() && closed->GetBool() ? count : count - 1;
  const auto distance = [](double x, double y) { return std::sqrt(x * x + y * y); };
  double length = 0;
  for (rapidjson::SizeType k = 0; k < segments; ++k) {
    const auto [x0, y0] = pointAt(vertices, k);
    const auto [x1, y1] = pointAt(vertices, (k + 1) % count);
    const auto [ox, oy] = pointAt(out, k);
    const auto [ix, iy] = pointAt(in, (k + 1) % count);
    length += distance(ox, oy) + distance(x1 + ix - x0 - ox, y1 + iy - y0 - oy) + distance(ix, iy);
  }
  return length;
}

}  // namespace

// The longest outline a path property takes: its still value or that of a
// keyframe's start or end, times how far its easing runs past them (a path
// between two others is no longer than the two together, weighted by how
// far it lies from each).
double pathLength(const Json* property) {
  const Json* k = property ? member(*property, "k") : nullptr;
  if (!k) return 0;
  if (!k->IsArray()) return controlPolygonLength(*k);
  double longest = 0;
  for (const Json& keyframe : k->GetArray()) {
    if (!keyframe.IsObject()) continue;
    double low = 0, high = 1;
    if (const Json* o = member(keyframe, "o")) addEasing(o, low, high);
    if (const Json* in = member(keyframe, "i")) addEasing(in, low, high);
    const double reach = std::max(std::abs(low) + std::abs(1 - low), std::abs(high) + std::abs(1 - high));
    for (const char* end : {"s", "e"}) {
      const Json* value = member(keyframe, end);
      if (!value || !value->IsArray()) continue;
      for (const Json& path : value->GetArray()) longest = std::max(longest, times(reach, controlPolygonLength(path)));
    }
  }
  return longest;
}

// More than the length of a shape's outline at any time: rectangles and
// ellipses by their largest size, stars by their points and radii, paths by
// their control polygons.
double outlineLength(const Json& shape) {
  const Json* type = member(shape, "ty");
  if (isString(type, "rc") || isString(type, "el")) return 4 * largest(member(shape, "s"));
  if (isString(type, "sr")) {
    const double radius = largest(member(shape, "or")) + largest(member(shape, "ir"));
    return times(4 * std::max(1.0, largest(member(shape, "pt"))), radius);
  }
  return isString(type, "sh") ? pathLength(member(shape, "ks")) : 0;
}

// At least how much a transform ("ks" of a layer, "tr" of a group) may
// magnify what it holds: its largest scale (never counted below 1) and its
// skew, which stretches by up to 1 + |tan| of its angle (without bound
// where the angle runs through a right angle).
double transformScale(const Json* transform) {
  if (!transform) return 1;
  double scale = std::max(1.0, largest(member(*transform, "s")) / 100);
  const Range skew = propertyRange(member(*transform, "sk"));
  if (skew.any) {
    constexpr double kDegree = 3.14159265358979323846 / 180;
    // The right angles where the tangent has no bound lie between the bands.
    const double band = std::floor((skew.low - 90) / 180);
    if (band != std::floor((skew.high - 90) / 180) || !std::isfinite(skew.low) || !std::isfinite(skew.high)) {
      return HUGE_VAL;
    }
    scale *= 1 + std::max(std::abs(std::tan(skew.low * kDegree)), std::abs(std::tan(skew.high * kDegree)));
  }
  return scale;
}

// The longest list of vertices among a path property's still value and
// its keyframes' start and end values.
double pathVertices(const Json* property) {
  const Json* k = property ? member(*property, "k") : nullptr;
  if (!k) return 0;
  double most = 0;
  const auto take = [&](const Json& path) {
    if (const Json* v = member(path, "v"); v && v->IsArray()) most = std::max(most, double(v->Size()));
  };
  if (!k->IsArray()) {
    take(*k);
    return most;
  }
  for (const Json& keyframe : k->GetArray()) {
    take(keyframe);
    for (const char* end : {"s", "e"}) {
      const Json* value = member(keyframe, end);
      if (!value || !value->IsArray()) continue;
      for (const Json& path : value->GetArray()) take(path);
    }
  }
  return most;
}

// The points (vertices) of a shape's outline as the library builds it:
// a path's vertices, a rectangle's corners (twice when rounded), an
// ellipse's four quarters, a star's points and inner points or a polygon's
// corners, as many as its count reaches.
double outlinePoints(const Json& shape) {
  const Json* type = member(shape, "ty");
  if (isString(type, "sh")) return pathVertices(member(shape, "ks"));
  if (isString(type, "rc")) return 8;
  if (isString(type, "el")) return 4;
  if (isString(type, "sr")) {
    const double count = std::max(1.0, largest(member(shape, "pt")));
    const Json* kind = member(shape, "sy");
    return kind && kind->IsNumber() && kind->GetDouble() == 2 ? count : 2 * count;
  }
  return 0;
}

}  // namespace qor::gfx::lottie_content
