/*
 * Renders the URIs of blocks and fonts against the folder the document came from, and moves
 * typefaces between the document typeface source and documents. For writing, typefacesOfTexts
 * narrows the source's typefaces to those that texts name. For reading, replaceDocumentTypefaces
 * empties the source first, while mergeBlockSetTypefaces adds to it and then points texts at the
 * font URIs the source kept. Both finish with syncDocumentTypefaces, once the source has its new
 * contents. Where there is no asset registry or typeface source, the steps on the source are
 * skipped.
 */
#include "engine/serialize/document_resources.h"

#include <unordered_map>
#include <unordered_set>

#include "engine/assets/asset_registry.h"
#include "engine/assets/local_asset_source.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/text_document_typefaces.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/designblocks/base/design_block_utils.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/text_run_props.h"
#include "engine/serialize/asset_definition_json.h"
#include "engine/serialize/scene_serializer.h"
#include "engine/text/template_rendering.h"
#include "engine/text/template_strings_service.h"
#include "engine/types/json_fields.h"

namespace qor::editor {

std::string renderSceneRootUri(const templates::TemplateStringsService* variables, const std::string& uri,
                               const std::string& base) {
  // Text without a tag renders as itself.
  if (uri.find('{') == std::string::npos && uri.find("##") == std::string::npos) return uri;
  // An empty service stands in when there is none, so "scene_root" still renders without any
  // engine variables.
  const templates::TemplateStringsService none;
  try {
    return templates::renderTemplate(variables != nullptr ? *variables : none, uri, {{"scene_root", base}});
  } catch (const templates::TemplateError&) {
    // A URI that does not render stays as it was written, so one malformed template does not end
    // the rewrite of the others.
    return uri;
  }
}

// Cuts the fragment and the query before looking for the last slash, since either may hold slashes
// of its own: "a/b.json?x=1/2" gives "a". The result has no closing slash. A bare "b.json" has
// nothing to cut and comes back whole, and "/b.json" gives an empty base.
std::string baseOfUri(const std::string& uriText) {
  std::string text = uriText.substr(0, uriText.find('#'));
  text = text.substr(0, text.find('?'));
  std::size_t pathStart = 0;
  if (const std::size_t scheme = text.find("://"); scheme != std::string::npos) {
    pathStart = text.find('/', scheme + 3);
    // With a host and no path, the only slashes are those of "://"; returning here keeps the
    // search below from cutting into them.
    if (pathStart == std::string::npos) return text;
  }
  const std::size_t last = text.rfind('/');
  if (last == std::string::npos || last < pathStart) return text;
  return text.substr(0, last);
}

namespace sceneio {

using namespace types::jsonfields;

namespace {

// Renders the resource URIs of a block and of its render blocks with
// "scene_root" set to `base`.
void rewriteSceneRootUris(core::ServiceRegistry& services, Entity block, const std::string& base) {
  auto& scene = services.get<entities::SceneEntitiesService>();
  auto& types = services.get<designblocks::DesignBlocksRegistry>();
  const auto* variables = services.getService<templates::TemplateStringsService>();
  std::vector<Entity> blocks{block};
  for (const Entity r : designblocks::DesignBlockUtils::collectRenderBlocks(block, scene)) blocks.push_back(r);
  for (const Entity e : blocks) {
    const auto* type = scene.registry.tryGet<designblocks::DesignBlockType>(e);
    designblocks::IDesignBlock* object = type ? types.tryGet(type->key) : nullptr;
    // An entity without a block type, or with a type the registry does not know, has no object to
    // list its resources and is passed over.
    if (!object) continue;
    // The callback is handed each URI by reference and writes the rendered text back through it.
    object->iterateResources(scene, e, {}, [&](std::string& uri) { uri = renderSceneRootUri(variables, uri, base); });
  }
}

// Renders the font URIs of the document typefaces with "scene_root" set
// to `base`.
void rewriteSceneRootFontUris(core::ServiceRegistry& services, const std::string& base) {
  auto* assets = services.getService<assets::AssetRegistry>();
  assets::LocalAssetSource* source = assets != nullptr ? assets::documentTypefaceSource(*assets) : nullptr;
  if (source == nullptr) return;
  const auto* variables = services.getService<templates::TemplateStringsService>();
  for (assets::AssetDefinition& asset : source->getAssets()) {
    // The test reads the payload without `edit()`, which is called only for an asset that has
    // fonts to rewrite.
    if (!asset.payload->typeface) continue;
    for (assets::Font& font : asset.payload.edit().typeface->fonts) font.uri = renderSceneRootUri(variables, font.uri, base);
  }
}

}  // namespace

void rewriteUrisFromSource(core::ServiceRegistry& services, const std::vector<Entity>& blocks,
                           const std::string& source) {
  const auto& registry = services.get<entities::SceneEntitiesService>().registry;
  const std::string base = baseOfUri(source);
  for (const Entity e : blocks) {
    // The list may name entities that no longer exist; they are skipped before any component is
    // looked up.
    if (registry.valid(e)) rewriteSceneRootUris(services, e, base);
  }
  // The fonts belong to the source and not to a block, so they are rendered once, after the loop.
  rewriteSceneRootFontUris(services, base);
}

std::vector<assets::AssetDefinition> documentTypefaces(core::ServiceRegistry& services) {
  std::vector<assets::AssetDefinition> out;
  auto* assets = services.getService<assets::AssetRegistry>();
  const assets::LocalAssetSource* source = assets != nullptr ? assets::documentTypefaceSource(*assets) : nullptr;
  if (source == nullptr) return out;
  for (const assets::AssetDefinition& asset : source->getAssets()) {
    // Only assets with a typeface are let through, and typefacesOfTexts relies on that when it
    // reads the typeface's name.
    if (asset.payload->typeface) out.push_back(asset);
  }
  return out;
}

std::vector<assets::AssetDefinition> typefacesOfTexts(core::ServiceRegistry& services,
                                                      const std::vector<Entity>& blocks) {
  return typefacesOfTexts(services.get<entities::SceneEntitiesService>().registry, blocks, documentTypefaces(services));
}

std::vector<assets::AssetDefinition> typefacesOfTexts(const ecs::Registry& registry, const std::vector<Entity>& blocks,
                                                      const std::vector<assets::AssetDefinition>& typefaces) {
  std::vector<assets::AssetDefinition> out;
  // A set, so a typeface named by a text and by several of its runs is looked for once.
  std::unordered_set<std::string> names;
  for (const Entity e : blocks) {
    const auto* text = registry.tryGet<designblocks::Text>(e);
    if (text == nullptr) continue;
    if (!text->typeface.empty()) names.insert(text->typeface);
    for (const designblocks::TextRunProps& run : text->textRuns) {
      if (!run.typeface.empty()) names.insert(run.typeface);
    }
  }
  for (const assets::AssetDefinition& asset : typefaces) {
    // The order and the duplicates are those of `typefaces`, not of the blocks: texts naming B and
    // then A, with A, B, C in the source, give A, B. Each asset must hold a typeface, as it is
    // read here without a test.
    if (names.contains(asset.payload->typeface->name)) out.push_back(asset);
  }
  return out;
}

void writeDocumentTypefaces(cereal::JSONOutputArchive& out, const std::vector<assets::AssetDefinition>& typefaces) {
  writeArray(out, "documentTypefaces", [&] {
    for (const assets::AssetDefinition& asset : typefaces) {
      writeElement(out, [&] { serialize::saveAssetDefinition(out, asset); });
    }
  });
}

void replaceDocumentTypefaces(core::ServiceRegistry& services, const std::vector<assets::AssetDefinition>& typefaces) {
  auto* assets = services.getService<assets::AssetRegistry>();
  if (assets::LocalAssetSource* source = assets != nullptr ? documentTypefaceSource(*assets) : nullptr) {
    // Emptied before the adds, so no typeface of the previous document stays beside the new ones.
    source->removeAllAssets();
    for (const assets::AssetDefinition& asset : typefaces) (void)source->addAsset(asset);
  }
  designblocks::syncDocumentTypefaces(services);
}

namespace {

// The text's font and the fonts of its runs, each under the URI the
// document keeps it by.
void useKeptFonts(ecs::Registry& registry, Entity text, const std::unordered_map<std::string, std::string>& kept) {
  // Gives a pointer into `kept`, or null where the URI was not replaced. The map is const here, so
  // the pointer stays good while it is used.
  const auto keptUri = [&kept](const std::string& uri) -> const std::string* {
    const auto found = kept.find(uri);
    return found == kept.end() ? nullptr : &found->second;
  };
  const designblocks::Text& props = registry.get<designblocks::Text>(text);
  bool changes = keptUri(props.fontFileUri) != nullptr;
  for (const designblocks::TextRunProps& run : props.textRuns) changes = changes || (run.font && keptUri(*run.font));
  // The pass above only reads, so a text that uses no replaced font is left without a patch.
  if (!changes) return;
  registry.patch<designblocks::Text>(text, [&](designblocks::Text& t) {
    if (const std::string* uri = keptUri(t.fontFileUri)) t.fontFileUri = *uri;
    for (designblocks::TextRunProps& run : t.textRuns) {
      // A run without a font of its own stays without one. Each URI is looked up once and chains
      // are not followed: with A kept as B and B kept as C, a run at A ends at B.
      if (const std::string* uri = run.font ? keptUri(*run.font) : nullptr) run.font = *uri;
    }
  });
}

}  // namespace

void mergeBlockSetTypefaces(core::ServiceRegistry& services, const std::vector<assets::AssetDefinition>& typefaces,
                            const std::vector<Entity>& order) {
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  // Incoming font URI to the URI the source keeps that font by. It is filled from all the
  // typefaces before any text is touched, so one pass over the texts is enough.
  std::unordered_map<std::string, std::string> replaced;
  auto* assets = services.getService<assets::AssetRegistry>();
  if (assets::LocalAssetSource* into = assets != nullptr ? documentTypefaceSource(*assets) : nullptr) {
    for (const assets::AssetDefinition& asset : typefaces) {
      if (asset.payload->typeface) into->mergeTypeface(*asset.payload->typeface, replaced);
    }
  }
  if (!replaced.empty()) {
    for (const Entity e : order) {
      // useKeptFonts gets the Text component without a test, so blocks that are gone or are no
      // texts must be held back here.
      if (registry.valid(e) && registry.allOf<designblocks::Text>(e)) useKeptFonts(registry, e, replaced);
    }
  }
  designblocks::syncDocumentTypefaces(services);
}

}  // namespace sceneio

}  // namespace qor::editor
