/*
 * Orders asset definitions for a query, picks localized texts, and reads, tests and writes asset
 * filters. A filter arrives as a JSON array, is parsed into a tree whose leaves are property
 * predicates and whose inner nodes are and, or and not, and is then evaluated against one asset at
 * a time through a FilterContext. Matching ignores case because both sides are lower-cased
 * beforehand, while the predicate keeps its original text for writing back to JSON. Sorting and
 * filtering share the same locale fallback for labels, and the two steps are independent of each
 * other.
 */
#include "engine/assets/asset_source_utils.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/utils/string_utils.h"

namespace qor::assets {

namespace {

constexpr const char* kFallbackLocale = "en";

// --- ordering ------------------------------------------------------------------

bool isActive(ActiveAssets& active, const std::string& id) { return active[id]; }

// Asked of the first asset only, and its answer decides for the whole list. For "label" it is
// enough that the asset has a label in some locale.
bool sortKeyPresent(const AssetDefinition& first, const FindAssetsQuery& query) {
  if (query.sortKey == "id") return true;
  if (query.sortKey == "label") return !first.label.empty();
  return first.meta.contains(query.sortKey);
}

// --- filters: reading ----------------------------------------------------------

constexpr std::string_view kDiscriminators[] = {"and", "or", "not", "property"};

// Declared ahead because parseChildrenArray and parseAssetFilter call each other for nested
// filters.
Result<AssetFilter> parseAssetFilter(const nlohmann::json& value);

// Names are matched exactly, including case. "meta.author" gives the Meta root with key "author",
// and "meta.a.b" gives key "a.b", since only the prefix is cut off. "meta." reports a missing key,
// while plain "meta" is an unknown property.
Result<AssetPropertyPath> parsePropertyPath(const std::string& text) {
  if (text.empty()) return makeError(ErrorId::ASSET_FILTER_PROPERTY_EMPTY);
  if (text == "label") return AssetPropertyPath{AssetPropertyRoot::Label, {}};
  if (text == "id") return AssetPropertyPath{AssetPropertyRoot::Id, {}};
  if (text == "tags") return AssetPropertyPath{AssetPropertyRoot::Tags, {}};
  if (text == "groups") return AssetPropertyPath{AssetPropertyRoot::Groups, {}};
  if (text.size() >= 5 && text.starts_with("meta.")) {
    std::string key = text.substr(5);
    if (key.empty()) return makeError(ErrorId::ASSET_FILTER_META_KEY_MISSING);
    return AssetPropertyPath{AssetPropertyRoot::Meta, std::move(key)};
  }
  return makeError(ErrorId::ASSET_FILTER_PROPERTY_UNKNOWN, {{"property", text}});
}

// The object must hold "property", which parseAssetFilter has checked; at() would fail without it.
Result<AssetPropertyFilter> parsePropertyPredicate(const nlohmann::json& object) {
  const nlohmann::json& property = object.at("property");
  if (!property.is_string()) return makeError(ErrorId::ASSET_FILTER_PROPERTY_NOT_STRING);
  QOR_TRY(AssetPropertyPath path, parsePropertyPath(property.get<std::string>()));

  const bool hasContains = object.contains("contains");
  const bool hasEquals = object.contains("equals");
  // Equal flags mean that both operands are present or neither is; exactly one is accepted.
  if (hasContains == hasEquals) return makeError(ErrorId::ASSET_FILTER_OPERAND_MISSING);
  const char* operandName = hasContains ? "contains" : "equals";
  const nlohmann::json& operand = object.at(operandName);
  if (!operand.is_string()) {
    return makeError(ErrorId::ASSET_FILTER_OPERAND_NOT_STRING, {{"operand", std::string(operandName)}});
  }

  AssetPropertyFilter filter;
  filter.path = std::move(path);
  filter.match = hasContains ? AssetPropertyMatch::Contains : AssetPropertyMatch::Equals;
  filter.value = operand.get<std::string>();
  // Lower-cased once here rather than for every asset tested. `value` keeps the spelling that
  // filterExpressionToJSON writes out.
  filter.lowercaseValue = utils::toLower(filter.value);
  return filter;
}

Result<std::vector<AssetFilter>> parseChildrenArray(const nlohmann::json& value, const std::string& name) {
  if (!value.is_array()) return makeError(ErrorId::ASSET_FILTER_COMBINATOR_NOT_ARRAY, {{"combinator", name}});
  // An empty combinator is refused, so a parsed `and` or `or` has at least one child.
  if (value.empty()) return makeError(ErrorId::ASSET_FILTER_COMBINATOR_EMPTY, {{"combinator", name}});
  std::vector<AssetFilter> children;
  children.reserve(value.size());
  for (const nlohmann::json& element : value) {
    QOR_TRY(AssetFilter child, parseAssetFilter(element));
    children.push_back(std::move(child));
  }
  return children;
}

Result<AssetFilter> parseAssetFilter(const nlohmann::json& value) {
  if (!value.is_object()) return makeError(ErrorId::ASSET_FILTER_NOT_OBJECT);
  // Exactly one discriminator decides what the object is. {"and": [...], "property": "id"} counts
  // two and is refused, whereas keys outside kDiscriminators are not looked at here.
  int discriminators = 0;
  for (std::string_view key : kDiscriminators) {
    if (value.contains(key)) ++discriminators;
  }
  if (discriminators == 0) return makeError(ErrorId::ASSET_FILTER_NO_DISCRIMINATOR);
  if (discriminators > 1) return makeError(ErrorId::ASSET_FILTER_MULTIPLE_DISCRIMINATORS);

  if (value.contains("property")) {
    QOR_TRY(AssetPropertyFilter predicate, parsePropertyPredicate(value));
    return AssetFilter(std::move(predicate));
  }
  if (value.contains("and") || value.contains("or")) {
    const std::string name = value.contains("and") ? "and" : "or";
    QOR_TRY(std::vector<AssetFilter> children, parseChildrenArray(value.at(name), name));
    return AssetFilter(AssetFilterCombinator{
        name == "and" ? AssetFilterCombinatorKind::And : AssetFilterCombinatorKind::Or, std::move(children)});
  }
  if (value.contains("not")) {
    const nlohmann::json& child = value.at("not");
    // Unlike `and` and `or`, `not` takes a single object and no array. Checking it here gives an
    // error that names the combinator instead of the general one from the nested parse.
    if (!child.is_object()) {
      return makeError(ErrorId::ASSET_FILTER_NOT_CHILD_NOT_OBJECT, {{"combinator", std::string("not")}});
    }
    QOR_TRY(AssetFilter inner, parseAssetFilter(child));
    std::vector<AssetFilter> children;
    children.push_back(std::move(inner));
    return AssetFilter(AssetFilterCombinator{AssetFilterCombinatorKind::Not, std::move(children)});
  }
  // Reached only if kDiscriminators gains a key that has no branch above.
  return makeError(ErrorId::ASSET_FILTER_UNRECOGNIZED_DISCRIMINATOR);
}

// --- filters: testing -----------------------------------------------------------

// The lower-cased texts of one asset that predicates read.
class FilterContext {
 public:
  // Holds a reference to the asset's meta map, so the asset must outlive the context. Label, tags
  // and groups are lower-cased up front for one locale; meta values wait until a predicate asks
  // for them.
  FilterContext(const AssetDefinition& asset, const std::string& locale)
      : label_(utils::toLower(getLocalizedLabel(asset.label, locale))), id_(utils::toLower(asset.id)), meta_(asset.meta) {
    for (const std::string& tag : getLocalizedTags(asset.tags, locale)) tags_.push_back(utils::toLower(tag));
    groups_.reserve(asset.groups.size());
    for (const std::string& group : asset.groups) groups_.push_back(utils::toLower(group));
  }

