#include "engine/gfx/lottie_content_check.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <unordered_map>
#include <vector>

#include <rapidjson/document.h>

#include "engine/types/json_in_place_parse.h"

namespace qor::gfx {

namespace {
namespace lottie_content {

using Json = rapidjson::Value;

// The deepest nesting of arrays and objects, strings skipped, read without
// recursion; stops counting past `limit`.
int jsonDepth(std::string_view json, int limit) {
  int depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (const char c : json) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
      if (deepest > limit) return deepest;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

const Json* member(const Json& object, const char* name) {
  if (!object.IsObject()) return nullptr;
  const auto found = object.FindMember(name);
  return found == object.MemberEnd() ? nullptr : &found->value;
}

bool isString(const Json* value, std::string_view text) {
  return value && value->IsString() && std::string_view(value->GetString(), value->GetStringLength()) == text;
}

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
    low = any ? std::min(low, v) : v;
    high = any ? std::max(high, v) : v;
    any = true;
  }
};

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
    double low = 0, high = 1;
    if (const Json* o = member(keyframe, "o")) addEasing(o, low, high);
    if (const Json* in = member(keyframe, "i")) addEasing(in, low, high);
    std::vector<double> starts, ends;
    eachNumber(start, [&](double v) { starts.push_back(v); });
    eachNumber(end, [&](double v) { ends.push_back(v); });
    for (std::size_t j = 0; j < starts.size(); ++j) {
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

// Every number of a value and of the arrays and objects within it, to
// `depth` levels.
template <typename F>
void eachNestedNumber(const Json& value, int depth, F&& f) {
  if (value.IsNumber()) f(value.GetDouble());
  if (depth == 0) return;
  if (value.IsArray()) {
    for (const Json& v : value.GetArray()) eachNestedNumber(v, depth - 1, f);
  } else if (value.IsObject()) {
    for (const auto& m : value.GetObject()) eachNestedNumber(m.value, depth - 1, f);
  }
}

// More than the length of a shape's outline at any time: rectangles and
// ellipses by their largest size, stars by their points and radii, paths by
// their vertices and tangents (a curve is no longer than its control
// polygon; every coordinate is counted at the largest magnitude any takes).
double outlineLength(const Json& shape) {
  const Json* type = member(shape, "ty");
  if (isString(type, "rc") || isString(type, "el")) return 4 * largest(member(shape, "s"));
  if (isString(type, "sr")) {
    const double radius = largest(member(shape, "or")) + largest(member(shape, "ir"));
    return 4 * std::max(1.0, largest(member(shape, "pt"))) * radius;
  }
  if (!isString(type, "sh")) return 0;
  const Json* path = member(shape, "ks");
  const Json* k = path ? member(*path, "k") : nullptr;
  if (!k) return 0;
  double points = 0, reach = 0;
  eachNestedNumber(*k, 8, [&](double v) { points += 1, reach = std::max(reach, std::abs(v)); });
  return 2 * points * reach;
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

bool isPaint(const Json* type) {
  return isString(type, "fl") || isString(type, "st") || isString(type, "gf") || isString(type, "gs");
}

// What a list of shapes or layers draws in a frame: its drawing items, and
// the points of its outlines, once for the outline and once for every fill
// and stroke that paints it.
struct Tally {
  double items = 0;
  double points = 0;
  Tally& operator+=(const Tally& other) {
    items += other.items;
    points += other.points;
    return *this;
  }
};

class Walk {
 public:
  Walk(const Json& document, const DecodeLimits& limits)
      : maxItems_(double(limits.maxLottieItems)),
        maxDashes_(double(limits.maxLottieDashes)),
        maxPoints_(double(limits.maxLottiePoints)) {
    if (const Json* assets = member(document, "assets"); assets && assets->IsArray()) {
      for (const Json& asset : assets->GetArray()) {
        const Json* id = member(asset, "id");
        const Json* layers = member(asset, "layers");
        if (id && id->IsString() && layers && layers->IsArray()) precomps_[id->GetString()] = layers;
      }
    }
  }

  std::optional<std::string> refused(const Json& document) {
    const Json* layers = member(document, "layers");
    if (layers && layers->IsArray()) {
      const Tally drawn = layerItems(*layers, 0);
      if (!refusal_ && drawn.items > maxItems_) {
        refusal_ = "Lottie animation draws more than " + std::to_string(std::uint64_t(maxItems_)) +
                   " items (shapes, repeater copies and layers of precompositions; the setting "
                   "imageDecoding/maxLottieItems).";
      } else if (!refusal_ && drawn.points > maxPoints_) {
        refusal_ = "Lottie animation draws more than " + std::to_string(std::uint64_t(maxPoints_)) +
                   " points of outlines in a frame (the setting imageDecoding/maxLottiePoints).";
      }
    }
    return refusal_;
  }

 private:
  bool tooDeep(int depth) {
    if (depth <= kLottieMaxDepth) return false;
    if (!refusal_) {
      refusal_ = "Lottie animation nests groups or precompositions deeper than " + std::to_string(kLottieMaxDepth) + ".";
    }
    return true;
  }

  bool beyondLimits(const Tally& tally) const { return tally.items > maxItems_ || tally.points > maxPoints_; }

  // What a list of layers draws, each use of a precomposition counted
  // again (a precomposition that uses itself draws nothing); a layer's
  // masks are outlines of their own.
  Tally layerItems(const Json& layers, int depth) {
    if (tooDeep(depth)) return {};
    Tally tally;
    for (const Json& layer : layers.GetArray()) {
      if (refusal_ || beyondLimits(tally)) break;
      if (!layer.IsObject()) continue;
      tally.items += 1;
      if (const Json* masks = member(layer, "masksProperties"); masks && masks->IsArray()) {
        for (const Json& mask : masks->GetArray()) tally.points += pathVertices(member(mask, "pt"));
      }
      if (const Json* shapes = member(layer, "shapes"); shapes && shapes->IsArray()) {
        tally += shapeItems(*shapes, 1, depth + 1);
      }
      const Json* ref = member(layer, "refId");
      if (!ref || !ref->IsString()) continue;
      const auto precomp = precomps_.find(ref->GetString());
      if (precomp == precomps_.end() || std::ranges::find(open_, precomp->second) != open_.end()) continue;
      const auto known = counted_.find(precomp->second);
      if (known != counted_.end()) {
        tally += known->second;
        continue;
      }
      open_.push_back(precomp->second);
      const Tally inner = layerItems(*precomp->second, depth + 1);
      open_.pop_back();
      counted_[precomp->second] = inner;
      tally += inner;
    }
    return tally;
  }

  // What a list of shapes draws, `copies` times over. A repeater copies the
  // shapes before it in its list as many times as its count reaches; a
  // fill or stroke paints the outlines before it.
  Tally shapeItems(const Json& shapes, double copies, int depth) {
    if (tooDeep(depth)) return {};
    Tally tally;
    const auto list = shapes.GetArray();
    // The outlines a stroke draws and the points a paint covers: those of
    // the shapes before it in its list.
    std::vector<double> before(list.Size() + 1, 0.0), pointsBefore(list.Size() + 1, 0.0);
    for (rapidjson::SizeType i = 0; i < list.Size(); ++i) {
      before[i + 1] = lengthAfter(before[i], list[i], depth);
      pointsBefore[i + 1] = pointsAfter(pointsBefore[i], list[i], depth);
    }
    for (rapidjson::SizeType i = list.Size(); i-- > 0 && !refusal_ && !beyondLimits(tally);) {
      const Json& shape = list[i];
      const Json* type = member(shape, "ty");
      if (!type) continue;
      tally.items += copies;
      tally.points += copies * outlinePoints(shape);
      if (isPaint(type)) tally.points += copies * pointsBefore[i];
      if (isString(type, "rp")) {
        copies *= repeaterCopies(shape);
      } else if (isString(type, "gr")) {
        if (const Json* group = member(shape, "it"); group && group->IsArray()) {
          tally += shapeItems(*group, copies, depth + 1);
        }
      }
      if (isString(type, "st") || isString(type, "gs")) checkDashes(member(shape, "d"), copies * before[i]);
    }
    return tally;
  }

  static double repeaterCopies(const Json& repeater) {
    const Range count = propertyRange(member(repeater, "c"));
    return std::max(1.0, count.any ? count.high : 1.0);
  }

  // The points of the outlines in a list of shapes, `points` before `item`
  // and after it: a group adds those of its shapes, a repeater multiplies
  // those before it by its copies.
  double pointsAfter(double points, const Json& item, int depth) {
    const Json* type = member(item, "ty");
    if (isString(type, "rp")) return points * repeaterCopies(item);
    if (!isString(type, "gr")) return points + outlinePoints(item);
    const Json* group = member(item, "it");
    if (!group || !group->IsArray() || depth > kLottieMaxDepth) return points;
    double inner = 0;
    for (const Json& shape : group->GetArray()) inner = pointsAfter(inner, shape, depth + 1);
    return points + inner;
  }

  // The outlines drawn so far in a list of shapes, `length` before `item`
  // and after it: a group adds its shapes' at the largest scale its
  // transform takes, a repeater multiplies those before it by its copies,
  // each scaled by its transform once more than the one before.
  double lengthAfter(double length, const Json& item, int depth) {
    const Json* type = member(item, "ty");
    if (isString(type, "rp")) {
      const double copies = repeaterCopies(item);
      const Json* transform = member(item, "tr");
      const double scale = std::max(1.0, transform ? largest(member(*transform, "s")) / 100 : 1.0);
      return length * copies * std::pow(scale, std::min(copies, 1e4));
    }
    if (!isString(type, "gr")) return length + outlineLength(item);
    const Json* group = member(item, "it");
    if (!group || !group->IsArray() || depth > kLottieMaxDepth) return length;
    double inner = 0, scale = 1;
    for (const Json& shape : group->GetArray()) {
      inner = lengthAfter(inner, shape, depth + 1);
      if (isString(member(shape, "ty"), "tr")) scale = std::max(scale, largest(member(shape, "s")) / 100);
    }
    return length + inner * scale;
  }

  // A dash pattern's dashes and gaps, drawn along `length` of outlines: a
  // negative dash never ends, and a pattern far finer than the outlines
  // cuts them into more dashes than memory holds.
  void checkDashes(const Json* dashes, double length) {
    if (!dashes || !dashes->IsArray()) return;
    double period = 0;
    for (const Json& dash : dashes->GetArray()) {
      const Json* name = member(dash, "n");
      if (!isString(name, "d") && !isString(name, "g")) continue;
      const Range value = propertyRange(member(dash, "v"));
      if (!value.any) continue;
      if (isString(name, "d") && value.low < 0) {
        refusal_ = "Lottie animation has a dash of negative length.";
        return;
      }
      period += std::max(0.0, value.low);
    }
    if (period > 0 && length / period > maxDashes_) {
      refusal_ = "Lottie animation has a dash pattern that cuts its outlines into more than " +
                 std::to_string(std::uint64_t(maxDashes_)) + " dashes (the setting imageDecoding/maxLottieDashes).";
    }
  }

  double maxItems_;
  double maxDashes_;
  double maxPoints_;
  std::unordered_map<std::string, const Json*> precomps_;
  std::unordered_map<const Json*, Tally> counted_;
  std::vector<const Json*> open_;
  std::optional<std::string> refusal_;
};

}  // namespace lottie_content
}  // namespace

std::optional<std::string> refusedLottieContent(std::string_view json, const DecodeLimits& limits) {
  using namespace lottie_content;
  if (jsonDepth(json, kLottieMaxJsonDepth) > kLottieMaxJsonDepth) {
    return "Lottie animation nests JSON deeper than " + std::to_string(kLottieMaxJsonDepth) + ".";
  }
  try {
    rapidjson::Document document;
    if (!types::parseJson(json, document) || !document.IsObject()) return std::nullopt;
    return Walk(document, limits).refused(document);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace qor::gfx
