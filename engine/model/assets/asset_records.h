// The records that asset sources exchange: an asset as a source stores it
// (AssetDefinition, with its typed payload and editable properties), the
// query of a search and one page of its answer, the credits, licence and
// tracking texts, and the filter expression of a search. Plain values:
// every record owns its data, so a copy outlives the source that made it.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "engine/model/assets/asset_texts.h"
#include "engine/model/assets/boxed_value.h"
#include "engine/types/color.h"
#include "engine/types/enums.h"
#include "engine/types/value_types.h"

namespace qor::assets {

// --- colours -----------------------------------------------------------------

using AssetRGBColor = types::RGBColor;
using AssetCMYKColor = types::CMYKColor;

// A spot colour with the process colour that represents it.
struct AssetSpotColor {
  std::string name;
  std::string externalReference;
  std::variant<AssetRGBColor, AssetCMYKColor> representation;
  bool operator==(const AssetSpotColor&) const = default;
};

using AssetColor = std::variant<AssetRGBColor, AssetCMYKColor, AssetSpotColor>;

// --- typefaces -----------------------------------------------------------------

struct Font {
  std::string uri;
  std::string subFamily;
  std::uint16_t weight = 400;  // 100 … 900
  std::uint8_t style = 0;      // 0 normal, 1 italic
  bool operator==(const Font&) const = default;
};

struct Typeface {
  std::string name;
  std::vector<Font> fonts;
  bool operator==(const Typeface&) const = default;
};

// --- page formats ----------------------------------------------------------------

struct AssetFixedAspectRatio {
  float width = 0.0f;
  float height = 0.0f;
  bool operator==(const AssetFixedAspectRatio&) const = default;
};
struct AssetFreeAspectRatio {
  bool operator==(const AssetFreeAspectRatio&) const = default;
};
// The ratio follows the content.
struct AssetContentAspectRatio {
  bool operator==(const AssetContentAspectRatio&) const = default;
};
struct AssetFixedSize {
  float width = 0.0f;
  float height = 0.0f;
  types::DesignUnit designUnit = types::DesignUnit::Pixel;
  bool operator==(const AssetFixedSize&) const = default;
};

using AssetTransformPreset =
    std::variant<AssetFixedAspectRatio, AssetFreeAspectRatio, AssetContentAspectRatio, AssetFixedSize>;

// --- editable properties ------------------------------------------------------------

struct AssetBooleanProperty {
  std::string property;
  bool value = false;
  bool defaultValue = false;
  bool operator==(const AssetBooleanProperty&) const = default;
};

struct AssetColorProperty {
  std::string property;
  types::Color value;
  types::Color defaultValue;
  bool operator==(const AssetColorProperty&) const = default;
};

struct AssetDoubleProperty {
  std::string property;
  double value = 0.0;
  double defaultValue = 0.0;
  double min = std::numeric_limits<double>::lowest();
  double max = std::numeric_limits<double>::max();
  double step = 1.0;
  bool operator==(const AssetDoubleProperty&) const = default;
};

struct AssetEnumProperty {
  std::string property;
  std::string value;
  std::string defaultValue;
  std::vector<std::string> options;  // in display order
  bool operator==(const AssetEnumProperty&) const = default;
};

struct AssetFloatProperty {
  std::string property;
  float value = 0.0f;
  float defaultValue = 0.0f;
  float min = std::numeric_limits<float>::lowest();
  float max = std::numeric_limits<float>::max();
  float step = 1.0f;
  bool operator==(const AssetFloatProperty&) const = default;
};

struct AssetIntProperty {
  std::string property;
  std::int32_t value = 0;
  std::int32_t defaultValue = 0;
  std::int32_t min = std::numeric_limits<std::int32_t>::min();
  std::int32_t max = std::numeric_limits<std::int32_t>::max();
  std::int32_t step = 1;
  bool operator==(const AssetIntProperty&) const = default;
};

struct AssetStringProperty {
  std::string property;
  std::string value;
  std::string defaultValue;
  bool operator==(const AssetStringProperty&) const = default;
};

using AssetProperty = std::variant<AssetBooleanProperty, AssetColorProperty, AssetDoubleProperty, AssetEnumProperty,
                                   AssetFloatProperty, AssetIntProperty, AssetStringProperty>;

// --- assets ----------------------------------------------------------------------

// The typed content of an asset; an asset carries the members that fit its
// kind.
struct AssetPayload {
  std::optional<AssetColor> color;
  std::optional<std::vector<types::Source>> sourceSet;
  std::optional<Typeface> typeface;
  std::optional<AssetTransformPreset> transformPreset;
  // The properties as they currently apply; filled by sources for their
  // results, never read from documents.
  std::optional<std::vector<AssetProperty>> properties;
  bool operator==(const AssetPayload&) const = default;
};

// Credits of an asset or a source; empty name and url mean none.
struct AssetResultCredits {
  std::string name;
  std::string url;
  bool operator==(const AssetResultCredits&) const = default;
};

// Content licence of an asset or a source; empty name and url mean none.
struct AssetResultLicense {
  std::string name;
  std::string url;
  bool operator==(const AssetResultLicense&) const = default;
};

// Two tracking texts, carried unchanged.
struct AssetResultUTM {
  std::string source;
  std::string medium;
  bool operator==(const AssetResultUTM&) const = default;
};

// An asset with its texts in every locale. A source may hold millions of
// them: the parts few assets give (a payload, credits, a licence, tracking
// texts) are boxed, read through `->` and changed through edit().
struct AssetDefinition {
  std::string id;
  std::vector<std::string> groups;
  AssetTextMap meta;
  BoxedValue<AssetPayload> payload;
  AssetTextMap label;     // by locale
  AssetTextListMap tags;  // by locale
  BoxedValue<AssetResultCredits> credits;
  BoxedValue<AssetResultLicense> license;
  BoxedValue<AssetResultUTM> utm;
  bool operator==(const AssetDefinition&) const = default;
};

// --- filters ----------------------------------------------------------------------

enum class AssetPropertyRoot : std::int32_t { Label = 0, Id = 1, Tags = 2, Groups = 3, Meta = 4 };
enum class AssetPropertyMatch : std::int32_t { Equals = 0, Contains = 1 };
enum class AssetFilterCombinatorKind : std::int32_t { And = 0, Or = 1, Not = 2 };

struct AssetPropertyPath {
  AssetPropertyRoot root = AssetPropertyRoot::Label;
  std::string metaKey;  // only for Meta
  bool operator==(const AssetPropertyPath&) const = default;
};

struct AssetPropertyFilter {
  AssetPropertyPath path;
  AssetPropertyMatch match = AssetPropertyMatch::Equals;
  std::string value;           // the operand as written
  std::string lowercaseValue;  // the operand lower-cased byte by byte
  bool operator==(const AssetPropertyFilter&) const = default;
};

struct AssetFilter;

// Not has one child, And and Or at least one (as read from JSON).
struct AssetFilterCombinator {
  AssetFilterCombinatorKind kind = AssetFilterCombinatorKind::And;
  std::vector<AssetFilter> children;
  bool operator==(const AssetFilterCombinator&) const;
};

// A predicate (index 0) or a combinator of filters (index 1).
struct AssetFilter : std::variant<AssetPropertyFilter, AssetFilterCombinator> {
  using std::variant<AssetPropertyFilter, AssetFilterCombinator>::variant;
  using Base = std::variant<AssetPropertyFilter, AssetFilterCombinator>;
  bool operator==(const AssetFilter& other) const {
    return static_cast<const Base&>(*this) == static_cast<const Base&>(other);
  }
};

inline bool AssetFilterCombinator::operator==(const AssetFilterCombinator& other) const {
  return kind == other.kind && children == other.children;
}

// --- queries and results -------------------------------------------------------------

enum class AssetSortingOrder : std::uint8_t { None = 0, Ascending = 1, Descending = 2 };

// One search of a source.
struct FindAssetsQuery {
  std::int32_t perPage = 0;
  std::int32_t page = 0;  // from 0
  std::string query;
  std::vector<std::string> tags;
  std::vector<std::string> groups;
  std::vector<std::string> excludeGroups;
  std::string locale;
  AssetSortingOrder sortingOrder = AssetSortingOrder::None;
  std::string sortKey;
  bool sortActiveFirst = false;
  std::optional<AssetFilter> filter;
  bool operator==(const FindAssetsQuery&) const = default;
};

// One asset as a source hands it out, with its texts for one locale.
struct FindAssetResult {
  std::string id;
  std::vector<std::string> groups;
  std::unordered_map<std::string, std::string> meta;
  AssetPayload payload;
  std::string locale;
  std::string label;
  std::vector<std::string> tags;
  bool active = false;
  std::string sourceId;
  AssetResultCredits credits;
  AssetResultLicense license;
  AssetResultUTM utm;
  bool operator==(const FindAssetResult&) const = default;
};

// One page of the answer to a FindAssetsQuery.
struct FindAssetsResult {
  std::vector<FindAssetResult> assets;
  std::int32_t currentPage = 0;
  std::int32_t nextPage = -1;  // -1 on the last page
  std::int32_t total = 0;
  bool operator==(const FindAssetsResult&) const = default;
};

// The query of a single look-up by id.
struct FetchAssetQuery {
  std::string locale;
  bool operator==(const FetchAssetQuery&) const = default;
};

}  // namespace qor::assets
