/*
 * Checks blocks, permissions, numbers and colors for the facade, and turns short type keys into
 * full type URIs and back. A check answers with an empty optional when nothing stands in the way
 * and otherwise with the Error to hand on, so a filled optional means refusal. The permission
 * check asks the facade about the scope and words its denial from a fixed table of sentences. The
 * URI functions share one helper that leaves an already prefixed key alone.
 */
#include "api/qor_helpers.h"

#include <cmath>
#include <string_view>
#include <unordered_map>

#include "engine/core/service_registry.h"
#include "engine/scene/block_checks.h"
#include "engine/settings/settings_access.h"
#include "engine/types/color.h"

namespace qor {

namespace {

// The block prefix is also the start of the five below it, so toBlockTypeURI takes a full fill or
// effect URI as already prefixed and returns it unchanged.
constexpr std::string_view kBlockPrefix = "//velmar.qor/";
constexpr std::string_view kFillPrefix = "//velmar.qor/fill/";
constexpr std::string_view kEffectPrefix = "//velmar.qor/effect/";
constexpr std::string_view kBlurPrefix = "//velmar.qor/blur/";
constexpr std::string_view kShapePrefix = "//velmar.qor/shape/";
constexpr std::string_view kAnimationPrefix = "//velmar.qor/animation/";

// Applying this twice changes nothing more: with the fill prefix, "color" becomes
// "//velmar.qor/fill/color" and stays that on a second pass. An empty key gives the bare prefix.
std::string withPrefix(std::string_view prefix, const std::string& key) {
  if (key.size() >= prefix.size() && std::string_view(key).substr(0, prefix.size()) == prefix) return key;
  std::string out;
  out.reserve(prefix.size() + key.size());
  out.append(prefix);
  out.append(key);
  return out;
}

// A channel is in range when 0 <= value <= 1; NaN is not.
bool inUnitRange(float value) { return value >= 0.0f && value <= 1.0f; }

// The sentence that explains the refusal of a scope key.
const std::unordered_map<std::string, std::string>& scopeDenialSentences() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. A scope without an entry is no error; scopeDenialMessage then leaves the sentence out.
  static const std::unordered_map<std::string, std::string> table = {
      {"design/style", "Modification of this block's style properties is not allowed."},
      {"design/arrange", "Modification of this block's layout properties is not allowed."},
      {"content/replace", "Replacement of this block's content is not allowed."},
      {"lifecycle/destroy", "Destruction of this block is not allowed."},
      {"text/edit", "Editing the text of this block is not allowed."},
      {"text/character", "Editing the text character properties of this block is not allowed."},
      {"fill/change", "Editing the fill of this block is not allowed."},
      {"fill/changeType", "Changing the fill type of this block is not allowed."},
      {"stroke/change", "Editing the stroke of this block is not allowed."},
      {"shape/change", "Editing the shape of this block is not allowed."},
      {"layer/move", "Modification of this block's position is not allowed."},
      {"layer/resize", "Modification of this block's size is not allowed."},
      {"layer/rotate", "Modification of this block's rotation is not allowed."},
      {"layer/flip", "Flipping this block is not allowed."},
      {"layer/crop", "Cropping this block is not allowed."},
      {"layer/opacity", "Editing the opacity of this block is not allowed."},
      {"layer/blendMode", "Editing the blend mode of this block is not allowed."},
      {"layer/visibility", "Editing the visibility this block is not allowed."},
      {"layer/clipping", "Editing the clipping state of this block is not allowed."},
      {"appearance/adjustments", "Editing adjustment properties of this block is not allowed."},
      {"appearance/filter", "Editing filter properties of this block is not allowed."},
      {"appearance/effect", "Editing effects of this block is not allowed."},
      {"appearance/blur", "Editing blur properties of this block is not allowed."},
      {"appearance/shadow", "Editing shadow properties of this block is not allowed."},
      {"appearance/animation", "Editing animation properties of this block is not allowed."},
      {"lifecycle/duplicate", "Duplication of this block is not allowed."},
      {"editor/add", "Adding this block is not allowed."},
      {"editor/select", "Selecting this block is not allowed."},
  };
  return table;
}

}  // namespace

// Despite the yes-or-no name this answers with the error itself, which tests true in an if when
// the block is unknown.
std::optional<Error> isInvalid(const entities::SceneEntitiesService& entities, Block block) {
  return scene::unknownBlockError(entities, toEntity(block));
}

std::optional<Error> isNotAttachedToScene(const entities::SceneEntitiesService& entities, Block block) {
  return scene::notAttachedToSceneError(entities, toEntity(block));
}

