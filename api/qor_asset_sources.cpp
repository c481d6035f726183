// Local asset sources of the facade and the sources every engine starts
// with.
#include <memory>
#include <utility>

#include "api/qor.h"
#include "api/qor_impl.h"
#include "engine/assets/asset_registry.h"
#include "engine/assets/local_asset_source.h"

namespace qor {

namespace {

// Applying an asset in the engine's default way needs the asset application
// of the engine API, which this build does not have yet.
void reportNoDefaultApply(const std::function<void(const QORResult<Block>&)>& done) {
  if (done) done(QORResult<Block>(makeError(ErrorId::SCENE_NOT_IMPLEMENTED)));
}
void reportNoDefaultApplyToBlock(const std::function<void(const QORResult<void>&)>& done) {
  if (done) done(QORResult<void>(makeError(ErrorId::SCENE_NOT_IMPLEMENTED)));
}

}  // namespace

QORResult<void> QOR::addLocalAssetSource(const std::string& sourceId,
                                         const std::vector<std::string>& supportedMimeTypes, ApplyAssetFn applyAsset,
                                         ApplyAssetToBlockFn applyAssetToBlock) {
  auto& registry = impl_->services.get<assets::AssetRegistry>();
  if (registry.contains(sourceId)) {
    return makeError(ErrorId::ASSET_SOURCE_ALREADY_EXISTS, {{"sourceId", sourceId}});
  }
  if (!applyAsset) {
    applyAsset = [](const assets::FindAssetResult&, std::function<void(const QORResult<Block>&)> done) {
      reportNoDefaultApply(done);
    };
  }
  if (!applyAssetToBlock) {
    applyAssetToBlock = [](const assets::FindAssetResult&, Block, std::function<void(const QORResult<void>&)> done) {
      reportNoDefaultApplyToBlock(done);
    };
  }
  // The source reports through its own result type; the wrappers copy the
  // block id or the error across.
  assets::LocalAssetSource::ApplyAssetFunction wrappedApply =
      [apply = std::move(applyAsset)](const assets::FindAssetResult& asset,
                                      const assets::ApplyAssetCallback& callback) {
        apply(asset, [callback](const QORResult<Block>& result) {
          if (!callback) return;
          if (result.hasValue()) {
            callback(Result<std::uint32_t>(result.value()));
          } else {
            callback(Result<std::uint32_t>(result.error()));
          }
        });
      };
  assets::LocalAssetSource::ApplyAssetToBlockFunction wrappedApplyToBlock =
      [apply = std::move(applyAssetToBlock)](const assets::FindAssetResult& asset, std::uint32_t block,
                                             const assets::ApplyAssetToBlockCallback& callback) {
        apply(asset, block, [callback](const QORResult<void>& result) {
          if (!callback) return;
          if (result.hasValue()) {
            callback(Result<void>());
          } else {
            callback(Result<void>(result.error()));
          }
        });
      };
  registry.add(sourceId, std::make_unique<assets::LocalAssetSource>(sourceId, supportedMimeTypes,
                                                                    std::move(wrappedApply),
                                                                    std::move(wrappedApplyToBlock)));
  return {};
}

void QOR::addDefaultAssetSources() {
  // Fails only when a source of that id exists already; construction goes
  // on in that case.
  (void)addLocalAssetSource(std::string(assets::documentTypefacesSourceId), {}, {}, {});
}

}  // namespace qor

namespace qor {

QORResult<void> QOR::removeAssetSource(const std::string& sourceId) {
  auto& registry = impl_->services.get<assets::AssetRegistry>();
  if (!registry.contains(sourceId)) return makeError(ErrorId::ASSET_SOURCE_NOT_EXISTS, {{"sourceId", sourceId}});
  // The document's typefaces live in this source for as long as the engine.
  if (sourceId == assets::documentTypefacesSourceId) {
    return makeError(ErrorId::ASSET_SOURCE_NOT_REMOVABLE, {{"sourceId", sourceId}});
  }
  registry.remove(sourceId);
  return {};
}

std::vector<std::string> QOR::findAllAssetSources() {
  std::vector<std::string> ids;
  for (const std::string& id : impl_->services.get<assets::AssetRegistry>().ids()) {
    if (id != assets::documentTypefacesSourceId) ids.push_back(id);
  }
  return ids;
}

}  // namespace qor
