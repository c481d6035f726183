// Local asset sources of the facade and the sources every engine starts
// with.
#include <memory>
#include <utility>

#include "api/qor.h"
#include "api/base/qor_impl.h"
#include "api/base/qor_result_flavours.h"
#include "engine/assets/asset_registry.h"
#include "engine/assets/asset_source_operations.h"
#include "engine/assets/external_asset_source_registration.h"
#include "engine/assets/local_asset_source.h"

namespace qor {

// Registers a local source after filling in what the host left out. An empty apply function is
// replaced by the engine's default, so the source gets two usable functions in either case. The id
// must be free.
QORResult<void> QORAssetsApi::addLocalAssetSource(const std::string& sourceId,
                                                  const std::vector<std::string>& supportedMimeTypes,
                                                  ApplyAssetFn applyAsset, ApplyAssetToBlockFn applyAssetToBlock) {
  auto& registry = servicesOf(facade()).get<assets::AssetRegistry>();
  // Tested before anything is built, so a taken id leaves the existing source untouched.
  if (registry.contains(sourceId)) {
    return makeError(ErrorId::ASSET_SOURCE_ALREADY_EXISTS, {{"sourceId", sourceId}});
  }
  if (!applyAsset) {
    // Captures this, so a source with the default application depends on this object for as long
    // as it is registered.
    applyAsset = [this](const assets::FindAssetResult& asset, std::function<void(const QORResult<Block>&)> done) {
      defaultApplyAsset(asset, std::move(done));
    };
  }
  // The two defaults are chosen separately: a host may bring its own applyAsset and still get the
  // default for existing blocks.
  if (!applyAssetToBlock) {
    applyAssetToBlock = [this](const assets::FindAssetResult& asset, Block block,
                               std::function<void(const QORResult<void>&)> done) {
      defaultApplyAssetToBlock(asset, block, std::move(done));
    };
  }
  // The source reports through its own result type; the wrappers copy the
  // block id or the error across.
  assets::LocalAssetSource::ApplyAssetFunction wrappedApply =
      [apply = std::move(applyAsset)](const assets::FindAssetResult& asset,
                                      const assets::ApplyAssetCallback& callback) {
        // The engine's callback arrives by reference but is copied into the completion, because
        // the host's function may finish after this call has returned.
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
        // Same bridge for an existing block. The result has no value, so success becomes an empty
        // Result<void> and only an error has content to copy.
        apply(asset, block, [callback](const QORResult<void>& result) {
          if (!callback) return;
          if (result.hasValue()) {
            callback(Result<void>());
          } else {
            callback(Result<void>(result.error()));
          }
        });
      };
  // The registry takes ownership of the source. The wrappers are moved in and must not be used
  // here afterwards.
  registry.add(sourceId, std::make_unique<assets::LocalAssetSource>(sourceId, supportedMimeTypes,
                                                                    std::move(wrappedApply),
                                                                    std::move(wrappedApplyToBlock)));
  return {};
}

namespace {

// A host completion that hands its result, in the engine's flavour, to the
// engine's callback.
template <typename T, typename Callback>
auto engineCompletion(Callback callback) {
  // Copies the callback into the closure for completions that come late. An empty engine callback
  // is skipped, so a host source may report without harm even if nobody listens.
  return [callback](const QORResult<T>& result) {
    if (callback) callback(toEngineResult(result));
  };
}

// The engine-side functions of a host source: each one calls the host's
// with a completion of the facade's flavour.
assets::ExternalAssetSource::Functions engineSideFunctions(HostAssetSourceFunctions host) {
  assets::ExternalAssetSource::Functions functions;
  // Wrapped without a test, so the result is non-empty even when the host gave no findAssets.
  // addAssetSource makes up for that by clearing the member again.
  functions.findAssets = [fn = std::move(host.findAssets)](const assets::FindAssetsQuery& query,
                                                           const assets::FindAssetsCallback& done) {
    fn(query, engineCompletion<assets::FindAssetsResult>(done));
  };
  // An optional function is wrapped only when the host supplied it. Otherwise the member stays
  // empty, and the engine can still tell that the source lacks the feature. The same goes for
  // groups, properties, adding and removing.
  if (host.fetchAsset) {
    functions.fetchAsset = [fn = std::move(host.fetchAsset)](const std::string& id, const assets::FetchAssetQuery& query,
                                                             const assets::FetchAssetCallback& done) {
      fn(id, query, engineCompletion<std::optional<assets::FindAssetResult>>(done));
    };
  }
  if (host.getGroups) {
    functions.getGroups = [fn = std::move(host.getGroups)](const assets::GetGroupsCallback& done) {
      fn(engineCompletion<std::vector<std::string>>(done));
    };
  }
  // These three have no completion, so they need no conversion between result types and are moved
  // across as they are.
  functions.getSupportedMimeTypes = std::move(host.getSupportedMimeTypes);
  functions.credits = std::move(host.credits);
  functions.license = std::move(host.license);
  // Wrapped without a test, as is applyAssetToBlock below. addAssetSource has put the defaults in
  // place before for a source that can be registered.
  functions.applyAsset = [fn = std::move(host.applyAsset)](const assets::FindAssetResult& asset,
                                                           const assets::ApplyAssetCallback& done) {
    fn(asset, engineCompletion<Block>(done));
  };
  functions.applyAssetToBlock = [fn = std::move(host.applyAssetToBlock)](
                                    const assets::FindAssetResult& asset, std::uint32_t block,
                                    const assets::ApplyAssetToBlockCallback& done) {
    fn(asset, block, engineCompletion<void>(done));
  };
  // From here on the features are optional again and stay empty when the host has none.
  if (host.applyAssetProperty) {
    functions.applyAssetProperty = [fn = std::move(host.applyAssetProperty)](
                                       const assets::FindAssetResult& asset, const assets::AssetProperty& property,
                                       const assets::ApplyPropertyCallback& done) {
      fn(asset, property, engineCompletion<void>(done));
    };
  }
  if (host.addAsset) {
    functions.addAsset = [fn = std::move(host.addAsset)](const assets::AssetDefinition& asset,
                                                         const assets::ChangeAssetCallback& done) {
      fn(asset, engineCompletion<void>(done));
    };
  }
  if (host.removeAsset) {
    functions.removeAsset = [fn = std::move(host.removeAsset)](const std::string& id,
                                                               const assets::ChangeAssetCallback& done) {
      fn(id, engineCompletion<void>(done));
    };
  }
  return functions;
}

}  // namespace

// Registers a source whose functions the host supplies. Defaults are filled in first, then the
// functions are converted to the engine's side, and the engine's registration makes the final
// decision about the id and the functions.
QORResult<void> QORAssetsApi::addAssetSource(const std::string& sourceId, HostAssetSourceFunctions functions) {
  auto& registry = servicesOf(facade()).get<assets::AssetRegistry>();
  // The registration's own checks come before the defaults are put in place.
  if (!registry.contains(sourceId) && functions.findAssets) {
    // Only missing functions are replaced. The default captures this, so the facade must outlive
    // the source.
    if (!functions.applyAsset) {
      functions.applyAsset = [this](const assets::FindAssetResult& asset,
                                    std::function<void(const QORResult<Block>&)> done) {
        defaultApplyAsset(asset, std::move(done));
      };
    }
    if (!functions.applyAssetToBlock) {
      functions.applyAssetToBlock = [this](const assets::FindAssetResult& asset, Block block,
                                           std::function<void(const QORResult<void>&)> done) {
        defaultApplyAssetToBlock(asset, block, std::move(done));
      };
    }
  }
  // Has to be read before functions is moved into the conversion below, since a moved-from
  // function no longer tells whether it was set.
  const bool hasFind = static_cast<bool>(functions.findAssets);
  assets::ExternalAssetSource::Functions engineSide = engineSideFunctions(std::move(functions));
  // Puts the gap back: the wrapper made by engineSideFunctions counts as set, and registration
  // would otherwise not see that the search function is missing.
  if (!hasFind) engineSide.findAssets = nullptr;
  return toFacadeResult(assets::addExternalAssetSource(registry, sourceId, std::move(engineSide)));
}

void QOR::addDefaultAssetSources() {
  // Fails only when a source of that id exists already; construction goes
  // on in that case.
  (void)addLocalAssetSource(std::string(assets::documentTypefacesSourceId), {}, {}, {});
  // These sources test their own ids, so this step also works when some of them are registered
  // already.
  addBuiltInSceneSources();
}

}  // namespace qor

namespace qor {

// The removal and its checks are the engine's; an error, for instance for an id it does not
// accept, comes back in the facade's result type.
QORResult<void> QORAssetsApi::removeAssetSource(const std::string& sourceId) {
  return toFacadeResult(assets::removeAssetSource(servicesOf(facade()).get<assets::AssetRegistry>(), sourceId));
}

// Returns a list of its own, so a caller may remove sources while walking through it.
std::vector<std::string> QORAssetsApi::findAllAssetSources() {
  return assets::listAssetSources(servicesOf(facade()).get<assets::AssetRegistry>());
}

}  // namespace qor
