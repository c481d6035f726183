// The reader of one entry of a local-source JSON document.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include "engine/assets/local_asset_source.h"
#include "engine/utils/string_utils.h"

namespace qor::assets {

namespace {

using Json = nlohmann::json;

// Two spellings are kept because replaceBaseUrl looks for the form with the slash first when the
// base path itself ends in "/"; both constants must go on naming the same placeholder.
constexpr std::string_view kPlaceholder = "{{base_url}}";
constexpr std::string_view kPlaceholderWithSlash = "{{base_url}}/";

// The members of a value: array elements, object values in key order,
// nothing for null, the value itself otherwise.
template <typename Fn>
void forEachMember(const Json& value, Fn&& fn) {
  // Null counts as an empty list, so "groups": null gives no groups, while "groups": "a" gives the
  // one group "a". A null inside an array is still handed to fn, whose reader decides about it.
  if (value.is_null()) return;
  if (value.is_array() || value.is_object()) {
    for (const Json& member : value) fn(member);
    return;
  }
  fn(value);
}

// The keyed members: object pairs in key order, array elements under their
// decimal index, nothing for null, one pair under "" otherwise.
template <typename Fn>
void forEachKeyedMember(const Json& value, Fn&& fn) {
  // With ["a","b"] fn gets ("0","a") and ("1","b"); with the bare text "a" it gets ("","a"). A
  // label written as plain text therefore ends up under the empty locale.
  if (value.is_null()) return;
  if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it) fn(it.key(), it.value());
    return;
  }
  if (value.is_array()) {
    std::size_t index = 0;
    for (const Json& member : value) fn(std::to_string(index++), member);
    return;
  }
  fn(std::string(), value);
}

// How many members forEachMember and forEachKeyedMember give: the lists
// and maps of a definition take their room for them at once, without the
// spare room and the copies of growing (a map of five members kept 13
// buckets, a list of three room for four).
std::size_t memberCount(const Json& value) {
  // These cases must mirror the two walks above, as the result is used as the room for what they
  // deliver: null 0, a scalar 1, containers their size.
  if (value.is_null()) return 0;
  return value.is_array() || value.is_object() ? value.size() : 1;
}

// No conversion takes place: a number, boolean or null raises the library's type error instead of
// turning into text.
std::string readString(const Json& value) { return value.get<std::string>(); }

// The texts of a map by key, in the order they are put in.
using KeyedTexts = std::vector<std::pair<std::string, std::string>>;

// The map of a definition that takes room for `room` entries and then each
// of `texts` in turn.
AssetTextMap textMapOf(const KeyedTexts& texts, std::size_t room) {
  std::vector<AssetTextMap::Assignment> assignments;
  assignments.reserve(texts.size());
  for (const auto& [key, text] : texts) assignments.emplace_back(key, text);
  return AssetTextMap::fromAssignments(assignments, room);
}

AssetTextListMap textListMapOf(const std::vector<std::pair<std::string, std::vector<std::string>>>& lists,
                               std::size_t room) {
  // Every tag of every list goes into one flat array before a span is taken from it. Filling and
  // slicing in the same loop could reallocate the array and leave earlier spans dangling.
  std::vector<std::string_view> texts;
  for (const auto& list : lists) texts.insert(texts.end(), list.second.begin(), list.second.end());
  std::vector<AssetTextListMap::Assignment> assignments;
  assignments.reserve(lists.size());
  std::size_t at = 0;
  for (const auto& [key, list] : lists) {
    // The slices follow the order in which the lists were flattened: lists of 2 and 3 tags take
    // positions 0 to 1 and 2 to 4, with `at` moving from 0 to 2 to 5.
    assignments.emplace_back(key, std::span<const std::string_view>(texts).subspan(at, list.size()));
    at += list.size();
  }
  return AssetTextListMap::fromAssignments(assignments, room);
}

// Numbers and booleans, rounded to single precision; other kinds raise the
// library's type error.
float readFloat(const Json& value) {
  // Booleans need their own branch, since the library's get<double>() raises a type error for
  // them.
  if (value.is_boolean()) return value.get<bool>() ? 1.0f : 0.0f;
  return static_cast<float>(value.get<double>());
}

