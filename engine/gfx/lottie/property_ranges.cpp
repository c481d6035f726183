/*
 * Reduces a still or keyframed property to the lowest and highest number it can take, and finds
 * the largest magnitude inside raw JSON. propertyRange puts the candidates into one Range, with
 * addEasing telling how far the curve between two keyframes overshoots them, and largest turns
 * that Range into a single magnitude. Lookups go through member, whose null for an absent name is
 * accepted by eachNumber, so incomplete JSON gives an empty Range and a magnitude of 0.
 */
#include "engine/gfx/lottie/property_ranges.h"

#include <vector>

namespace qor::gfx::lottie_content {

const Json* member(const Json& object, const char* name) {
  if (!object.IsObject()) return nullptr;
  const auto found = object.FindMember(name);
  return found == object.MemberEnd() ? nullptr : &found->value;
}

bool isString(const Json* value, std::string_view text) {
  return value && value->IsString() && std::string_view(value->GetString(), value->GetStringLength()) == text;
}

void addEasing(const Json* point, double& low, double& high) {
  eachNumber(member(*point, "y"), [&](double y) { low = std::min(low, y), high = std::max(high, y); });
}

Range propertyRange(const Json* property) {
  Range range;
  const Json* k = property ? member(*property, "k") : nullptr;
  if (!k) return range;
  eachNumber(k, [&](double v) { range.add(v); });
  if (!k->IsArray()) return range;
  const auto keyframes = k->GetArray();
  for (rapidjson::SizeType i = 0; i < keyframes.Size(); ++i) {
    const Json& keyframe = keyframes[i];
    if (!keyframe.IsObject()) continue;
    const Json* start = member(keyframe, "s");
    const Json* end = member(keyframe, "e");
    if (!end && i + 1 < keyframes.Size() && keyframes[i + 1].IsObject()) end = member(keyframes[i + 1], "s");
    // Starting from 0 and 1 keeps both keyframe values in the range even when the easing stays
    // between them. With s 4, e 1 and a control y of 2.5, high becomes 2.5 and the value reaches 4
    // + (1 - 4) * 2.5 = -3.5.
    double low = 0, high = 1;
    if (const Json* o = member(keyframe, "o")) addEasing(o, low, high);
    if (const Json* in = member(keyframe, "i")) addEasing(in, low, high);
    std::vector<double> starts, ends;
    eachNumber(start, [&](double v) { starts.push_back(v); });
    eachNumber(end, [&](double v) { ends.push_back(v); });
    for (std::size_t j = 0; j < starts.size(); ++j) {
      // A start number without a counterpart in the end list counts as held still.
      const double s = starts[j], e = j < ends.size() ? ends[j] : s;
      range.add(s + (e - s) * low);
      range.add(s + (e - s) * high);
    }
  }
  return range;
}

// The largest magnitude among the numbers a property takes.
double largest(const Json* property) {
  const Range range = propertyRange(property);
  return range.any ? std::max(std::abs(range.low), std::abs(range.high)) : 0.0;
}

// The largest magnitude of the numbers within a value, to `depth` levels.
double largestWithin(const Json& value, int depth) {
  if (value.IsNumber()) return std::abs(value.GetDouble());
  double most = 0;
  if (depth > 0 && value.IsArray()) {
    for (const Json& v : value.GetArray()) most = std::max(most, largestWithin(v, depth - 1));
  } else if (depth > 0 && value.IsObject()) {
    for (const auto& m : value.GetObject()) most = std::max(most, largestWithin(m.value, depth - 1));
  }
  return most;
}

}  // namespace qor::gfx::lottie_content
