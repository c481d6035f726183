// The answers the resource loaders give: a resource pending, failed (with
// why) or ready with bytes held in memory, and the settings they read.
#pragma once

#include <string>

#include "engine/resources/resource.h"
#include "engine/types/uri.h"

namespace qor::core {
class ServiceRegistry;
}
namespace qor::settings {
struct QORSettings;
}

namespace qor::resource::loader_answers {

Resource pending(ResourceLifetime lifetime);
Resource failed(ResourceLifetime lifetime, ResourceError error);
Resource failedWith(ResourceLifetime lifetime, ResourceError error, std::string why);
// Ready with `data`, its MIME type told by its bytes and the URI.
Resource ready(ResourceLifetime lifetime, const types::URI& uri, const types::Data& data);
const settings::QORSettings& settingsOf(core::ServiceRegistry& services);

}  // namespace qor::resource::loader_answers
