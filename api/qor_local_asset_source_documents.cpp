// Local asset sources from definition documents, as text or by URI.
#include <utility>

#include "api/qor.h"
#include "api/qor_impl.h"
#include "api/qor_result_flavours.h"
#include "engine/assets/asset_registry.h"
#include "engine/assets/local_asset_source.h"
#include "engine/assets/local_asset_source_document.h"
#include "engine/entities/entities_service.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/resources/json_document_loading.h"
#include "engine/settings/settings_access.h"

namespace qor {

QORResult<std::string> QORAssetsApi::addLocalAssetSourceFromJSONString(
    const std::string& json, const std::optional<std::string>& basePath,
    const std::optional<std::vector<std::string>>& matcher) {
  const std::string base =
      basePath.has_value()
          ? *basePath
          : settings::getSettings(servicesOf(facade()).get<entities::MainEntitiesService>().registry).basePath;
  // A new source applies its assets the engine's default way.
  auto create = [this](const std::string& id) { (void)addLocalAssetSource(id, {}, {}, {}); };
  const std::size_t maxDepth = settings::jsonNestingLimit(
      settings::getSettings(servicesOf(facade()).get<entities::MainEntitiesService>().registry));
  return toFacadeResult(assets::addLocalAssetSourceFromDocument(servicesOf(facade()).get<assets::AssetRegistry>(), json,
                                                                base, matcher, create, maxDepth));
}

void QORAssetsApi::addLocalAssetSourceFromJSONURI(const std::string& uri,
                                                  std::optional<std::vector<std::string>> matcher,
                                                  std::function<void(QORResult<std::string>)> callback) {
  resource::loadJsonDocument(
      servicesOf(facade()), uri,
      [this, uri, matcher = std::move(matcher), callback = std::move(callback)](Result<std::string> text) {
        if (!text.hasValue()) return callback(toFacadeResult(text));
        callback(addLocalAssetSourceFromJSONString(*text, assets::documentBasePath(uri), matcher));
      });
}

}  // namespace qor
