#include "engine/designblocks/actions/text_document_typefaces.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/assets/asset_registry.h"
#include "engine/assets/asset_source.h"
#include "engine/assets/local_asset_source.h"
#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/text_run_props.h"

namespace qor::designblocks {

bool removeUnusedDocumentTypefaces(core::ServiceRegistry& services) {
  auto* assets = services.getService<assets::AssetRegistry>();
  if (assets == nullptr) return false;
  assets::LocalAssetSource* source = assets::documentTypefaceSource(*assets);
  if (source == nullptr) return false;

  // Without document typefaces there is nothing to remove, and the texts
  // need not be read. They are read until every document typeface is found
  // in use, so that the check made after each edit of a long text stops at
  // its first run in the common case rather than read all its runs.
  std::vector<std::string> unused;
  for (const assets::AssetDefinition& asset : source->getAssets()) {
    if (asset.payload->typeface) unused.push_back(asset.id);
  }
  if (unused.empty()) return false;
  auto use = [&unused](const std::string& typeface) {
    if (!typeface.empty()) std::erase(unused, typeface);
    return unused.empty();
  };
  if (auto* scene = services.getService<entities::SceneEntitiesService>()) {
    for (const ecs::Entity block : scene->registry.view<Text>()) {
      if (scene->registry.allOf<GeneratedDesignBlockTag>(block)) continue;
      const Text& text = scene->registry.get<Text>(block);
      if (use(text.typeface)) return false;
      for (const TextRunProps& run : text.textRuns) {
        if (use(run.typeface)) return false;
      }
    }
  }
  for (const std::string& id : unused) (void)source->removeAsset(id);
  assets->notifySourceContentsChanged(std::string(assets::documentTypefacesSourceId));
  return true;
}

void syncDocumentTypefaces(core::ServiceRegistry& services) {
  if (removeUnusedDocumentTypefaces(services)) return;
  if (auto* assets = services.getService<assets::AssetRegistry>()) {
    assets->notifySourceContentsChanged(std::string(assets::documentTypefacesSourceId));
  }
}

}  // namespace qor::designblocks
