// The typefaces of text blocks: a font for the whole block, a typeface for
// a range, and which typefaces a block or a range uses. Every typeface a
// block names is kept in the document typeface source; the setters add to
// it and drop the typefaces no block names any more.
#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "api/qor.h"
#include "api/base/qor_helpers.h"
#include "api/base/qor_services.h"
#include "api/text/qor_text_context.h"
#include "api/text/qor_text_editing_style.h"
#include "api/text/qor_text_range_scan.h"
#include "engine/assets/asset_registry.h"
#include "engine/assets/local_asset_source.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/text_document_typefaces.h"
#include "engine/designblocks/base/synced_properties.h"
#include "engine/editor/text/text_runs.h"
#include "engine/editor/text/typeface_fonts.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/text/font_source.h"
#include "engine/types/uri.h"

namespace qor {

namespace {

using designblocks::Text;
using designblocks::TextRunProps;
using textrange::resolveByteRange;
using textrange::runMeetsRange;

// The file name of a font URI's path; empty when it has none or the URI
// does not parse.
std::string fontFileName(const std::string& uri) {
  auto parsed = types::URI::fromString(uri);
  if (!parsed) return {};
  return parsed->getFileName();
}

// The first typeface of a local asset source that lists a font with the
// same file name as `fontUri`, with its asset id.
std::optional<std::pair<assets::Typeface, std::string>> findTypefaceByFontUri(assets::AssetRegistry& registry,
                                                                              const std::string& fontUri) {
  const std::string target = fontFileName(fontUri);
  // An unparsable font URI also yields an empty name, so an empty target would match the first
  // such font.
  if (target.empty()) return std::nullopt;
  std::optional<std::pair<assets::Typeface, std::string>> found;
  registry.forEachInOrder([&](const std::string&, assets::IAssetSource& source) {
    // The walk over the sources is not broken off after a match; the remaining sources return
    // here, so the first match in registry order stands.
    if (found) return;
    // The assets can be listed only for this kind of source; the others are passed over.
    auto* local = dynamic_cast<assets::LocalAssetSource*>(&source);
    if (local == nullptr) return;
    for (const assets::AssetDefinition& asset : local->getAssets()) {
      if (!asset.payload->typeface) continue;
      for (const assets::Font& font : asset.payload->typeface->fonts) {
        // Folders are ignored: a font stored as one/Sans.ttf matches a request for two/Sans.ttf.
        if (fontFileName(font.uri) == target) {
          found = std::pair(*asset.payload->typeface, asset.id);
          return;
        }
      }
    }
  });
  return found;
}

std::string defaultFontFileUri(QOR& api) {
  auto* fonts = servicesOf(api).getService<text::FontSource>();
  // Without a font source the URI is empty, which findTypefaceByFontUri answers with no typeface.
  return fonts != nullptr ? fonts->settings(servicesOf(api)).defaultFontFileUri : std::string();
}

// Registers the typeface in the document typeface source; returns the URI
// substitutions of fonts already registered under another URI.
std::unordered_map<std::string, std::string> registerTypeface(assets::AssetRegistry& registry,
                                                              const assets::Typeface& typeface) {
  std::unordered_map<std::string, std::string> substitutions;
  // Without a document source the map stays empty and the fonts keep the URIs they came with.
  if (auto* source = assets::documentTypefaceSource(registry)) source->mergeTypeface(typeface, substitutions);
  return substitutions;
}

std::string substituted(const std::unordered_map<std::string, std::string>& substitutions, const std::string& uri) {
  const auto found = substitutions.find(uri);
  // A URI missing from the map was not replaced and is used as it is.
  return found != substitutions.end() ? found->second : uri;
}

// Drops unused typefaces and reports the source as updated exactly once.
void pruneTypefaces(QOR& api) { designblocks::syncDocumentTypefaces(servicesOf(api)); }

// The block-wide font change of setFont, also run for synchronised blocks.
void applyFont(QOR& api, Block block, const std::string& fontFileUri, const assets::Typeface& typeface) {
  auto& registry = servicesOf(api).get<assets::AssetRegistry>();
  // Registering comes first because it decides which URI the text must store: a font already known
  // under another URI is referred to by that one.
  const auto substitutions = registerTypeface(registry, typeface);
  const std::string uri = editor::resolveVariableFontUri(substituted(substitutions, fontFileUri), typeface.fonts);
  auto& scene = servicesOf(api).get<entities::SceneEntitiesService>().registry;
  // A synchronised target may carry no text, and patch needs the component to exist. The typeface
  // is registered by then even so.
  if (!scene.allOf<Text>(toEntity(block))) return;
  scene.patch<Text>(toEntity(block), [&](Text& text) {
    text.fontFileUri = uri;
    text.typeface = typeface.name;
    // A font on a run would hide the block's new one. Clearing both fields makes each run follow
    // the block, while its colour, case and kerning stay.
    for (TextRunProps& run : text.textRuns) {
      run.font.reset();
      run.typeface.clear();
    }
  });
}

}  // namespace

QORResult<void> QORTextApi::checkTypefaceFontCount(std::size_t count) {
  // The qualified name is needed: inside the class the plain name would find this method, not the
  // free function.
  if (auto refused = qor::checkTypefaceFontCount(facade(), count)) return std::move(*refused);
  return {};
}

// Sets one font for the whole block, whatever is selected in an edit, and takes the fonts off the
// runs. Both stored-value checks come before anything is registered, so a refused font or typeface
// leaves no trace in the document source.
QORResult<void> QORTextApi::setFont(Block block, const std::string& fontFileUri, const assets::Typeface& typeface) {
  // What the text keeps of them, as a saved document keeps it.
  if (auto refused = checkStoredString(facade(), "text/fontFileUri", fontFileUri)) return std::move(*refused);
  if (auto refused = checkStoredTypeface(facade(), typeface)) return std::move(*refused);
  auto prepared = validateAndPrepareForTextRunsAPI(facade(), block, -1, -1, "text/character");
  if (!prepared.hasValue()) return prepared.error();
  applyFont(facade(), block, fontFileUri, typeface);
  // A style made with the old font does not survive: rebuilt from the text.
  discardTextEditingStyle(facade(), block);
  // Must follow the discard, which makes room for a style read from the text with its new font.
  prepareTextEditingStyle(facade(), prepared.value(), editor::resolveTextCallRange(prepared.value(), -1, -1), false);
  auto& entities = servicesOf(facade()).get<entities::SceneEntitiesService>();
  // Captions track the same change under a property name of their own, so the choice of name
  // decides which blocks are reached.
  const bool caption = entities.registry.allOf<designblocks::Caption>(toEntity(block));
  designblocks::DesignBlockUtils::markSyncedPropertyDirty(
      entities, toEntity(block), caption ? "caption/fontFileUri" : "text/fontFileUri",
      [this, fontFileUri, typeface](core::ServiceRegistry&, ecs::Entity target) {
        // Targets go through applyFont and not setFont, so a target does not mark its own
        // synchronised blocks in turn.
        applyFont(facade(), static_cast<Block>(ecs::toIntegral(target)), fontFileUri, typeface);
        pruneTypefaces(facade());
      });
  // Pruning has to wait until the text names the new typeface. Between registering and patching no
  // block may name it yet, and it would be dropped as unused.
  pruneTypefaces(facade());
  return {};
}

// Applies a typeface to the runs of a range, where setFont changes the block as a whole. The order
// matters: register, edit the runs, rebuild the editing style, then report a failure or go on to
// the synchronised blocks and the pruning.
QORResult<void> QORTextApi::setTypeface(Block block, const assets::Typeface& typeface, std::int32_t from,
                                        std::int32_t to) {
  if (auto refused = checkStoredTypeface(facade(), typeface)) return std::move(*refused);
  auto prepared = validateAndPrepareForTextRunsAPI(facade(), block, from, to, "text/character");
  if (!prepared.hasValue()) return prepared.error();
  const editor::TextRangeView& context = prepared.value();
  auto& registry = servicesOf(facade()).get<assets::AssetRegistry>();
  const auto substitutions = registerTypeface(registry, typeface);
  // Stays empty for a typeface without fonts; otherwise it is the first font's URI as the document
  // source knows it.
  std::optional<std::string> preferred;
  if (!typeface.fonts.empty()) {
    preferred = editor::resolveVariableFontUri(substituted(substitutions, typeface.fonts.front().uri), typeface.fonts);
  }
  // Reversed bounds come out as an empty range, since `e` is never below `s`.
  const auto [s, e] = resolveByteRange(context, from, to);
  std::optional<std::string> failure;
  // The runs' fonts change where the block keeps them, its characters stay.
  if (s < e || storedText(facade(), context).text.empty()) {
    // A caret in a text that has characters changes no run. An empty text is still edited, with
    // both offsets at 0.
    editStoredText(facade(), context, [&](Text& text) {
      failure = editor::applyTypefaceToTextRange(registry, text, s, e, typeface, preferred);
      editor::mergeEqualTextRuns(text);
    });
  }
  // The style is rebuilt from the changed text, for this range.
  discardTextEditingStyle(facade(), block);
  prepareTextEditingStyle(facade(), context, editor::resolveTextCallRange(context, from, to), true);
  // Reported only now, so that the editing style matches the text even after a failure. The
  // synchronised blocks and the pruning are skipped in that case.
  if (failure) return Error(ErrorId::BLOCK_TEXT_TYPEFACE_UPDATE_FAILED, {{"reason", *failure}});
  if (from < 0 && to < 0) {
    // The other block is given 0 as `from`: the change covers its whole text, and the nested call
    // does not pass it on again.
    markTextStyleSynced(facade(), block, "typeface",
                        [this, typeface, to](Block other) { (void)setTypeface(other, typeface, 0, to); });
  }
  pruneTypefaces(facade());
  return {};
}

// Looks at the block's own typeface only; typefaces set on runs are left to getTypefaces.
QORResult<assets::Typeface> QORTextApi::getTypeface(Block block) {
  auto& entities = servicesOf(facade()).get<entities::SceneEntitiesService>();
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  const auto* text = entities.registry.tryGet<Text>(toEntity(block));
  if (text == nullptr) return Error(ErrorId::BLOCK_NOT_A_TEXT_BLOCK_SIMPLE);
  auto& registry = servicesOf(facade()).get<assets::AssetRegistry>();
  if (!text->typeface.empty()) {
    if (auto typeface = editor::findDocumentTypeface(registry, text->typeface)) return *std::move(typeface);
    // A named typeface that is not found is an error and does not fall back to the default font,
    // which serves only blocks that name none.
    return Error(ErrorId::BLOCK_TEXT_UNKNOWN_TYPEFACE, {{"typeface", text->typeface}});
  }
  if (auto found = findTypefaceByFontUri(registry, defaultFontFileUri(facade()))) return std::move(found->first);
  return Error(ErrorId::BLOCK_TEXT_NO_TYPEFACE_AND_DEFAULT_NOT_REGISTERED);
}

// Lists the typefaces of a range in text order without repeats among the runs, then adds the
// block's own where some of the range has no run with a font. It follows the idea of scanRuns, but
// looks each name up in the document.
QORResult<std::vector<assets::Typeface>> QORTextApi::getTypefaces(Block block, std::int32_t from, std::int32_t to) {
  auto prepared = validateAndPrepareForTextRunsAPI(facade(), block, from, to, "");
  if (!prepared.hasValue()) return prepared.error();
  const editor::TextRangeView& context = prepared.value();
  const designblocks::Text& stored = storedText(facade(), context);
  auto& registry = servicesOf(facade()).get<assets::AssetRegistry>();
  // At the caret: the typeface typing would use.
  if (const auto* style = caretTextEditingStyle(facade(), editor::resolveTextCallRange(context, from, to), block)) {
    auto found = editor::findDocumentTypeface(registry, style->typeface);
    if (!found) return Error(ErrorId::BLOCK_TEXT_UNKNOWN_TYPEFACE, {{"typeface", style->typeface}});
    return std::vector<assets::Typeface>{*std::move(found)};
  }
  const auto [s, e] = resolveByteRange(context, from, to);
  std::vector<assets::Typeface> list;
  std::int64_t covered = 0;
  bool startCovered = false;
  for (const TextRunProps& run : stored.textRuns) {
    // A run counts only with both a font and a typeface name; without them it shows the block's
    // typeface and leaves its bytes uncovered.
    if (!run.font || run.typeface.empty() || !runMeetsRange(run, s, e)) continue;
    if (auto typeface = editor::findDocumentTypeface(registry, run.typeface)) {
      const bool listed = std::any_of(list.begin(), list.end(),
                                      [&](const assets::Typeface& t) { return t.name == run.typeface; });
      if (!listed) list.push_back(*std::move(typeface));
    }
    // A run [2, 8) in the range [4, 10) adds 8 - 4 = 4 bytes. This is added even when the typeface
    // was not found, so an unknown name does not bring in the block's own.
    covered += std::min(run.runEnd, e) - std::max(run.runStart, s);
    if (run.runStart <= s) startCovered = true;
  }
  // In the range [4, 10), 4 covered bytes of 6 are too few, so the block's typeface is needed. At
  // an empty range the sums are both 0, so there the list itself decides.
  const bool allCovered = !stored.textRuns.empty() && covered == e - s && (s < e || !list.empty());
  if (!allCovered) {
    const std::string& own = stored.typeface;
    if (own.empty()) {
      if (auto found = findTypefaceByFontUri(registry, defaultFontFileUri(facade()))) {
        list.insert(list.begin(), std::move(found->first));
      }
    } else if (auto typeface = editor::findDocumentTypeface(registry, own)) {
      auto listed = std::find_if(list.begin(), list.end(), [&](const assets::Typeface& t) { return t.name == own; });
      if (listed == list.end()) {
        // Keeps text order: with a run on [0, 4) of [0, 10) the block's typeface shows later and
        // goes last, with a run on [4, 10) it shows first and goes in front.
        if (startCovered) list.push_back(*std::move(typeface));
        else list.insert(list.begin(), *std::move(typeface));
      } else if (!startCovered) {
        // Moves only the found entry and keeps the order of the others: A, B, own becomes own, A,
        // B.
        std::rotate(list.begin(), listed, listed + 1);
      }
    }
  }
  // Reached when neither the runs nor the block, nor the default font for a block without a name,
  // led to a known typeface.
  if (list.empty()) return Error(ErrorId::BLOCK_TEXT_NO_TYPEFACE);
  return list;
}

}  // namespace qor
