// The values of a Lottie animation's JSON as the animation library reads
// them: members, strings and numbers, and the extreme values an animated
// property takes over its keyframes and their easing. Used to judge an
// animation before the library sees it.
#pragma once

#include <algorithm>
#include <cmath>
#include <string_view>

#include <rapidjson/document.h>

namespace qor::gfx::lottie_content {

using Json = rapidjson::Value;

// The member `name` of an object, or nothing.
const Json* member(const Json& object, const char* name);

// True for a string value equal to `text`.
bool isString(const Json* value, std::string_view text);

// Every number of a value: the number itself or those of an array of them.
template <typename F>
void eachNumber(const Json* value, F&& f) {
  if (!value) return;
  if (value->IsNumber()) f(value->GetDouble());
  if (!value->IsArray()) return;
  for (const Json& v : value->GetArray()) {
    if (v.IsNumber()) f(v.GetDouble());
  }
}

// The extreme values an animated property takes, as the library reads it:
// a still value in "k", or keyframes with start ("s") and end ("e", else the
// next keyframe's start) values whose easing curve ("o" and "i" control
// points) may run past both ends, as far as its control points reach.
struct Range {
  double low = 0, high = 0;
  bool any = false;
  void add(double v) {
    // A value that overflowed on the way (the easing of keyframes far
    // apart) could be anything.
    if (std::isnan(v)) {
      add(-HUGE_VAL);
      add(HUGE_VAL);
      return;
    }
    low = any ? std::min(low, v) : v;
    high = any ? std::max(high, v) : v;
    any = true;
  }
};

// Widens [low, high] to the "y" values of an easing control point.
void addEasing(const Json* point, double& low, double& high);

// The extreme values `property` takes.
Range propertyRange(const Json* property);

// The largest magnitude among the numbers a property takes.
double largest(const Json* property);

// A product of lengths and magnifications, none of them negative: nothing
// when either is nothing, however large the other (infinity included).
inline double times(double a, double b) { return a == 0 || b == 0 ? 0 : a * b; }

// The largest magnitude of the numbers within a value, to `depth` levels.
double largestWithin(const Json& value, int depth);

}  // namespace qor::gfx::lottie_content
