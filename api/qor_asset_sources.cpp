// Local asset sources of the facade and the sources every engine starts
// with.
#include <memory>
#include <utility>

#include "api/qor.h"
#include "api/qor_impl.h"
#include "api/qor_result_flavours.h"
#include "engine/assets/asset_registry.h"
#include "engine/assets/asset_source_operations.h"
#include "engine/assets/external_asset_source_registration.h"
#include "engine/assets/local_asset_source.h"

namespace qor {

namespace {

// Applying an asset in the engine's default way needs the asset application
// of the engine API, which this build does not have yet.
void reportNoDefaultApply(const std::function<void(const QORResult<Block>&)>& done) {
  // The error goes through the completion because an apply function returns nothing. It is
  // delivered before this function returns, so a host can hear it while its apply call is still
  // running.
  if (done) done(QORResult<Block>(makeError(ErrorId::SCENE_NOT_IMPLEMENTED)));
}
void reportNoDefaultApplyToBlock(const std::function<void(const QORResult<void>&)>& done) {
  if (done) done(QORResult<void>(makeError(ErrorId::SCENE_NOT_IMPLEMENTED)));
}

}  // namespace

// Registers a source whose assets the engine keeps locally. Either apply function may be empty, in
// which case applying reports SCENE_NOT_IMPLEMENTED to the completion.
QORResult<void> QOR::addLocalAssetSource(const std::string& sourceId,
                                         const std::vector<std::string>& supportedMimeTypes, ApplyAssetFn applyAsset,
                                         ApplyAssetToBlockFn applyAssetToBlock) {
  auto& registry = impl_->services.get<assets::AssetRegistry>();
  // Checked before anything is built or moved, so a duplicate id leaves the registered source as
  // it was and the error names the id.
  if (registry.contains(sourceId)) {
    return makeError(ErrorId::ASSET_SOURCE_ALREADY_EXISTS, {{"sourceId", sourceId}});
  }
  // The fallback must be in place before the function is moved into its wrapper below, since the
  // wrapper calls it without testing it.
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
        // The engine's callback is copied into the completion, because the host may finish long
        // after this call has returned and the reference would then dangle.
        apply(asset, [callback](const QORResult<Block>& result) {
          if (!callback) return;
          if (result.hasValue()) {
            callback(Result<std::uint32_t>(result.value()));
          } else {
            // The error is handed on unchanged, so the engine sees the same error the host's
            // function reported.
            callback(Result<std::uint32_t>(result.error()));
          }
        });
      };
  assets::LocalAssetSource::ApplyAssetToBlockFunction wrappedApplyToBlock =
      [apply = std::move(applyAssetToBlock)](const assets::FindAssetResult& asset, std::uint32_t block,
                                             const assets::ApplyAssetToBlockCallback& callback) {
        // Same bridge as above, but success has no value to copy, so a fresh empty result stands
        // for it.
        apply(asset, block, [callback](const QORResult<void>& result) {
          if (!callback) return;
          if (result.hasValue()) {
            callback(Result<void>());
          } else {
            callback(Result<void>(result.error()));
          }
        });
      };
  // The registry takes ownership of the source, and the source of both wrappers.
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
  // Captures the callback by value so that a host can complete later. T cannot be deduced from the
  // argument and is named at each call, as in engineCompletion<Block>(done).
  return [callback](const QORResult<T>& result) {
    if (callback) callback(toEngineResult(result));
  };
}

// The engine-side functions of a host source: each one calls the host's
// with a completion of the facade's flavour.
assets::ExternalAssetSource::Functions engineSideFunctions(HostAssetSourceFunctions host) {
  // Starts with every function empty. Those the host may omit are wrapped only if present, so an
  // omitted one stays empty on the engine side too instead of becoming a wrapper around nothing.
  assets::ExternalAssetSource::Functions functions;
  // Wrapped without a test, so the result is never empty, even for an empty host function. The
  // caller has to record beforehand whether the host gave one.
  functions.findAssets = [fn = std::move(host.findAssets)](const assets::FindAssetsQuery& query,
                                                           const assets::FindAssetsCallback& done) {
    fn(query, engineCompletion<assets::FindAssetsResult>(done));
  };
  // The test has to come before the move, which leaves the host's function in an unspecified
  // state.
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
  // These three are moved across without a wrapper, as they have no completion whose result would
  // need converting.
  functions.getSupportedMimeTypes = std::move(host.getSupportedMimeTypes);
  functions.credits = std::move(host.credits);
  functions.license = std::move(host.license);
  // Both apply functions are wrapped without a test; addAssetSource fills in their defaults
  // beforehand for a source that can be registered.
  functions.applyAsset = [fn = std::move(host.applyAsset)](const assets::FindAssetResult& asset,
                                                           const assets::ApplyAssetCallback& done) {
    fn(asset, engineCompletion<Block>(done));
  };
  functions.applyAssetToBlock = [fn = std::move(host.applyAssetToBlock)](
                                    const assets::FindAssetResult& asset, std::uint32_t block,
                                    const assets::ApplyAssetToBlockCallback& done) {
    fn(asset, block, engineCompletion<void>(done));
  };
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

// Registers a source run by the host's functions. Defaults are filled in first, then the functions
// are wrapped for the engine, and addExternalAssetSource decides whether the source is accepted.
QORResult<void> QOR::addAssetSource(const std::string& sourceId, HostAssetSourceFunctions functions) {
  auto& registry = impl_->services.get<assets::AssetRegistry>();
  // The registration's own checks come before the defaults are put in place.
  if (!registry.contains(sourceId) && functions.findAssets) {
    if (!functions.applyAsset) {
      functions.applyAsset = [](const assets::FindAssetResult&, std::function<void(const QORResult<Block>&)> done) {
        reportNoDefaultApply(done);
      };
    }
    if (!functions.applyAssetToBlock) {
      functions.applyAssetToBlock = [](const assets::FindAssetResult&, Block,
                                       std::function<void(const QORResult<void>&)> done) {
        reportNoDefaultApplyToBlock(done);
      };
    }
  }
  // Read before the move below, after which functions no longer tells whether the host supplied a
  // search.
  const bool hasFind = static_cast<bool>(functions.findAssets);
  assets::ExternalAssetSource::Functions engineSide = engineSideFunctions(std::move(functions));
  // Undoes the wrapper around an empty search. Without this the registration would find a function
  // there and could not notice that the host gave none.
  if (!hasFind) engineSide.findAssets = nullptr;
  return toFacadeResult(assets::addExternalAssetSource(registry, sourceId, std::move(engineSide)));
}

// Passes no MIME types and two empty apply functions, so this source gets the fallbacks of
// addLocalAssetSource.
void QOR::addDefaultAssetSources() {
  // Fails only when a source of that id exists already; construction goes
  // on in that case.
  (void)addLocalAssetSource(std::string(assets::documentTypefacesSourceId), {}, {}, {});
}

}  // namespace qor

namespace qor {

QORResult<void> QOR::removeAssetSource(const std::string& sourceId) {
  return toFacadeResult(assets::removeAssetSource(impl_->services.get<assets::AssetRegistry>(), sourceId));
}

std::vector<std::string> QOR::findAllAssetSources() {
  return assets::listAssetSources(impl_->services.get<assets::AssetRegistry>());
}

}  // namespace qor