// For "layer/flip" the text reads: Flipping this block is not allowed. Missing scope:
// "layer/flip". For a scope the table lacks, only the part from "Missing scope" on is left.
std::string scopeDenialMessage(const std::string& scope) {
  std::string message;
  const auto& sentences = scopeDenialSentences();
  if (auto found = sentences.find(scope); found != sentences.end()) {
    message = found->second;
    message += ' ';
  }
  message += "Missing scope: \"";
  message += scope;
  message += '"';
  return message;
}

// With enforceScopesInAPIs off the block is not looked at, so a bad block is not reported here
// either. With it on, a scope query that fails passes on its own error instead of a denial.
std::optional<Error> checkPermission(QOR& api, Block block, const std::string& scope) {
  auto& main = api.getServices().get<entities::MainEntitiesService>();
  if (!settings::getSettings(main.registry).debug.enforceScopesInAPIs) return std::nullopt;
  QORResult<bool> allowed = api.isAllowedByScope(block, scope);
  if (!allowed.hasValue()) return std::move(allowed).error();
  if (*allowed) return std::nullopt;
  return Error(ErrorId::BLOCK_SCOPE_PERMISSION_DENIED, {{"scope", scope}, {"message", scopeDenialMessage(scope)}});
}

// Refuses NaN and both infinities; a finite number passes whatever its size.
std::optional<Error> isNotFinite(double value) {
  if (std::isfinite(value)) return std::nullopt;
  return Error(ErrorId::BLOCK_VALUE_NOT_FINITE, {{"value", value}});
}

// Stops at the first value out of range: CMYK components 0.2, 1.5, 0 and 2 give an error for
// Magenta with 1.5, and Key is not reached. The tint is ignored for sRGB, checked after the
// components for CMYK, and the only value checked for a spot color.
std::optional<Error> hasInvalidColorRange(const types::Color& color) {
  const auto componentError = [](const char* name, float value) {
    return Error(ErrorId::BLOCK_COLOR_COMPONENT_OUT_OF_RANGE,
                 {{"component", std::string(name)}, {"value", static_cast<double>(value)}});
  };
  const auto tintError = [](float value) {
    return Error(ErrorId::BLOCK_COLOR_TINT_OUT_OF_RANGE, {{"value", static_cast<double>(value)}});
  };
  const auto& v = color.components;
  // The index picks a value and its name together, so the order of kNames has to follow x, y, z,
  // w.
  const float c[4] = {v.x, v.y, v.z, v.w};
  switch (color.colorSpace) {
    case types::ColorSpace::sRGB: {
      static constexpr const char* kNames[] = {"Red", "Green", "Blue", "Alpha"};
      for (int i = 0; i < 4; ++i) {
        if (!inUnitRange(c[i])) return componentError(kNames[i], c[i]);
      }
      return std::nullopt;
    }
    case types::ColorSpace::CMYK: {
      static constexpr const char* kNames[] = {"Cyan", "Magenta", "Yellow", "Key"};
      for (int i = 0; i < 4; ++i) {
        if (!inUnitRange(c[i])) return componentError(kNames[i], c[i]);
      }
      if (!inUnitRange(color.tint)) return tintError(color.tint);
      return std::nullopt;
    }
    case types::ColorSpace::SpotColor:
      if (!inUnitRange(color.tint)) return tintError(color.tint);
      return std::nullopt;
  }
  return std::nullopt;
}

std::string toBlockTypeURI(const std::string& key) { return withPrefix(kBlockPrefix, key); }
std::string toFillTypeURI(const std::string& key) { return withPrefix(kFillPrefix, key); }
std::string toEffectTypeURI(const std::string& key) { return withPrefix(kEffectPrefix, key); }
std::string toBlurTypeURI(const std::string& key) { return withPrefix(kBlurPrefix, key); }
std::string toShapeTypeURI(const std::string& key) { return withPrefix(kShapePrefix, key); }
std::string toAnimationTypeURI(const std::string& key) { return withPrefix(kAnimationPrefix, key); }

// Takes off the block prefix alone: "//velmar.qor/page" becomes "page", while
// "//velmar.qor/fill/color" becomes "fill/color". A key without the prefix comes back as it is.
std::string fromBlockTypeURI(const std::string& key) {
  if (key.size() >= kBlockPrefix.size() && std::string_view(key).substr(0, kBlockPrefix.size()) == kBlockPrefix) {
    return key.substr(kBlockPrefix.size());
  }
  return key;
}

// Covers block, fill, effect and blur, in that order; the shape and animation functions are not in
// the list.
const std::array<TypeKeyNormaliser, 4>& typeKeyNormalisers() {
  static const std::array<TypeKeyNormaliser, 4> normalisers = {&toBlockTypeURI, &toFillTypeURI, &toEffectTypeURI,
                                                                &toBlurTypeURI};
  return normalisers;
}

Error missingRequestedComponentError() { return Error(ErrorId::BLOCK_MISSING_REQUESTED_COMPONENT); }

}  // namespace qor
