// Local asset sources from definition documents, as text or by URI.
#include <utility>

#include "api/qor.h"
#include "api/qor_impl.h"
#include "api/qor_result_flavours.h"
#include "engine/assets/asset_registry.h"
#include "engine/assets/local_asset_source_document.h"
#include "engine/entities/entities_service.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/resources/asset_source_document_loading.h"
#include "engine/settings/base_path.h"
#include "engine/settings/settings_access.h"

namespace qor {

namespace {

// What adds a document read to the registry (a new id made a local source
// that applies its assets the engine's default way) and answers `callback`.
std::function<void(Result<assets::AssetSourceDocument>)> addingDocument(
    QOR& facade, std::function<void(QORResult<std::string>)> callback) {
  return [&facade, callback = std::move(callback)](Result<assets::AssetSourceDocument> document) {
    if (!document.hasValue()) return callback(toFacadeResult(Result<std::string>(document.error())));
    auto create = [&facade](const std::string& id) { (void)facade.addLocalAssetSource(id, {}, {}, {}); };
    auto& registry = servicesOf(facade).get<assets::AssetRegistry>();
    callback(toFacadeResult(assets::addAssetSourceDocument(registry, std::move(document).value(), create)));
  };
}

const settings::QORSettings& documentSettings(QOR& facade) {
  return settings::getSettings(servicesOf(facade).get<entities::MainEntitiesService>().registry);
}

// The base path of a document given as text: the one given, kept as the
// setting is (base_path.h), else the "basePath" setting.
std::string textBasePath(QOR& facade, const std::optional<std::string>& basePath) {
  return basePath.has_value() ? settings::basePathAsUri(*basePath) : documentSettings(facade).basePath;
}

}  // namespace

QORResult<std::string> QORAssetsApi::addLocalAssetSourceFromJSONString(
    const std::string& json, const std::optional<std::string>& basePath,
    const std::optional<std::vector<std::string>>& matcher) {
  const settings::QORSettings& settings = documentSettings(facade());
  const std::string base = textBasePath(facade(), basePath);
  // A new source applies its assets the engine's default way.
  auto create = [this](const std::string& id) { (void)addLocalAssetSource(id, {}, {}, {}); };
  return toFacadeResult(assets::addLocalAssetSourceFromDocument(servicesOf(facade()).get<assets::AssetRegistry>(), json,
                                                                base, matcher, create, settings::jsonLimits(settings)));
}

void QORAssetsApi::addLocalAssetSourceFromJSONString(std::string json, const std::optional<std::string>& basePath,
                                                     std::optional<std::vector<std::string>> matcher,
                                                     std::function<void(QORResult<std::string>)> callback) {
  resource::readAssetSourceDocumentText(servicesOf(facade()), std::move(json), textBasePath(facade(), basePath),
                                        std::move(matcher), addingDocument(facade(), std::move(callback)));
}

void QORAssetsApi::addLocalAssetSourceFromJSONURI(const std::string& uri,
                                                  std::optional<std::vector<std::string>> matcher,
                                                  std::function<void(QORResult<std::string>)> callback) {
  resource::loadAssetSourceDocument(servicesOf(facade()), uri, std::move(matcher),
                                    addingDocument(facade(), std::move(callback)));
}

}  // namespace qor