  bool evaluate(const AssetFilter& filter) {
    if (const auto* predicate = std::get_if<AssetPropertyFilter>(&filter)) return evaluatePredicate(*predicate);
    const auto& combinator = std::get<AssetFilterCombinator>(filter);
    switch (combinator.kind) {
      case AssetFilterCombinatorKind::And:
        // Without this line an `and` with no children would match everything, because the loop
        // would find nothing to fail. Parsing never yields one, but a filter built in code can.
        if (combinator.children.empty()) return false;
        for (const AssetFilter& child : combinator.children) {
          if (!evaluate(child)) return false;
        }
        return true;
      case AssetFilterCombinatorKind::Or:
        for (const AssetFilter& child : combinator.children) {
          if (evaluate(child)) return true;
        }
        return false;
      case AssetFilterCombinatorKind::Not:
        // A `not` with no child or several matches nothing, rather than negating part of its list.
        if (combinator.children.size() != 1) return false;
        return !evaluate(combinator.children.front());
    }
    return false;
  }

 private:
  static bool test(const AssetPropertyFilter& predicate, const std::string& text) {
    if (predicate.match == AssetPropertyMatch::Equals) return text == predicate.lowercaseValue;
    // An empty `contains` text matches any text, even an empty one; an empty `equals` matches only
    // an empty text.
    return predicate.lowercaseValue.empty() || text.find(predicate.lowercaseValue) != std::string::npos;
  }