// Numbers and booleans as a 32-bit integer: an integer's low 32 bits, a
// floating-point value truncated toward zero (0 when it has no 64-bit
// integer value); other kinds raise the library's type error.
std::uint32_t readInt32Bits(const Json& value) {
  // Examples: 3.9 gives 3, -1 gives 4294967295 and 4294967297 gives 1, because only the low 32
  // bits are kept.
  if (value.is_number_float()) {
    const double number = std::trunc(value.get<double>());
    // The bounds lie just inside the 64-bit integer range, which keeps the cast below defined. The
    // condition is written negated so that NaN, for which both comparisons are false, gives 0 as
    // well.
    if (!(number > -9.2e18 && number < 9.2e18)) return 0;
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(number));
  }
  if (value.is_number_unsigned()) return static_cast<std::uint32_t>(value.get<std::uint64_t>());
  if (value.is_number_integer()) return static_cast<std::uint32_t>(value.get<std::int64_t>());
  if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
  return static_cast<std::uint32_t>(value.get<double>());  // raises the type error
}

}  // namespace

std::string sixDecimals(double number) {
  // A whole number below 2^53 is its digits and six zeros (sizes, counts:
  // most numbers of a definition), without the formatter's general path.
  if (number == std::trunc(number) && std::fabs(number) < 9007199254740992.0) {
    // The longest text is a sign and the 16 digits of a number below 2^53, so 24 characters
    // suffice and the result of to_chars needs no error check.
    char digits[24];
    char* at = digits;
    // The sign bit is tested rather than number < 0 so that negative zero keeps its sign and reads
    // "-0.000000", as printf writes it.
    if (std::signbit(number)) *at++ = '-';
    at = std::to_chars(at, digits + sizeof digits, static_cast<std::uint64_t>(std::fabs(number))).ptr;
    std::string text(digits, at);
    text += ".000000";
    return text;
  }
  // Fractions come here, and so do the special values: NaN is not equal to its own truncation, and
  // infinity fails the 2^53 bound.
  return fmt::format("{:f}", number);  // printf's "%f": six decimals
}

namespace {

// A meta value as text, or nothing for null, objects and arrays.
std::optional<std::string> metaText(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_boolean()) return std::string(value.get<bool>() ? "true" : "false");
  // The number passes through single precision before it is written, so a large whole number can
  // change: 16777217 becomes "16777216.000000".
  if (value.is_number()) return sixDecimals(static_cast<float>(value.get<double>()));
  return std::nullopt;
}

// Names are compared exactly, case included. A name not in the table gives 400 rather than an
// error, so an unfamiliar weight does not cost the whole definition.
std::uint16_t fontWeight(const std::string& name) {
  static constexpr std::pair<std::string_view, std::uint16_t> kWeights[] = {
      {"thin", 100},   {"extraLight", 200}, {"Light", 300},     {"light", 300}, {"normal", 400},
      {"medium", 500}, {"semiBold", 600},   {"bold", 700},      {"extraBold", 800}, {"heavy", 900},
  };
  for (const auto& [text, weight] : kWeights) {
    if (name == text) return weight;
  }
  return 400;
}

// Unlike a font weight, an unknown unit is an error, which lists the accepted names; a unit added
// here belongs in that list too.
Result<types::DesignUnit> designUnitFromName(const std::string& name) {
  if (name == "Pixel") return types::DesignUnit::Pixel;
  if (name == "Millimeter") return types::DesignUnit::Millimeter;
  if (name == "Inch") return types::DesignUnit::Inch;
  return makeError(ErrorId::UTILS_ENUM_VALUE_INVALID, {{"validValues", std::string("['Pixel', 'Millimeter', 'Inch']")}});
}

types::Source readSource(const Json& value, const std::string& basePath) {
  types::Source source;
  // A member that is no object still yields a default source, so the source set keeps one element
  // per member.
  if (!value.is_object()) return source;
  if (value.contains("uri")) source.uri = replaceBaseUrl(readString(value.at("uri")), basePath);
  if (value.contains("width")) source.width = readInt32Bits(value.at("width"));
  if (value.contains("height")) source.height = readInt32Bits(value.at("height"));
  return source;
}

