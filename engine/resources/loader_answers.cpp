/*
 * Builds the Resource values that loaders return, so that state, error, lifetime and data are set
 * together in one place.
 */
#include "engine/resources/loader_answers.h"

#include <utility>

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/resources/memory_data_provider.h"
#include "engine/settings/settings_access.h"
#include "engine/types/mime_detection.h"

namespace qor::resource::loader_answers {

// Sets no state, so the answer carries the one a new Resource starts with; changing that default
// changes what this returns.
Resource pending(ResourceLifetime lifetime) {
  Resource resource;
  resource.lifetime = lifetime;
  return resource;
}

Resource failed(ResourceLifetime lifetime, ResourceError error) {
  Resource resource;
  resource.state = ResourceState::Failed;
  resource.error = error;
  resource.lifetime = lifetime;
  return resource;
}

// Adds a text to the plain failure. An empty `why` gives the same answer as failed(), and readers
// such as getImageAsync then fall back to the text of the error code.
Resource failedWith(ResourceLifetime lifetime, ResourceError error, std::string why) {
  Resource resource = failed(lifetime, error);
  resource.failure = std::move(why);
  return resource;
}

// The provider shares the buffer of `data` instead of copying it, so the bytes must not be altered
// after this call.
Resource ready(ResourceLifetime lifetime, const types::URI& uri, const types::Data& data) {
  Resource resource;
  resource.state = ResourceState::Ready;
  resource.lifetime = lifetime;
  resource.mimeType = utils::detectMimeType(uri, data);
  resource.data = std::make_shared<compute::MemoryDataProvider>(data);
  return resource;
}

const settings::QORSettings& settingsOf(core::ServiceRegistry& services) {
  return settings::getSettings(services.get<entities::MainEntitiesService>().registry);
}

}  // namespace qor::resource::loader_answers