  // An asset without tags or groups never matches here, not even for an empty `contains`, because
  // there is no text to test.
  static bool testAny(const AssetPropertyFilter& predicate, const std::vector<std::string>& texts) {
    return std::any_of(texts.begin(), texts.end(), [&](const std::string& text) { return test(predicate, text); });
  }

  bool evaluatePredicate(const AssetPropertyFilter& predicate) {
    switch (predicate.path.root) {
      case AssetPropertyRoot::Label:
        return test(predicate, label_);
      case AssetPropertyRoot::Id:
        return test(predicate, id_);
      case AssetPropertyRoot::Tags:
        return testAny(predicate, tags_);
      case AssetPropertyRoot::Groups:
        return testAny(predicate, groups_);
      case AssetPropertyRoot::Meta: {
        auto cached = metaCache_.find(predicate.path.metaKey);
        // The lower-cased value is kept, so a filter naming the same meta key in several
        // predicates converts it once. A key the asset lacks fails the predicate whatever its
        // operand, and is not cached.
        if (cached == metaCache_.end()) {
          auto entry = meta_.find(predicate.path.metaKey);
          if (entry == meta_.end()) return false;
          cached = metaCache_.emplace(predicate.path.metaKey, utils::toLower(entry->second)).first;
        }
        return test(predicate, cached->second);
      }
    }
    return false;
  }