template <typename Record>
void readNameUrl(const Json& value, Record& record) {
  if (!value.is_object()) return;
  if (value.contains("name")) record.name = readString(value.at("name"));
  if (value.contains("url")) record.url = readString(value.at("url"));
}

}  // namespace

std::string replaceBaseUrl(const std::string& text, const std::string& basePath) {
  // The emptiness test must come first, as back() on an empty string is undefined.
  if (!basePath.empty() && basePath.back() == '/') {
    // The longer form has to be replaced first. With base path "/lib/", "{{base_url}}/a.png"
    // becomes "/lib/a.png"; replacing the short form first would give "/lib//a.png". The second
    // pass handles placeholders with no slash after them.
    return utils::replaceAll(utils::replaceAll(text, kPlaceholderWithSlash, basePath), kPlaceholder, basePath);
  }
  return utils::replaceAll(text, kPlaceholder, basePath);
}

std::optional<std::string> documentBasePath(const std::string& uri) {
  const std::size_t last = uri.rfind('/');
  if (last == std::string::npos) return std::nullopt;
  // A "/" at the very start is its own folder.
  const std::size_t folder = last == 0 ? 0 : uri.rfind('/', last - 1);
  if (folder == std::string::npos) return std::nullopt;
  // For "/lib/pack/content.json" the last "/" is at 9 and the one before it at 4, so the first 5
  // characters, "/lib/", are returned. "pack/content.json" has a single "/" and gave none above.
  return uri.substr(0, folder + 1);
}

// Required members are checked before any is read, so a missing one gives a specific error result,
// while a present one of the wrong type raises the library's exception.
Result<AssetColor> parseAssetColor(const Json& value) {
  if (!value.is_object() || !value.contains("colorSpace")) return makeError(ErrorId::ASSET_COLOR_MISSING_COLOR_SPACE);
  const std::string colorSpace = readString(value.at("colorSpace"));
  if (colorSpace == "SpotColor") {
    if (!value.contains("name") || !value.contains("externalReference") || !value.contains("representation")) {
      return makeError(ErrorId::ASSET_COLOR_SPOT_MISSING_FIELDS);
    }
    AssetSpotColor spot;
    spot.name = readString(value.at("name"));
    spot.externalReference = readString(value.at("externalReference"));
    // The representation is a complete color object of its own and is read by recursion; an error
    // inside it is returned unchanged.
    QOR_TRY(AssetColor representation, parseAssetColor(value.at("representation")));
    // Only sRGB and CMYK may represent a spot color. A spot color nested in another one reads
    // without error and is refused here.
    if (const auto* rgb = std::get_if<AssetRGBColor>(&representation)) {
      spot.representation = *rgb;
    } else if (const auto* cmyk = std::get_if<AssetCMYKColor>(&representation)) {
      spot.representation = *cmyk;
    } else {
      return makeError(ErrorId::ASSET_COLOR_SPOT_REPRESENTATION_INVALID);
    }
    return AssetColor(std::move(spot));
  }
  if (colorSpace == "sRGB") {
    if (!value.contains("r") || !value.contains("g") || !value.contains("b")) {
      return makeError(ErrorId::ASSET_COLOR_SRGB_MISSING_FIELDS);
    }
    return AssetColor(AssetRGBColor{readFloat(value.at("r")), readFloat(value.at("g")), readFloat(value.at("b"))});
  }
  if (colorSpace == "CMYK") {
    if (!value.contains("c") || !value.contains("m") || !value.contains("y") || !value.contains("k")) {
      return makeError(ErrorId::ASSET_COLOR_CMYK_MISSING_FIELDS);
    }
    return AssetColor(AssetCMYKColor{readFloat(value.at("c")), readFloat(value.at("m")), readFloat(value.at("y")),
                                     readFloat(value.at("k"))});
  }
  return makeError(ErrorId::ASSET_COLOR_SPACE_UNKNOWN, {{"colorSpace", colorSpace}});
}

