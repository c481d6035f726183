// Removing a named spot colour; the binding reads and writes the registry's
// approximations itself.
#include "api/qor.h"
#include "engine/core/service_registry.h"
#include "engine/serialize/spot_color_registry.h"

namespace qor {

QORResult<void> QOR::removeSpotColor(const std::string& name) {
  getServices().get<scene::SpotColorRegistry>().colors.erase(name);
  return {};
}

}  // namespace qor
