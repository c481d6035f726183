/*
 * Keeps assets in memory and answers searches, look-ups and changes before the call returns;
 * applying an asset is left to the two functions given at construction. A search orders the whole
 * list, tests assets with assetMatchesQuery and turns the chosen ones into results with
 * makeResult. Look-ups by id go through an index of positions, so a change to the list's ids or
 * order has to be matched in the index. mergeTypeface stores a typeface under its name, which is
 * how a later merge finds it again.
 */
#include "engine/assets/local_asset_source.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "engine/assets/asset_registry.h"
#include "engine/assets/asset_page.h"
#include "engine/assets/asset_source_utils.h"
#include "engine/assets/typeface_font_merge.h"
#include "engine/utils/string_utils.h"

namespace qor::assets {

// The index does not hold the assets itself: it yields positions in `assets` and is handed that
// list at each look-up, so the two have to change together.
struct LocalAssetSource::State {
  std::string id;
  std::vector<AssetDefinition> assets;
  std::vector<std::string> supportedMimeTypes;
  AssetIdIndex assetIds;  // of `assets`
  ApplyAssetFunction applyAsset;
  ApplyAssetToBlockFunction applyAssetToBlock;
};

namespace {

// The result carries the locale asked for, not the one the texts came from: a request for "de" on
// an asset with only an "en" label gives the English label and the locale "de".
FindAssetResult makeResult(const AssetDefinition& asset, const std::string& locale, const LocalAssetSource& source) {
  FindAssetResult result;
  result.id = asset.id;
  result.groups = asset.groups;
  result.meta = asset.meta;
  result.payload = asset.payload;
  result.locale = locale;
  result.label = getLocalizedLabel(asset.label, locale);
  result.tags = getLocalizedTags(asset.tags, locale);
  result.active = false;
  result.sourceId = source.getId();
  result.credits = resolveCredits(asset, source);
  result.license = resolveLicense(asset, source);
  result.utm = asset.utm;
  return result;
}

void addLowerPieces(const std::string& text, std::unordered_set<std::string>& pieces) {
  utils::forEachSplit(text, ' ', [&](const std::string& piece) { pieces.insert(utils::toLower(piece)); });
}

}  // namespace

LocalAssetSource::LocalAssetSource(std::string id, std::vector<std::string> supportedMimeTypes,
                                   ApplyAssetFunction applyAsset, ApplyAssetToBlockFunction applyAssetToBlock)
    : state_(std::make_unique<State>()) {
  state_->id = std::move(id);
  state_->supportedMimeTypes = std::move(supportedMimeTypes);
  state_->applyAsset = std::move(applyAsset);
  state_->applyAssetToBlock = std::move(applyAssetToBlock);
}

// Defined here because the unique_ptr can only delete State where that type is complete.
LocalAssetSource::~LocalAssetSource() = default;

Result<void> LocalAssetSource::addAsset(const AssetDefinition& asset) {
  // Tested before the copy is made, so a duplicate is refused without copying the asset; takeAsset
  // tests again for its direct callers.
  if (state_->assetIds.contains(asset.id, state_->assets)) {
    return makeError(ErrorId::ASSET_ID_ALREADY_EXISTS, {{"id", asset.id}});
  }
  return takeAsset(AssetDefinition(asset));
}

// A duplicate id is refused before anything is moved, so the caller's asset is then still intact.
Result<void> LocalAssetSource::takeAsset(AssetDefinition&& asset) {
  auto& assets = state_->assets;
  if (state_->assetIds.contains(asset.id, assets)) {
    return makeError(ErrorId::ASSET_ID_ALREADY_EXISTS, {{"id", asset.id}});
  }
  assets.push_back(std::move(asset));
  // The index takes the position of an asset already in the list, so the push comes first: the
  // third asset is entered as position 2.
  state_->assetIds.add(assets.size() - 1, assets);
  return {};
}

// Takes a whole list with its ready-made index, but only into an empty source; otherwise both
// arguments stay untouched. That `ids` belongs to `assets` is the caller's duty and is not checked
// here.
bool LocalAssetSource::adoptAssets(std::vector<AssetDefinition>&& assets, AssetIdIndex&& ids) {
  if (!state_->assets.empty()) return false;
  state_->assets = std::move(assets);
  state_->assetIds = std::move(ids);
  return true;
}

bool LocalAssetSource::canAddAsset() const { return true; }

bool LocalAssetSource::canRemoveAsset() const { return true; }

bool LocalAssetSource::isEngineSide() const { return true; }

Result<void> LocalAssetSource::removeAsset(const std::string& assetId) {
  auto& assets = state_->assets;
  if (const std::optional<std::size_t> found = state_->assetIds.find(assetId, assets)) {
    // The index entry goes first, while the position still names this asset. After the erase the
    // later assets have moved down by one: removing position 1 of a, b, c leaves c there. An
    // unknown id changes nothing and also counts as success.
    state_->assetIds.remove(*found, assets);
    assets.erase(assets.begin() + static_cast<std::ptrdiff_t>(*found));
  }
  return {};
}

void LocalAssetSource::findAssets(const SceneEntitiesService& /*scene*/, const FindAssetsQuery& query,
                                  const FindAssetsCallback& callback) {
  const std::unordered_set<std::string> groups(query.groups.begin(), query.groups.end());
  const std::unordered_set<std::string> excludedGroups(query.excludeGroups.begin(), query.excludeGroups.end());
  // An empty query text has no words: its regular expression is not built
  // for every page asked for.
  std::vector<std::string> words;
  if (!query.query.empty()) {
    // A text such as "red-car 2" gives the words "red", "car" and "2". A text without word
    // characters gives none, and then no asset is refused for its words.
    if (auto matches = utils::findAllMatches(query.query, "\\w+"); matches.hasValue()) words = std::move(matches).value();
  }

  ActiveAssets active;
  const OrderedAssets ordered = sortAssets(state_->assets, query, active);
  // An empty order means a missing sort key only if there are assets to sort; an empty source
  // answers with an ordinary page instead of an error.
  if (ordered.empty() && !state_->assets.empty()) {
    callback(makeError(ErrorId::ASSET_SORT_KEY_MISSING));
    return;
  }

  // `ordered` refers into the stored list, which therefore must not change until the page is
  // built; the callback runs only after that.
  callback(pageOfMatches(
      ordered, query,
      [&](const AssetDefinition& asset) { return assetMatchesQuery(asset, query, groups, excludedGroups, words); },
      [&](const AssetDefinition& asset) { return makeResult(asset, query.locale, *this); }));
}

void LocalAssetSource::fetchAsset(const SceneEntitiesService& /*scene*/, const std::string& assetId,
                                  const std::optional<std::string>& locale, const FetchAssetCallback& callback) {
  // Stays empty for an unknown id, which is answered as a successful look-up without a result, not
  // as an error.
  std::optional<FindAssetResult> answer;
  if (const std::optional<std::size_t> found = state_->assetIds.find(assetId, state_->assets)) {
    answer = makeResult(state_->assets[*found], locale.value_or(std::string()), *this);
  }
  callback(answer);
}

void LocalAssetSource::getGroups(const GetGroupsCallback& callback) {
  std::vector<std::string> groups;
  std::unordered_set<std::string> seen;
  for (const AssetDefinition& asset : state_->assets) {
    for (const std::string& group : asset.groups) {
      // The set only detects repeats, while the vector keeps the order of first appearance: assets
      // in groups b, a and then a, c give b, a, c.
      if (seen.insert(group).second) groups.push_back(group);
    }
  }
  callback(groups);
}

std::vector<std::string> LocalAssetSource::getSupportedMimeTypes() const { return state_->supportedMimeTypes; }

AssetResultCredits LocalAssetSource::getCredits() const { return {}; }

AssetResultLicense LocalAssetSource::getLicense() const { return {}; }

void LocalAssetSource::applyAsset(SceneEntitiesService& /*scene*/, const FindAssetResult& asset,
                                  const ApplyAssetCallback& callback) {
  // The constructor accepts an empty function, but one must be set by the time an asset is
  // applied; the same holds for applyAssetToBlock.
  state_->applyAsset(asset, ApplyAssetCallback(callback));
}

void LocalAssetSource::applyAssetToBlock(SceneEntitiesService& /*scene*/, const FindAssetResult& asset, Block block,
                                         const ApplyAssetToBlockCallback& callback) {
  state_->applyAssetToBlock(asset, block, ApplyAssetToBlockCallback(callback));
}

void LocalAssetSource::applyProperty(SceneEntitiesService& /*scene*/, const FindAssetResult& /*asset*/,
                                     const AssetProperty& /*property*/, const ApplyPropertyCallback& callback) {
  callback(makeError(ErrorId::ASSET_SOURCE_DOES_NOT_SUPPORT_APPLY_PROPERTIES, {{"source", state_->id}}));
}

const std::string& LocalAssetSource::getId() const { return state_->id; }

// Callers may edit assets in place, but adding, removing, reordering or renaming them through this
// reference bypasses the id index.
std::vector<AssetDefinition>& LocalAssetSource::getAssets() { return state_->assets; }

const std::vector<AssetDefinition>& LocalAssetSource::getAssets() const { return state_->assets; }

void LocalAssetSource::removeAllAssets() {
  state_->assets.clear();
  state_->assetIds.clear();
}

// An unknown name becomes a new asset with all the fonts, and uriReplacements is left alone. A
// known one has the fonts merged into its stored typeface. If the asset with that id has no
// typeface, nothing changes.
void LocalAssetSource::mergeTypeface(const Typeface& typeface,
                                     std::unordered_map<std::string, std::string>& uriReplacements) {
  if (!state_->assetIds.contains(typeface.name, state_->assets)) {
    AssetDefinition asset;
    asset.id = typeface.name;
    asset.payload.edit().typeface = typeface;
    (void)addAsset(asset);
    return;
  }
  auto& assets = state_->assets;
  auto stored = std::find_if(assets.begin(), assets.end(), [&](const AssetDefinition& a) {
    return a.id == typeface.name && a.payload->typeface.has_value();
  });
  if (stored == assets.end()) return;
  mergeTypefaceFonts(stored->payload.edit().typeface->fonts, typeface.fonts, uriReplacements);
}

// Tells beforehand how many fonts mergeTypeface deals with, without changing anything, so its
// three cases have to stay in step with the ones there: all fonts for a new name, none for an
// asset without a typeface, else the count for a merge.
std::size_t LocalAssetSource::mergedFontCount(const Typeface& typeface) const {
  if (!state_->assetIds.contains(typeface.name, state_->assets)) return typeface.fonts.size();
  const auto& assets = state_->assets;
  const auto stored = std::find_if(assets.begin(), assets.end(), [&](const AssetDefinition& a) {
    return a.id == typeface.name && a.payload->typeface.has_value();
  });
  if (stored == assets.end()) return 0;
  // The qualifier is needed: inside the class the plain name finds this method, not the free
  // function. The local variable `assets` does not get in the way, as a name before :: is looked
  // up only among namespaces and types.
  return assets::mergedFontCount(stored->payload->typeface->fonts, typeface.fonts);
}

// Replaces exact matches in font files and source sets only. Ids and positions stay as they are,
// so the index needs no update.
void LocalAssetSource::relocateResource(const std::string& oldUri, const std::string& newUri) {
  for (AssetDefinition& asset : state_->assets) {
    // Reads first and calls edit() only where there is a typeface, so other payloads are not
    // opened for writing; the source set below is handled alike.
    if (asset.payload->typeface) {
      for (Font& font : asset.payload.edit().typeface->fonts) {
        if (font.uri == oldUri) font.uri = newUri;
      }
    }
    if (asset.payload->sourceSet) {
      for (types::Source& source : *asset.payload.edit().sourceSet) {
        if (source.uri == oldUri) source.uri = newUri;
      }
    }
  }
}

bool assetMatchesQuery(const AssetDefinition& asset, const FindAssetsQuery& query,
                       const std::unordered_set<std::string>& groups,
                       const std::unordered_set<std::string>& excludedGroups, const std::vector<std::string>& words) {
  for (const std::string& group : asset.groups) {
    if (excludedGroups.contains(group)) return false;
    if (!groups.empty() && !groups.contains(group)) return false;
  }

  // The tags (and the words of the label) are only read where the query
  // asks for tags or words.
  if (query.tags.empty() && query.query.empty()) return assetMatchesFilter(asset, query.filter, query.locale);
  std::unordered_set<std::string> texts;
  for (const std::string& tag : getLocalizedTags(asset.tags, query.locale)) texts.insert(utils::toLower(tag));
  for (const std::string& tag : query.tags) {
    if (!texts.contains(tag)) return false;
  }

  if (!query.query.empty()) {
    // Label words join the set only after the tag test above, so a tag asked for is never met by a
    // word of the label.
    addLowerPieces(getLocalizedLabel(asset.label, query.locale), texts);
    // The id is searched only when the asset has neither tags nor label words for this locale.
    if (texts.empty()) addLowerPieces(asset.id, texts);
    for (const std::string& word : words) {
      const std::string lower = utils::toLower(word);
      // A word may match inside a longer text, and each word may match a different one: "red car"
      // accepts an asset with the texts "scarlet" and "infrared".
      const bool found = std::any_of(texts.begin(), texts.end(),
                                     [&](const std::string& text) { return text.find(lower) != std::string::npos; });
      if (!found) return false;
    }
  }

  return assetMatchesFilter(asset, query.filter, query.locale);
}

// Null when no source has that id or when it is of another class, since dynamic_cast also passes a
// null pointer through; callers have to test the result.
LocalAssetSource* documentTypefaceSource(AssetRegistry& assets) {
  return dynamic_cast<LocalAssetSource*>(assets.find(std::string(documentTypefacesSourceId)));
}

}  // namespace qor::assets