// The URI is stored as written, placeholder included, because no base path is known here;
// parseAssetPayload replaces it afterwards. A direct caller has to do the same.
Result<Font> parseFont(const Json& value) {
  if (!value.is_object() || !value.contains("uri")) return makeError(ErrorId::ASSET_FONT_MISSING_URL);
  if (!value.contains("subFamily")) return makeError(ErrorId::ASSET_FONT_MISSING_NAME);
  Font font;
  font.uri = readString(value.at("uri"));
  font.subFamily = readString(value.at("subFamily"));
  if (value.contains("weight")) font.weight = fontWeight(readString(value.at("weight")));
  // Only the exact text "italic" gives 1; every other text gives 0.
  if (value.contains("style")) font.style = readString(value.at("style")) == "italic" ? 1 : 0;
  return font;
}

Result<Typeface> parseTypeface(const Json& value) {
  if (!value.is_object() || !value.contains("name")) return makeError(ErrorId::ASSET_TYPEFACE_MISSING_FAMILY);
  if (!value.contains("fonts")) return makeError(ErrorId::ASSET_TYPEFACE_MISSING_WEIGHT);
  Typeface typeface;
  typeface.name = readString(value.at("name"));
  std::optional<Error> failure;
  // An object is walked by its values, so "fonts" may map arbitrary keys to font objects, but a
  // single font object is not taken as one font: its texts would each be read as a font and fail.
  // Null gives a typeface without fonts.
  forEachMember(value.at("fonts"), [&](const Json& member) {
    // The walk cannot be broken off from inside the callback, so after the first failure the
    // remaining members are skipped and that first error is the one returned.
    if (failure) return;
    Result<Font> font = parseFont(member);
    if (!font.hasValue()) {
      failure = std::move(font).error();
      return;
    }
    typeface.fonts.push_back(std::move(font).value());
  });
  if (failure) return std::move(*failure);
  return typeface;
}

Result<AssetTransformPreset> parseAssetTransformPreset(const Json& value) {
  if (!value.is_object() || !value.contains("type")) return makeError(ErrorId::ASSET_TRANSFORM_PRESET_MISSING_TYPE);
  const std::string type = readString(value.at("type"));
  if (type == "FixedSize") {
    if (!value.contains("width") || !value.contains("height") || !value.contains("designUnit")) {
      return makeError(ErrorId::ASSET_TRANSFORM_PRESET_FIXED_SIZE_MISSING_FIELDS);
    }
    AssetFixedSize size;
    size.width = readFloat(value.at("width"));
    size.height = readFloat(value.at("height"));
    // The unit is read last: an unknown name ends the call with its error and the sizes already
    // read are dropped.
    QOR_TRY(size.designUnit, designUnitFromName(readString(value.at("designUnit"))));
    return AssetTransformPreset(size);
  }
  if (type == "FixedAspectRatio") {
    if (!value.contains("width") || !value.contains("height")) {
      return makeError(ErrorId::ASSET_TRANSFORM_PRESET_FIXED_ASPECT_MISSING_FIELDS);
    }
    return AssetTransformPreset(AssetFixedAspectRatio{readFloat(value.at("width")), readFloat(value.at("height"))});
  }
  if (type == "FreeAspectRatio") return AssetTransformPreset(AssetFreeAspectRatio{});
  if (type == "ContentAspectRatio") return AssetTransformPreset(AssetContentAspectRatio{});
  return makeError(ErrorId::ASSET_TRANSFORM_PRESET_TYPE_UNKNOWN, {{"type", type}});
}

