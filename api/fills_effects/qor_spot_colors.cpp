// The named spot colours with their RGB and CMYK approximations, and the
// spot colour each kind of cut-out line is printed with.
#include <optional>
#include <utility>

#include "api/qor.h"
#include "api/base/qor_services.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/base/stored_color_check.h"
#include "engine/entities/entities_service.h"
#include "engine/serialize/spot_color_registry.h"
#include "engine/settings/list_length_limit.h"
#include "engine/settings/settings_access.h"

namespace qor {

namespace {

const settings::QORSettings& settingsOf(QOR& api) {
  return settings::getSettings(servicesOf(api).get<entities::MainEntitiesService>().registry);
}

// The approximations of `name`, or null for an unknown name.
const scene::SpotColorApproximation* findSpotColor(QOR& api, const std::string& name) {
  const auto& colors = servicesOf(api).get<scene::SpotColorRegistry>().colors;
  const auto found = colors.find(name);
  // The pointer leads into the registry's own map, so it should be used at once and not kept
  // across a call that may remove the entry.
  return found == colors.end() ? nullptr : &found->second;
}

// The refusal of a new name beyond the spot colours a document keeps.
std::optional<Error> checkSpotColorRoom(QOR& api, const std::string& name) {
  const auto& colors = servicesOf(api).get<scene::SpotColorRegistry>().colors;
  // Overwriting a known name does not lengthen the list, so it passes even when the list is
  // already full. Only a new name is measured, by the length the list would have afterwards: with
  // 3 colours stored, a fourth name is checked as length 4.
  if (colors.contains(name)) return std::nullopt;
  return settings::checkListLength(settingsOf(api), settings::kSpotColorsList, colors.size() + 1);
}

}  // namespace

std::vector<std::string> QORSpotColorsApi::findAllSpotColors() {
  std::vector<std::string> names;
  // The names are copies, in the iteration order of the registry's map, so the caller may add or
  // remove colours while going through them.
  for (const auto& entry : servicesOf(facade()).get<scene::SpotColorRegistry>().colors) names.push_back(entry.first);
  return names;
}

std::optional<types::RGBColor> QORSpotColorsApi::getSpotColorRGB(const std::string& name) {
  const auto* color = findSpotColor(facade(), name);
  // None has two meanings here: the name is unknown, or the colour exists without an RGB
  // approximation, for example when only its CMYK values were ever set. findAllSpotColors tells
  // the two apart.
  return color != nullptr ? color->rgb : std::nullopt;
}

std::optional<types::CMYKColor> QORSpotColorsApi::getSpotColorCMYK(const std::string& name) {
  const auto* color = findSpotColor(facade(), name);
  return color != nullptr ? color->cmyk : std::nullopt;
}

QORResult<void> QORSpotColorsApi::setSpotColorRGB(const std::string& name, const types::RGBColor& rgb) {
  // Both tests run before the registry is touched, so a refused call changes nothing. The name and
  // components are judged first; a call that fails both tests reports that error and not the one
  // about the list's length.
  if (auto refused = designblocks::checkStoredSpotColor(settingsOf(facade()), name, {rgb.r, rgb.g, rgb.b})) return std::move(*refused);
  if (auto refused = checkSpotColorRoom(facade(), name)) return std::move(*refused);
  servicesOf(facade()).get<scene::SpotColorRegistry>().setRGBApproximation(name, rgb);
  return {};
}

QORResult<void> QORSpotColorsApi::setSpotColorCMYK(const std::string& name, const types::CMYKColor& cmyk) {
  // Same order of tests as in setSpotColorRGB, with four components instead of three. Both setters
  // share one list of names, so adding CMYK values to a name that already has RGB values takes no
  // further room.
  if (auto refused = designblocks::checkStoredSpotColor(settingsOf(facade()), name, {cmyk.c, cmyk.m, cmyk.y, cmyk.k})) {
    return std::move(*refused);
  }
  if (auto refused = checkSpotColorRoom(facade(), name)) return std::move(*refused);
  servicesOf(facade()).get<scene::SpotColorRegistry>().setCMYKApproximation(name, cmyk);
  return {};
}

QORResult<void> QORSpotColorsApi::removeSpotColor(const std::string& name) {
  // Erasing by name does nothing when the name is absent, so removing an unknown colour also
  // succeeds. The cut-out assignments live in a separate registry that is not touched here.
  servicesOf(facade()).get<scene::SpotColorRegistry>().colors.erase(name);
  return {};
}

std::string QORSpotColorsApi::getSpotColorForCutoutType(types::CutoutType type) {
  return servicesOf(facade()).get<scene::CutoutSpotColorRegistry>().getSpotColorForType(type);
}

QORResult<void> QORSpotColorsApi::setSpotColorForCutoutType(types::CutoutType type, const std::string& name) {
  // Only a name is stored here, so the component list is empty. The spot colour registry is not
  // consulted: no lookup here requires the name to be defined there.
  if (auto refused = designblocks::checkStoredSpotColor(settingsOf(facade()), name, {})) return std::move(*refused);
  servicesOf(facade()).get<scene::CutoutSpotColorRegistry>().setSpotColorForType(type, name);
  return {};
}

}  // namespace qor
