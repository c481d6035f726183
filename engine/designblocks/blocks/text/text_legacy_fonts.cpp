/*
 * Gives text blocks and runs without a typeface name the typeface that their legacy reference or
 * font file belongs to. Each call makes one pass over the local asset sources, writes matches into
 * the Text component and stores the typefaces used in the document's own source. The block stays
 * pending while something is unresolved and its deadline has not passed, so the lookup can be
 * repeated with the same block. Listeners of the document source are told once, after the pass.
 */
#include "engine/designblocks/blocks/text/text_legacy_fonts.h"

#include <algorithm>
#include <utility>

#include "engine/assets/asset_registry.h"
#include "engine/assets/local_asset_source.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/legacy/legacy_asset_lookup.h"
#include "engine/designblocks/blocks/text/text_block.h"
#include "engine/designblocks/blocks/text/text_legacy_font_table.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/block_state_components.h"

namespace qor::designblocks {

namespace {

constexpr std::string_view kLegacyTypefaceIdPrefix = "velmar.typeface.";
constexpr std::string_view kPermanentMarkerFile = "velmar_font_permanent_marker.ttf";

// An empty name is blank too, since all_of holds for an empty range.
bool isBlankTypeface(const std::string& name) {
  return std::all_of(name.begin(), name.end(), [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
  });
}

// Whether a font file URI already given gives way to the one found: none
// yet, the same file elsewhere, or the old marker font's file.
bool takesFoundFont(const std::string& current, const std::string& found) {
  // Compares by file name only: with a found ".../new/a.ttf", a current ".../old/a.ttf" gives way,
  // while ".../old/b.ttf" is kept.
  const std::size_t slash = found.rfind('/');
  const std::string_view file = slash == std::string::npos ? std::string_view(found)
                                                           : std::string_view(found).substr(slash + 1);
  return current.empty() || current.ends_with(file) || current.ends_with(kPermanentMarkerFile);
}

bool hasFontWithUri(const std::vector<assets::Font>& fonts, const std::string& uri) {
  // Without this test, a block that names no font file would match any font whose URI is empty.
  return !uri.empty() &&
         std::any_of(fonts.begin(), fonts.end(), [&](const assets::Font& font) { return font.uri == uri; });
}

// One lookup pass over the assets of one local source, for one block.
class LegacyFontLookupPass {
 public:
  LegacyFontLookupPass(ecs::Registry& registry, Entity block, assets::LocalAssetSource* documentTypefaces)
      : registry_(registry), block_(block), documentTypefaces_(documentTypefaces) {}

  // False once nothing is left to look up: later sources are not visited.
  bool visit(const assets::LocalAssetSource& source) {
    // By index, with a copy of each typeface: the source may be the
    // document-typefaces source, which grows while it is visited.
    for (std::size_t i = 0; i < source.getAssets().size(); ++i) {
      const assets::AssetDefinition asset = source.getAssets()[i];
      if (!asset.payload->typeface) continue;
      visitBlock(asset);
      visitRuns(asset);
    }
    return blockPending ? true : runPending;
  }

  bool blockPending = true;
  bool runPending = false;
  bool changed = false;

 private:
  // Tries the legacy reference first and the font file URI only if that fails. A typeface name
  // already set is kept, so the order of sources and assets decides between several matches.
  void visitBlock(const assets::AssetDefinition& asset) {
    const assets::Typeface& typeface = *asset.payload->typeface;
    const Text& text = registry_.get<Text>(block_);
    if (!isBlankTypeface(text.typeface)) return;
    if (const auto found = lookupLegacyFont(text.externalReference, asset)) {
      blockPending = false;
      registry_.patch<Text>(block_, [&](Text& t) {
        t.typeface = typeface.name;
        if (takesFoundFont(t.fontFileUri, *found)) t.fontFileUri = *found;
      });
      record(typeface);
    } else if (hasFontWithUri(typeface.fonts, text.fontFileUri)) {
      blockPending = false;
      // The font file is already one of this typeface's, so only the name is filled in.
      registry_.patch<Text>(block_, [&](Text& t) { t.typeface = typeface.name; });
      record(typeface);
    }
  }

  void visitRuns(const assets::AssetDefinition& asset) {
    const assets::Typeface& typeface = *asset.payload->typeface;
    // The count can be taken once, because the patches below change runs in place and neither add
    // nor remove any.
    const std::size_t count = registry_.get<Text>(block_).textRuns.size();
    for (std::size_t r = 0; r < count; ++r) {
      // Fetched again for each run and not used after a patch, whose listeners might move the
      // component.
      const TextRunProps& run = registry_.get<Text>(block_).textRuns[r];
      if (!isBlankTypeface(run.typeface)) continue;
      if (const auto found = lookupLegacyFont(run.externalReference, asset)) {
        registry_.patch<Text>(block_, [&](Text& t) {
          TextRunProps& changedRun = t.textRuns[r];
          changedRun.typeface = typeface.name;
          if (!changedRun.font || takesFoundFont(*changedRun.font, *found)) changedRun.font = *found;
        });
        record(typeface);
        runPending = false;
      } else if (run.font && hasFontWithUri(typeface.fonts, *run.font)) {
        registry_.patch<Text>(block_, [&](Text& t) { t.textRuns[r].typeface = typeface.name; });
        record(typeface);
        runPending = false;
      } else {
        runPending = true;
      }
    }
  }