// The parts are read in a fixed order and the first error ends the call, so of several faulty
// parts only the first is reported. A payload that is no object contains none of the members and
// gives an empty result.
Result<AssetPayload> parseAssetPayload(const Json& payload, const std::string& basePath) {
  AssetPayload result;
  if (payload.contains("color")) {
    QOR_TRY(result.color, parseAssetColor(payload.at("color")));
  }
  if (payload.contains("typeface")) {
    QOR_TRY(Typeface typeface, parseTypeface(payload.at("typeface")));
    // This has to happen before the typeface is moved into the result, and it is the only place
    // where font URIs get their base path.
    for (Font& font : typeface.fonts) font.uri = replaceBaseUrl(font.uri, basePath);
    result.typeface = std::move(typeface);
  }
  if (payload.contains("transformPreset")) {
    QOR_TRY(result.transformPreset, parseAssetTransformPreset(payload.at("transformPreset")));
  }
  if (payload.contains("sourceSet")) {
    std::vector<types::Source> sources;
    forEachMember(payload.at("sourceSet"), [&](const Json& member) { sources.push_back(readSource(member, basePath)); });
    result.sourceSet = std::move(sources);
  }
  return result;
}

Result<AssetDefinition> LocalAssetSource::parseAssetDefinitionFromJSON(const Json& entry, const std::string& basePath) {
  AssetDefinition asset;
  // A missing "id", like an entry that is no object, raises the library's
  // exception: no definition comes of it.
  asset.id = readString(entry.at("id"));

  // Members are optional from here on: an absent one leaves the field of the asset at its default.
  if (entry.contains("groups")) {
    asset.groups.reserve(memberCount(entry.at("groups")));
    forEachMember(entry.at("groups"), [&](const Json& group) { asset.groups.push_back(readString(group)); });
  }

  if (entry.contains("meta")) {
    bool nonText = false;
    KeyedTexts meta;
    forEachKeyedMember(entry.at("meta"), [&](const std::string& key, const Json& value) {
      // The flag does the work of a break: once one value is null, an object or an array, the
      // others are passed over and the whole definition is refused below.
      if (nonText) return;
      std::optional<std::string> text = metaText(value);
      if (!text) {
        nonText = true;
        return;
      }
      // The placeholder is replaced after conversion to text; {"width": 1920, "looping": true} is
      // stored as "1920.000000" and "true".
      meta.emplace_back(key, replaceBaseUrl(*text, basePath));
    });
    if (nonText) return makeError(ErrorId::ASSET_META_NON_STRING_ENTRY);
    asset.meta = textMapOf(meta, memberCount(entry.at("meta")));
  }

  // A payload of another kind, null included, is ignored without an error, whereas a faulty member
  // inside an object payload refuses the definition.
  if (entry.contains("payload") && entry.at("payload").is_object()) {
    QOR_TRY(asset.payload, parseAssetPayload(entry.at("payload"), basePath));
  }

  if (entry.contains("label")) {
    KeyedTexts labels;
    forEachKeyedMember(entry.at("label"),
                       [&](const std::string& locale, const Json& text) { labels.emplace_back(locale, readString(text)); });
    asset.label = textMapOf(labels, memberCount(entry.at("label")));
  }

  if (entry.contains("tags")) {
    std::vector<std::pair<std::string, std::vector<std::string>>> lists;
    forEachKeyedMember(entry.at("tags"), [&](const std::string& locale, const Json& tags) {
      // The reference stays valid only until `lists` grows again; the inner walk appends to this
      // one list and never to `lists`. {"en": ["a","b"], "de": "c"} gives two tags under "en" and
      // one under "de".
      std::vector<std::string>& list = lists.emplace_back(locale, std::vector<std::string>()).second;
      forEachMember(tags, [&](const Json& tag) { list.push_back(readString(tag)); });
    });
    asset.tags = textListMapOf(lists, memberCount(entry.at("tags")));
  }

  // Credits or a license that is no object sets neither name nor url and is no error, but a name
  // or url that is no text raises the library's exception.
  if (entry.contains("credits")) readNameUrl(entry.at("credits"), asset.credits.edit());
  if (entry.contains("license")) readNameUrl(entry.at("license"), asset.license.edit());
  if (entry.contains("utm") && entry.at("utm").is_object()) {
    const Json& utm = entry.at("utm");
    AssetResultUTM& tracking = asset.utm.edit();
    if (utm.contains("source")) tracking.source = readString(utm.at("source"));
    if (utm.contains("medium")) tracking.medium = readString(utm.at("medium"));
  }
  return asset;
}

}  // namespace qor::assets
