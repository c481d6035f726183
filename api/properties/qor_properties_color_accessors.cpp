// Colour conveniences by key (sRGB components, spot colour name and tint)
// over the typed colour read and write, and the gradient stop list of a
// gradient fill. No operation converts between colour spaces.
#include "api/properties/qor_properties_color_accessors.h"

#include <array>
#include <string>
#include <utility>

#include "api/fills_effects/qor_fills_effects_fill.h"
#include "api/base/qor_helpers.h"
#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/types/color.h"
#include "engine/types/gradient.h"

namespace qor {

namespace {

// The error names the space that was asked for, not the one the colour is in.
Error notInColorSpace(types::ColorSpace space) {
  return Error(ErrorId::BLOCK_COLOR_NOT_IN_COLOR_SPACE, {{"colorSpace", getColorSpaceName(space)}});
}

// Reads the colour by key and insists on one colour space. The getters below rely on this:
// components, name or tint are taken out only once the space is known to match.
QORResult<types::Color> colorIn(QOR& qor, Block block, const std::string& key, types::ColorSpace space) {
  auto color = qor.getColor(block, key);
  if (!color.hasValue()) return color.error();
  if (color.value().colorSpace != space) return notInColorSpace(space);
  return color;
}

}  // namespace

// The alpha is checked together with the three colour components, and the write then goes through
// setColor, so it follows the same rules as any other colour write by key.
QORResult<void> QORPropertiesApi::setColorRGBA(Block block, const std::string& key, float r, float g, float b,
                                               float a) {
  const types::Color color = types::makeSRGBColor(r, g, b, a);
  if (auto error = hasInvalidColorRange(facade(), color)) return std::move(*error);
  return setColor(block, key, color);
}

// A spot colour gives the colour space error here rather than an approximation in sRGB.
QORResult<std::array<float, 4>> QORPropertiesApi::getColorRGBA(Block block, const std::string& key) {
  auto color = colorIn(facade(), block, key, types::ColorSpace::sRGB);
  if (!color.hasValue()) return color.error();
  const auto& c = color.value().components;
  // The order is red, green, blue, alpha, as setColorRGBA takes them.
  return std::array<float, 4>{c.x, c.y, c.z, c.w};
}

QORResult<void> QORPropertiesApi::setColorSpot(Block block, const std::string& key, const std::string& name,
                                               float tint) {
  // The tint is placed in the alpha of a throwaway black so that the shared range check covers it.
  // That colour is then dropped and only the spot colour below is stored.
  if (auto error = hasInvalidColorRange(facade(), types::makeSRGBColor(0.0f, 0.0f, 0.0f, tint))) return std::move(*error);
  types::Color spot;
  spot.colorSpace = types::ColorSpace::SpotColor;
  // The name is taken as given; this function does not look up whether such a spot colour is
  // defined.
  spot.spotColorName = name;
  spot.tint = tint;
  return setColor(block, key, spot);
}

QORResult<std::string> QORPropertiesApi::getColorSpotName(Block block, const std::string& key) {
  auto color = colorIn(facade(), block, key, types::ColorSpace::SpotColor);
  if (!color.hasValue()) return color.error();
  return color.value().spotColorName;
}

QORResult<float> QORPropertiesApi::getColorSpotTint(Block block, const std::string& key) {
  auto color = colorIn(facade(), block, key, types::ColorSpace::SpotColor);
  if (!color.hasValue()) return color.error();
  return color.value().tint;
}

// Reads the component directly instead of resolving a key, so the block has to carry the gradient
// itself. The stops are returned as a copy, which the caller may change without touching the
// block.
QORResult<std::vector<types::GradientColorStop>> getGradientColorStops(QOR& qor, Block block) {
  const auto& entities = servicesOf(qor).get<entities::SceneEntitiesService>();
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  const auto* gradient = entities.registry.tryGet<types::GradientBase>(toEntity(block));
  if (gradient == nullptr) return Error(ErrorId::BLOCK_GRADIENT_COLOR_UNSUPPORTED);
  return gradient->colorStops;
}

QORResult<void> setGradientColorStops(QOR& qor, Block block, const std::vector<types::GradientColorStop>& stops) {
  auto& entities = servicesOf(qor).get<entities::SceneEntitiesService>();
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  // The component has to be present before the patch below, which changes an existing component
  // and does not add one.
  if (!entities.registry.allOf<types::GradientBase>(toEntity(block))) {
    return Error(ErrorId::BLOCK_GRADIENT_COLOR_UNSUPPORTED);
  }
  // This function is given no key, so the length limit is looked up under the fixed gradient key.
  if (auto refused = checkListLength(qor, "fill/gradient/colors", stops.size())) return std::move(*refused);
  // Replaces the whole list and leaves the rest of the gradient component as it is. An empty list
  // that passed the length check clears the stops.
  entities.registry.patch<types::GradientBase>(toEntity(block),
                                               [&stops](types::GradientBase& gradient) { gradient.colorStops = stops; });
  return {};
}

}  // namespace qor
