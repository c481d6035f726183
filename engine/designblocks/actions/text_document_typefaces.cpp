#include "engine/designblocks/actions/text_document_typefaces.h"

#include <algorithm>
#include <string>
#include <unordered_set>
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
  // need not be read.
  const std::vector<assets::AssetDefinition>& defined = source->getAssets();
  if (std::none_of(defined.begin(), defined.end(),
                   [](const assets::AssetDefinition& asset) { return asset.payload->typeface.has_value(); })) {
    return false;
  }
  std::unordered_set<std::string> used;
  if (auto* scene = services.getService<entities::SceneEntitiesService>()) {
    for (const ecs::Entity block : scene->registry.view<Text>()) {
      if (scene->registry.allOf<GeneratedDesignBlockTag>(block)) continue;
      const Text& text = scene->registry.get<Text>(block);
      if (!text.typeface.empty()) used.insert(text.typeface);
      for (const TextRunProps& run : text.textRuns) {
        if (!run.typeface.empty()) used.insert(run.typeface);
      }
    }
  }
  std::vector<std::string> unused;
  for (const assets::AssetDefinition& asset : source->getAssets()) {
    if (asset.payload->typeface && !used.contains(asset.id)) unused.push_back(asset.id);
  }
  for (const std::string& id : unused) (void)source->removeAsset(id);
  if (unused.empty()) return false;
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