  std::string label_;
  std::string id_;
  std::vector<std::string> tags_;
  std::vector<std::string> groups_;
  const AssetTextMap& meta_;
  std::unordered_map<std::string, std::string> metaCache_;
};

// --- filters: writing ------------------------------------------------------------

std::string propertyName(const AssetPropertyPath& path) {
  switch (path.root) {
    case AssetPropertyRoot::Label:
      return "label";
    case AssetPropertyRoot::Id:
      return "id";
    case AssetPropertyRoot::Tags:
      return "tags";
    case AssetPropertyRoot::Groups:
      return "groups";
    case AssetPropertyRoot::Meta:
      return "meta." + path.metaKey;
  }
  return {};
}

// The inverse of parseAssetFilter for one node. It writes `value`, not `lowercaseValue`, so the
// caller's spelling survives a round trip.
nlohmann::json filterExpressionToJSON(const AssetFilter& filter) {
  nlohmann::json object = nlohmann::json::object();
  if (const auto* predicate = std::get_if<AssetPropertyFilter>(&filter)) {
    object["property"] = propertyName(predicate->path);
    object[predicate->match == AssetPropertyMatch::Contains ? "contains" : "equals"] = predicate->value;
    return object;
  }
  const auto& combinator = std::get<AssetFilterCombinator>(filter);
  if (combinator.kind == AssetFilterCombinatorKind::Not) {
    object["not"] = combinator.children.empty() ? nlohmann::json::object()
                                                : filterExpressionToJSON(combinator.children.front());
    return object;
  }
  nlohmann::json children = nlohmann::json::array();
  for (const AssetFilter& child : combinator.children) children.push_back(filterExpressionToJSON(child));
  object[combinator.kind == AssetFilterCombinatorKind::And ? "and" : "or"] = std::move(children);
  return object;
}

}  // namespace

// "none" and "filters/none" are placeholders; "nonesuch" and "filters-none" are not.
bool isPlaceholderAssetId(const std::string& id) {
  return id == "none" || (id.size() > 4 && id.ends_with("/none"));
}

OrderedAssets sortAssets(const std::vector<AssetDefinition>& assets, const FindAssetsQuery& query,
                         ActiveAssets& active) {
  const bool sorted = query.sortingOrder != AssetSortingOrder::None && !query.sortKey.empty() && !assets.empty();
  OrderedAssets ordered;
  // Without a sort key the order is placeholders, then active assets if asked for, then the rest.
  // Descending reverses only the rest: for none, A, B, C with B active and put first, the result
  // is none, B, C, A.
  if (!sorted) {
    ordered.reserve(assets.size());
    std::vector<const AssetDefinition*> rest;
    for (const AssetDefinition& asset : assets) {
      if (isPlaceholderAssetId(asset.id)) ordered.push_back(asset);
    }
    for (const AssetDefinition& asset : assets) {
      if (isPlaceholderAssetId(asset.id)) continue;
      if (query.sortActiveFirst && isActive(active, asset.id)) {
        ordered.push_back(asset);
      } else {
        rest.push_back(&asset);
      }
    }
    if (query.sortingOrder == AssetSortingOrder::Descending) std::reverse(rest.begin(), rest.end());
    for (const AssetDefinition* asset : rest) ordered.push_back(*asset);
    return ordered;
  }

  // When the first asset lacks the sort key the result is empty, not the unsorted list.
  if (!sortKeyPresent(assets.front(), query)) return {};
  // Each asset's part of a comparison, worked out once: a pair compares by
  // the key's values where both have the key, else by their ids.
  struct Keyed {
    const AssetDefinition* asset;
    bool placeholder;
    bool hasValue;
    std::string_view value;
  };
  const bool byLabel = query.sortKey == "label";
  // Sized in full before the loop because the entries hold views into these strings; growing the
  // vector later could leave those views dangling.
  std::vector<std::string> labels(byLabel ? assets.size() : 0);
  std::vector<Keyed> keyed;
  keyed.reserve(assets.size());
  for (std::size_t i = 0; i < assets.size(); ++i) {
    const AssetDefinition& asset = assets[i];
    // Starts out as a sort by id; the branches below replace the value for a label or a meta key.
    Keyed entry{&asset, isPlaceholderAssetId(asset.id), true, asset.id};
    if (byLabel) {
      labels[i] = getLocalizedLabel(asset.label, query.locale);
      entry.hasValue = !labels[i].empty();
      entry.value = labels[i];
    } else if (query.sortKey != "id") {
      const auto found = asset.meta.find(query.sortKey);
      entry.hasValue = found != asset.meta.end();
      if (entry.hasValue) entry.value = found->second;
    }
    keyed.push_back(entry);
  }
  const bool ascending = query.sortingOrder == AssetSortingOrder::Ascending;
  // Placeholders lead and active assets follow in both directions; only the text comparison turns
  // round. Texts compare byte by byte, so "Zoo" comes before "apple" and "10" before "9" when
  // ascending. Both directions use a strict comparison, as the heap functions require that no
  // entry comes before itself.
  auto before = [&](const Keyed& a, const Keyed& b) {
    if (a.placeholder != b.placeholder) return a.placeholder;
    if (query.sortActiveFirst) {
      const bool activeA = isActive(active, a.asset->id);
      const bool activeB = isActive(active, b.asset->id);
      if (activeA != activeB) return activeA;
    }
    const bool byValue = a.hasValue && b.hasValue;
    const std::string_view valueA = byValue ? a.value : std::string_view(a.asset->id);
    const std::string_view valueB = byValue ? b.value : std::string_view(b.asset->id);
    return ascending ? valueA < valueB : valueA > valueB;
  };
  // A heap sort: it returns every asset once even where the pairwise
  // fallback to ids makes the order inconsistent.
  std::make_heap(keyed.begin(), keyed.end(), before);
  std::sort_heap(keyed.begin(), keyed.end(), before);
  ordered.reserve(keyed.size());
  for (const Keyed& entry : keyed) ordered.push_back(*entry.asset);
  return ordered;
}

// Tries the exact locale, then "en", then whichever entry the map lists first. With labels for
// "de" and "fr", a request for "de-AT" is not shortened to "de" but takes that first entry. An
// entry that exists with an empty text is returned as it is, without further fallback.
std::string getLocalizedLabel(const AssetTextMap& labels, const std::string& locale) {
  if (auto found = labels.find(locale); found != labels.end()) return std::string(found->second);
  if (auto found = labels.find(kFallbackLocale); found != labels.end()) return std::string(found->second);
  if (!labels.empty()) return std::string(labels.begin()->second);
  return {};
}

std::vector<std::string> getLocalizedTags(const AssetTextListMap& tags, const std::string& locale) {
  if (auto found = tags.find(locale); found != tags.end()) return found->second.strings();
  if (auto found = tags.find(kFallbackLocale); found != tags.end()) return found->second.strings();
  if (!tags.empty()) return tags.begin()->second.strings();
  return {};
}

// Null and an empty array both mean no filter, which assetMatchesFilter treats as matching every
// asset. A single element is returned bare; several are joined under one `and`.
Result<std::optional<AssetFilter>> parseAssetFilterArray(const nlohmann::json& value) {
  if (value.is_null()) return std::optional<AssetFilter>();
  if (!value.is_array()) return makeError(ErrorId::ASSET_FILTER_ROOT_NOT_ARRAY);
  if (value.empty()) return std::optional<AssetFilter>();
  std::vector<AssetFilter> filters;
  filters.reserve(value.size());
  for (const nlohmann::json& element : value) {
    QOR_TRY(AssetFilter filter, parseAssetFilter(element));
    filters.push_back(std::move(filter));
  }
  if (filters.size() == 1) return std::optional<AssetFilter>(std::move(filters.front()));
  return std::optional<AssetFilter>(AssetFilter(AssetFilterCombinator{AssetFilterCombinatorKind::And, std::move(filters)}));
}

bool assetMatchesFilter(const AssetDefinition& asset, const std::optional<AssetFilter>& filter,
                        const std::string& locale) {
  if (!filter) return true;
  // Built anew for each asset, so its cached texts never carry over to another.
  FilterContext context(asset, locale);
  return context.evaluate(*filter);
}

nlohmann::json assetFilterToJSON(const AssetFilter& filter) {
  nlohmann::json array = nlohmann::json::array();
  const auto* combinator = std::get_if<AssetFilterCombinator>(&filter);
  // A top-level `and` is spread into the array, since parseAssetFilterArray joins the elements
  // with `and` again. Thus [{"and": [a, b]}] is written as [a, b], which has the same meaning; any
  // other root becomes the only element.
  if (combinator != nullptr && combinator->kind == AssetFilterCombinatorKind::And) {
    for (const AssetFilter& child : combinator->children) array.push_back(filterExpressionToJSON(child));
  } else {
    array.push_back(filterExpressionToJSON(filter));
  }
  return array;
}

}  // namespace qor::assets