  void record(const assets::Typeface& typeface) {
    // The call stands before "|| changed" on purpose: the other way round, short-circuiting would
    // skip adding every typeface after the first.
    if (documentTypefaces_ != nullptr) changed = addDocumentTypeface(*documentTypefaces_, typeface) || changed;
  }

  ecs::Registry& registry_;
  Entity block_;
  assets::LocalAssetSource* documentTypefaces_;
};

}  // namespace

// Brings an asset id into the form the font table uses: "velmar.typeface.aleo" becomes
// "//velmar.typeface/aleo". Other ids are taken as they are.
std::string legacyTypefaceUriOf(const assets::AssetDefinition& asset) {
  if (asset.id.starts_with(kLegacyTypefaceIdPrefix)) {
    return "//velmar.typeface/" + asset.id.substr(kLegacyTypefaceIdPrefix.size());
  }
  return asset.id;
}

std::optional<std::string> findFontBySubFamily(std::string_view subFamily, const std::vector<assets::Font>& fonts) {
  for (const assets::Font& font : fonts) {
    if (font.subFamily == subFamily) return font.uri;
  }
  return std::nullopt;
}

// Finds a font only if the reference is in the table, its row names this asset's typeface and that
// typeface has the row's sub-family. So "//velmar.dravik.fonts/aleo_bold" needs the aleo asset and
// a font called "Bold".
std::optional<std::string> lookupLegacyFont(std::string_view reference, const assets::AssetDefinition& asset) {
  if (!reference.starts_with("//velmar.dravik.fonts") && !reference.starts_with("//velmar.dravik.legacy-fonts")) {
    return std::nullopt;
  }
  if (!asset.payload->typeface) return std::nullopt;
  const LegacyFontRow* row = findLegacyFontRow(reference);
  if (row == nullptr || row->typefaceUri != legacyTypefaceUriOf(asset)) return std::nullopt;
  return findFontBySubFamily(row->subFamily, asset.payload->typeface->fonts);
}

// The typeface name serves as asset id, so a second typeface of the same name is not stored, even
// if its fonts differ.
bool addDocumentTypeface(assets::LocalAssetSource& source, const assets::Typeface& typeface) {
  const auto& stored = source.getAssets();
  if (std::any_of(stored.begin(), stored.end(),
                  [&](const assets::AssetDefinition& asset) { return asset.id == typeface.name; })) {
    return false;
  }
  assets::AssetDefinition asset;
  asset.id = typeface.name;
  asset.payload.edit().typeface = typeface;
  (void)source.addAsset(asset);
  return true;
}

void TextBlock::performLegacyAssetLookups(core::ServiceRegistry& services, assets::AssetRegistry& assets,
                                          SceneEntitiesService& entities, Entity block) {
  auto& registry = entities.registry;
  if (!registry.valid(block) || !registry.allOf<Text>(block)) return;
  const std::string documentTypefacesId(assets::documentTypefacesSourceId);
  // May be null; blocks are then still updated, but no typeface is recorded.
  auto* documentTypefaces = dynamic_cast<assets::LocalAssetSource*>(assets.find(documentTypefacesId));
  LegacyFontLookupPass pass(registry, block, documentTypefaces);
  // Walks a copy of the ids, so the loop does not depend on the registry's own list staying
  // unchanged.
  for (const std::string& id : std::vector<std::string>(assets.ids())) {
    const auto* local = dynamic_cast<const assets::LocalAssetSource*>(assets.find(id));
    if (local != nullptr && !pass.visit(*local)) break;
  }
  bool pending = pass.blockPending || pass.runPending;
  // Without a deadline the lookup has none to wait for.
  const auto* timeout = std::as_const(registry).tryGet<assets::LegacyAssetLookupTimeout>(block);
  // Reaching the deadline exactly already ends the wait. What is still unresolved then keeps its
  // blank typeface name.
  if (timeout == nullptr || elapsedEngineTime(services) >= timeout->value) pending = false;
  if (pending) {
    registry.emplaceOrReplace<PendingState>(block);
  } else {
    // The tag goes together with the pending state; while the lookup is pending it is left on the
    // block.
    registry.remove<PendingState, NeedsLegacyFontAssetLookupTag>(block);
  }
  if (pass.changed) assets.notifySourceContentsChanged(documentTypefacesId);
}

}  // namespace qor::designblocks
