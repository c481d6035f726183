// Local asset sources from definition documents, as text or by URI.
#include <utility>

#include "api/qor.h"
#include "api/base/qor_impl.h"
#include "api/base/qor_result_flavours.h"
#include "engine/assets/asset_registry.h"
#include "engine/assets/local_asset_source_document.h"
#include "engine/entities/entities_service.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/resources/asset_source_document_loading.h"
#include "engine/settings/base_path.h"
#include "engine/settings/settings_access.h"

namespace qor {

QORResult<std::string> QORAssetsApi::addLocalAssetSourceFromJSONString(
    const std::string& json, const std::optional<std::string>& basePath,
    const std::optional<std::vector<std::string>>& matcher) {
  // The settings serve twice: basePath is the fallback when the caller gives none, and the limits
  // for parsing the JSON come from them too.
  const settings::QORSettings& settings =
      settings::getSettings(servicesOf(facade()).get<entities::MainEntitiesService>().registry);
  // A base path given here is kept as the setting is (base_path.h).
  const std::string base = basePath.has_value() ? settings::basePathAsUri(*basePath) : settings.basePath;
  // A new source applies its assets the engine's default way.
  auto create = [this](const std::string& id) { (void)addLocalAssetSource(id, {}, {}, {}); };
  // The engine reads the document and calls create with the source id, so the source comes into
  // being through the facade's own addLocalAssetSource. The returned string or error is the
  // engine's, in the facade's result type.
  return toFacadeResult(assets::addLocalAssetSourceFromDocument(servicesOf(facade()).get<assets::AssetRegistry>(), json,
                                                                base, matcher, create, settings::jsonLimits(settings)));
}

// Takes no base path, unlike the string version. The outcome arrives through callback, which must
// be set because it is called without a test, and the facade must live until then.
void QORAssetsApi::addLocalAssetSourceFromJSONURI(const std::string& uri,
                                                  std::optional<std::vector<std::string>> matcher,
                                                  std::function<void(QORResult<std::string>)> callback) {
  resource::loadAssetSourceDocument(
      servicesOf(facade()), uri, std::move(matcher),
      [this, callback = std::move(callback)](Result<assets::AssetSourceDocument> document) {
        // A failed load ends here with the loader's error. The check has to come before the value
        // is moved out of document below.
        if (!document.hasValue()) return callback(toFacadeResult(Result<std::string>(document.error())));
        auto create = [this](const std::string& id) { (void)addLocalAssetSource(id, {}, {}, {}); };
        // The registry is fetched when the document has arrived, not when the load was started, so
        // no reference is held in between.
        auto& registry = servicesOf(facade()).get<assets::AssetRegistry>();
        callback(toFacadeResult(assets::addAssetSourceDocument(registry, std::move(document).value(), create)));
      });
}

}  // namespace qor
