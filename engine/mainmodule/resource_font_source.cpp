#include "engine/mainmodule/resource_font_source.h"

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/resources/resource_registry.h"
#include "engine/settings/qor_settings.h"
#include "engine/settings/settings_uri.h"

namespace qor::mainmodule {

text::FontDataState ResourceFontSource::requestFont(core::ServiceRegistry& services, const std::string& uri,
                                                    bool persistent) {
  auto* resources = services.getService<resource::ResourceRegistry>();
  if (resources == nullptr || uri.empty()) return text::FontDataState::Failed;
  const resource::Resource found = resources->getResource(
      services, uri, persistent ? resource::ResourceLifetime::Persistent : resource::ResourceLifetime::Referenced,
      false);
  return static_cast<text::FontDataState>(found.state);
}

std::optional<types::Data> ResourceFontSource::fontData(core::ServiceRegistry& services, const std::string& uri) {
  auto* resources = services.getService<resource::ResourceRegistry>();
  if (resources == nullptr) return std::nullopt;
  resource::Resource* found = resources->findResource(uri);
  if (found == nullptr || found->state != resource::ResourceState::Ready) return std::nullopt;
  Result<types::Data> data = resource::Resource::getData(services, uri);
  if (!data) return std::nullopt;
  return *std::move(data);
}

text::TextSettings ResourceFontSource::settings(core::ServiceRegistry& services) {
  text::TextSettings result;
  auto* main = services.getService<entities::MainEntitiesService>();
  if (main == nullptr) return result;
  const auto& record = getSingletonComponent<settings::QORSettings>(main->registry);
  result.defaultFontFileUri = record.defaultFontFileUri;
  result.listIndentPerLevel = record.listIndentPerLevel;
  result.fontLineGapEnabled = record.features.fontLineGapEnabled;
  if (!record.fallbackFontUri.empty()) result.fallbackFontUris.push_back(record.fallbackFontUri);
  result.fallbackFontUris.push_back(settings::getDefaultEmojiFontFileUri(record));
  return result;
}

}  // namespace qor::mainmodule
