#include "engine/gfx/lottie/content_check.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <unordered_map>
#include <utility>
#include <vector>

#include <rapidjson/document.h>

#include "engine/gfx/lottie/outline_measures.h"
#include "engine/gfx/lottie/property_ranges.h"
#include "engine/types/json_in_place_parse.h"

namespace qor::gfx {

namespace lottie_content {
namespace {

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

bool isPaint(const Json* type) {
  return isString(type, "fl") || isString(type, "st") || isString(type, "gf") || isString(type, "gs");
}

// What a list of shapes or layers draws in a frame: its drawing items, the
// points of its outlines, once for the outline and once for every fill and
// stroke that paints it, and the length of the outlines the library
// rasterises (in the pixels of the list's own space): every outline once
// for every fill and stroke that paints it, and the outlines of masks,
// solid layers, pictures and precomposition layers' clips.
struct Tally {
  double items = 0;
  double points = 0;
  double length = 0;
  Tally& operator+=(const Tally& other) {
    items += other.items;
    points += other.points;
    length += other.length;
    return *this;
  }
};

class Walk {
 public:
  Walk(const Json& document, const DecodeLimits& limits)
      : maxItems_(double(limits.maxLottieItems)),
        maxDashes_(double(limits.maxLottieDashes)),
        maxPoints_(double(limits.maxLottiePoints)),
        // No limit is no limit, also for outlines of infinite length.
        maxLength_(limits.maxLottieOutlineLength == UINT64_MAX ? HUGE_VAL : double(limits.maxLottieOutlineLength)) {
    if (const Json* assets = member(document, "assets"); assets && assets->IsArray()) {
      for (const Json& asset : assets->GetArray()) {
        const Json* id = member(asset, "id");
        if (!id || !id->IsString()) continue;
        const Json* layers = member(asset, "layers");
        if (layers && layers->IsArray()) precomps_[id->GetString()] = layers;
        pictureOutlines_[id->GetString()] = rectangleOutline(asset);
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
      } else if (!refusal_ && drawn.length > maxLength_) {
        refusal_ = "Lottie animation rasterises more than " + std::to_string(std::uint64_t(maxLength_)) +
                   " pixels of outlines in a frame (the setting imageDecoding/maxLottieOutlineLength).";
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

  bool beyondLimits(const Tally& tally) const {
    return tally.items > maxItems_ || tally.points > maxPoints_ || tally.length > maxLength_;
  }

  // The outline of a rectangle of the object's "w" and "h".
  static double rectangleOutline(const Json& object) {
    double sides = 0;
    for (const char* side : {"w", "h"}) {
      if (const Json* value = member(object, side); value && value->IsNumber()) sides += std::abs(value->GetDouble());
    }
    return 2 * sides;
  }

  // The outlines a layer rasterises besides its shapes: a solid's rectangle,
  // a picture's, a precomposition layer's clip.
  double layerOutline(const Json& layer) const {
    const Json* type = member(layer, "ty");
    if (!type || !type->IsNumber()) return 0;
    if (type->GetDouble() == 1) {
      double sides = 0;
      for (const char* side : {"sw", "sh"}) {
        if (const Json* value = member(layer, side); value && value->IsNumber()) sides += std::abs(value->GetDouble());
      }
      return 2 * sides;
    }
    if (type->GetDouble() == 0) return rectangleOutline(layer);
    const Json* ref = member(layer, "refId");
    if (type->GetDouble() != 2 || !ref || !ref->IsString()) return 0;
    const auto picture = pictureOutlines_.find(ref->GetString());
    return picture == pictureOutlines_.end() ? 0 : picture->second;
  }

  // How much each layer of a list is magnified into the list's space: its
  // own transform times its parent's. A layer's parent is a layer of the
  // list whose "ind" its "parent" names; where several have that "ind",
  // the one that magnifies most counts, and a chain that comes back to
  // itself ends there. Walked without recursion, each layer once.
  static std::vector<double> layerScales(const Json& layers) {
    const auto list = layers.GetArray();
    const rapidjson::SizeType count = list.Size();
    std::unordered_map<double, std::vector<rapidjson::SizeType>> byIndex;
    for (rapidjson::SizeType i = 0; i < count; ++i) {
      if (const Json* index = member(list[i], "ind"); index && index->IsNumber()) byIndex[index->GetDouble()].push_back(i);
    }
    static const std::vector<rapidjson::SizeType> kNone;
    const auto parentsOf = [&](rapidjson::SizeType i) -> const std::vector<rapidjson::SizeType>& {
      const Json* parent = member(list[i], "parent");
      const auto found = parent && parent->IsNumber() ? byIndex.find(parent->GetDouble()) : byIndex.end();
      return found == byIndex.end() ? kNone : found->second;
    };
    enum class State : std::uint8_t { New, Open, Done };
    std::vector<State> state(count, State::New);
    std::vector<double> scales(count, 1), above(count, 1);
    std::vector<std::pair<rapidjson::SizeType, std::size_t>> open;
    for (rapidjson::SizeType root = 0; root < count; ++root) {
      if (state[root] != State::New) continue;
      state[root] = State::Open;
      open.emplace_back(root, 0);
      while (!open.empty()) {
        auto& [layer, next] = open.back();
        const auto& parents = parentsOf(layer);
        if (next < parents.size()) {
          const rapidjson::SizeType parent = parents[next++];
          if (state[parent] == State::Done) {
            above[layer] = std::max(above[layer], scales[parent]);
          } else if (state[parent] == State::New) {
            state[parent] = State::Open;
            open.emplace_back(parent, 0);
          }
          continue;
        }
        const rapidjson::SizeType done = layer;
        scales[done] = times(transformScale(member(list[done], "ks")), above[done]);
        state[done] = State::Done;
        open.pop_back();
        if (!open.empty()) above[open.back().first] = std::max(above[open.back().first], scales[done]);
      }
    }
    return scales;
  }

  // What a list of layers draws, each use of a precomposition counted
  // again (a precomposition that uses itself draws nothing); a layer's
  // masks are outlines of their own.
  Tally layerItems(const Json& layers, int depth) {
    if (tooDeep(depth)) return {};
    Tally tally;
    const std::vector<double> scales = layerScales(layers);
    for (rapidjson::SizeType i = 0; i < layers.Size(); ++i) {
      if (refusal_ || beyondLimits(tally)) break;
      const Tally drawn = layerItem(layers[i], depth);
      tally.items += drawn.items;
      tally.points += drawn.points;
      tally.length += times(drawn.length, scales[i]);
    }
    return tally;
  }

  // What one layer draws, in its own space.
  Tally layerItem(const Json& layer, int depth) {
    if (!layer.IsObject()) return {};
    Tally tally{.items = 1, .length = layerOutline(layer)};
    if (const Json* masks = member(layer, "masksProperties"); masks && masks->IsArray()) {
      for (const Json& mask : masks->GetArray()) {
        tally.points += pathVertices(member(mask, "pt"));
        tally.length += pathLength(member(mask, "pt"));
      }
    }
    if (const Json* shapes = member(layer, "shapes"); shapes && shapes->IsArray()) {
      tally += shapeItems(*shapes, 1, 1, depth + 1);
    }
    const Json* ref = member(layer, "refId");
    if (!ref || !ref->IsString()) return tally;
    const auto precomp = precomps_.find(ref->GetString());
    if (precomp == precomps_.end() || std::ranges::find(open_, precomp->second) != open_.end()) return tally;
    const auto known = counted_.find(precomp->second);
    if (known != counted_.end()) return tally += known->second;
    open_.push_back(precomp->second);
    const Tally inner = layerItems(*precomp->second, depth + 1);
    open_.pop_back();
    counted_[precomp->second] = inner;
    return tally += inner;
  }

  // What a list of shapes draws, `copies` times over, the length of its
  // outlines `magnified` times over (all copies together, at the scale of
  // the groups around). A repeater copies the shapes before it in its list
  // as many times as its count reaches; a fill or stroke paints the
  // outlines before it.
  Tally shapeItems(const Json& shapes, double copies, double magnified, int depth) {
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
      const bool stroke = isString(type, "st") || isString(type, "gs");
      if (stroke) {
        const double dashes = checkDashes(member(shape, "d"), times(copies, before[i]));
        const double dashesOfACopy = std::isfinite(copies) ? dashes / copies : dashes;
        tally.length += times(magnified, strokeOutline(shape, before[i], pointsBefore[i], dashesOfACopy));
      } else if (isPaint(type)) {
        tally.length += times(magnified, before[i]);
      }
      if (isPaint(type)) tally.points += copies * pointsBefore[i];
      if (isString(type, "rp")) {
        copies *= repeaterCopies(shape);
        magnified = times(magnified, repeaterMagnification(shape));
      } else if (isString(type, "gr")) {
        if (const Json* group = member(shape, "it"); group && group->IsArray()) {
          tally += shapeItems(*group, copies, times(magnified, groupScale(*group)), depth + 1);
        }
      }
    }
    return tally;
  }

  // The outline that a stroke makes of outlines `length` long, of `points`
  // vertices, cut into `dashes` dashes: both sides of them, and at every
  // vertex and the ends of every dash and outline a join or cap within
  // its width times its miter limit (4 at least).
  static double strokeOutline(const Json& stroke, double length, double points, double dashes) {
    const Json* miter = member(stroke, "ml");
    const double limit = std::max(4.0, miter && miter->IsNumber() ? std::abs(miter->GetDouble()) : 0.0);
    return 2 * length + times(2 * (points + 2 * dashes + 2), times(largest(member(stroke, "w")), limit));
  }

  static double repeaterCopies(const Json& repeater) {
    const Range count = propertyRange(member(repeater, "c"));
    return std::max(1.0, count.any ? count.high : 1.0);
  }

  // How much longer a repeater makes the outlines before it: its copies,
  // each scaled by its transform once more than the one before.
  static double repeaterMagnification(const Json& repeater) {
    const double copies = repeaterCopies(repeater);
    return times(copies, std::pow(transformScale(member(repeater, "tr")), std::min(copies, 1e4)));
  }

  // The largest scale of a group's transforms ("tr" items).
  static double groupScale(const Json& items) {
    double scale = 1;
    for (const Json& item : items.GetArray()) {
      if (isString(member(item, "ty"), "tr")) scale = std::max(scale, transformScale(&item));
    }
    return scale;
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
    if (isString(type, "rp")) return times(length, repeaterMagnification(item));
    if (!isString(type, "gr")) return length + outlineLength(item);
    const Json* group = member(item, "it");
    if (!group || !group->IsArray() || depth > kLottieMaxDepth) return length;
    double inner = 0;
    for (const Json& shape : group->GetArray()) inner = lengthAfter(inner, shape, depth + 1);
    return length + times(inner, groupScale(*group));
  }

  // A dash pattern's dashes and gaps, drawn along `length` of outlines: a
  // negative dash never ends, and a pattern far finer than the outlines
  // cuts them into more dashes than memory holds.
  // The dashes it cuts `length` of outlines into (none without a pattern).
  double checkDashes(const Json* dashes, double length) {
    if (!dashes || !dashes->IsArray()) return 0;
    double period = 0;
    for (const Json& dash : dashes->GetArray()) {
      const Json* name = member(dash, "n");
      if (!isString(name, "d") && !isString(name, "g")) continue;
      const Range value = propertyRange(member(dash, "v"));
      if (!value.any) continue;
      if (isString(name, "d") && value.low < 0) {
        refusal_ = "Lottie animation has a dash of negative length.";
        return 0;
      }
      period += std::max(0.0, value.low);
    }
    if (period > 0 && length / period > maxDashes_) {
      refusal_ = "Lottie animation has a dash pattern that cuts its outlines into more than " +
                 std::to_string(std::uint64_t(maxDashes_)) + " dashes (the setting imageDecoding/maxLottieDashes).";
    }
    return period > 0 ? length / period : 0;
  }

  double maxItems_;
  double maxDashes_;
  double maxPoints_;
  double maxLength_;
  // The outline of each picture asset's rectangle, by the asset's id.
  std::unordered_map<std::string, double> pictureOutlines_;
  std::unordered_map<std::string, const Json*> precomps_;
  std::unordered_map<const Json*, Tally> counted_;
  std::vector<const Json*> open_;
  std::optional<std::string> refusal_;
};

}  // namespace
}  // namespace lottie_content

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
