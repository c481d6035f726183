/*
 * Converts asset records between the engine's C++ structs and JavaScript values, in both
 * directions. Readers test a key's presence and type before they use it, so a key that fails the
 * test usually leaves the struct's default in place, while the stricter spots throw JavaScript
 * errors. Writers build plain objects and mostly leave out keys that have nothing to say. Payloads
 * and query filters go through JSON instead: napiValueToJson produces a JSON tree, the engine's
 * own JSON readers turn it into structs, and a failed Result is thrown as an engine error. The
 * functions share no state; each works from its arguments alone.
 */
#include "bindings/node/engine_binding_impl/asset_conversions.h"

#include <cstdint>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/asset_types.h"
#include "bindings/node/engine_binding_impl/conventions.h"

namespace dravik_native {

namespace assets = qor::assets;

namespace {

// ---- reading ----

// The value of `key` when the object has it (own or inherited) with the
// JavaScript type `type`.
std::optional<Napi::Value> typedKey(const Napi::Object& object, const char* key, napi_valuetype type) {
  if (!object.Has(key)) return std::nullopt;
  Napi::Value value = object.Get(key);
  // The test is exact and nothing is coerced: the text "5" is no number here, and a boxed new
  // String("x") reports napi_object, so both count as missing.
  if (value.Type() != type) return std::nullopt;
  return value;
}

// Utf8Value throws on a value that is no string, so the type is settled first and a mismatch
// becomes nullopt. An empty string still counts as present and overwrites the default in the
// caller's struct.
std::optional<std::string> stringKey(const Napi::Object& object, const char* key) {
  auto value = typedKey(object, key, napi_string);
  if (!value) return std::nullopt;
  return value->As<Napi::String>().Utf8Value();
}

// Node-API reports functions and null as types of their own. Functions are let in here because
// they can carry properties, null stays out, and arrays pass because their type is napi_object.
bool isObjectLike(const Napi::Value& value) {
  return value.Type() == napi_object || value.Type() == napi_function;
}

// Every element as a string; a non-string element throws the platform's
// string-expected TypeError.
std::vector<std::string> stringElements(const Napi::Array& array) {
  std::vector<std::string> texts;
  for (std::uint32_t i = 0; i < array.Length(); ++i) texts.push_back(array.Get(i).As<Napi::String>().Utf8Value());
  return texts;
}

// Two kinds of bad input end differently. A value that is no array gives nullopt, so "a" is
// ignored and the caller keeps its default, but an array with one wrong element, such as ["a", 1],
// throws from stringElements.
std::optional<std::vector<std::string>> stringListKey(const Napi::Object& object, const char* key) {
  if (!object.Has(key)) return std::nullopt;
  Napi::Value value = object.Get(key);
  if (!value.IsArray()) return std::nullopt;
  return stringElements(value.As<Napi::Array>());
}

// The string-valued properties of an object (enumerable, inherited too).
std::unordered_map<std::string, std::string> stringProperties(const Napi::Object& object) {
  std::unordered_map<std::string, std::string> map;
  const Napi::Array names = object.GetPropertyNames();
  for (std::uint32_t i = 0; i < names.Length(); ++i) {
    const std::string name = names.Get(i).ToString().Utf8Value();
    Napi::Value value = object.Get(name);
    // Values that are no strings are dropped without an error: {a: "1", b: 2} gives a map with
    // just "a". napiValueToAssetDefinition has its own loop for "meta" because it must throw there
    // instead.
    if (value.IsString()) map[name] = value.As<Napi::String>().Utf8Value();
  }
  return map;
}

// The payload as asset documents write it.
assets::AssetPayload readPayload(Napi::Env env, const Napi::Value& value) {
  // There are two stages, each with its own failure: first the JavaScript value has to survive
  // JSON.stringify and parsing, then the JSON has to have the shape of a payload. Both failures
  // leave as a thrown engine error, so callers get a complete payload or none.
  qor::Result<nlohmann::json> json = napiValueToJson(env, value);
  if (!json.hasValue()) throw engineError(env, json.error());
  qor::Result<assets::AssetPayload> payload = [&]() -> qor::Result<assets::AssetPayload> {
    try {
      // The payload reader can report a problem through its Result or by an nlohmann exception,
      // for instance when a field has an unexpected type. The lambda folds the exception into a
      // Result, so one check below handles both and no nlohmann exception gets past this function.
      return qor::assetPayloadFromJSON(*json);
    } catch (const nlohmann::json::exception&) {
      return qor::makeError(qor::ErrorId::BINDING_JSON_PARSE_FAILED);
    }
  }();
  if (!payload.hasValue()) throw engineError(env, payload.error());
  return std::move(payload).value();
}

// ---- writing ----

Napi::Array stringArray(Napi::Env env, const std::vector<std::string>& texts) {
  Napi::Array array = newNapiArray(env, texts.size());
  // JavaScript array indexes are 32 bits wide, hence the cast from size_t.
  for (std::size_t i = 0; i < texts.size(); ++i) array.Set(static_cast<std::uint32_t>(i), stringToNapiValue(env, texts[i]));
  return array;
}

Napi::Object stringMapObject(Napi::Env env, const std::unordered_map<std::string, std::string>& map) {
  Napi::Object object = Napi::Object::New(env);
  // The map is unordered, so the order of the keys on the JavaScript object is unspecified and
  // callers can't rely on it.
  for (const auto& [key, text] : map) object.Set(key, stringToNapiValue(env, text));
  return object;
}

// "colorSpace" is the tag a reader has to check first, since it decides whether r, g, b or c, m,
// y, k are present. The channel values are written as the struct holds them, without scaling.
Napi::Object processColorObject(Napi::Env env, const std::variant<assets::AssetRGBColor, assets::AssetCMYKColor>& color) {
  Napi::Object object = Napi::Object::New(env);
  if (const auto* rgb = std::get_if<assets::AssetRGBColor>(&color)) {
    object.Set("colorSpace", "sRGB");
    object.Set("r", rgb->r);
    object.Set("g", rgb->g);
    object.Set("b", rgb->b);
  } else {
    const auto& cmyk = std::get<assets::AssetCMYKColor>(color);
    object.Set("colorSpace", "CMYK");
    object.Set("c", cmyk.c);
    object.Set("m", cmyk.m);
    object.Set("y", cmyk.y);
    object.Set("k", cmyk.k);
  }
  return object;
}

Napi::Object assetColorToNapiValue(Napi::Env env, const assets::AssetColor& color) {
  // AssetColor also has a spot alternative, which processColorObject can't take. The alternative
  // is therefore unpacked here and wrapped again in the narrower two-way variant that function
  // accepts.
  if (const auto* rgb = std::get_if<assets::AssetRGBColor>(&color)) return processColorObject(env, *rgb);
  if (const auto* cmyk = std::get_if<assets::AssetCMYKColor>(&color)) return processColorObject(env, *cmyk);
  const auto& spot = std::get<assets::AssetSpotColor>(color);
  Napi::Object object = Napi::Object::New(env);
  object.Set("colorSpace", "SpotColor");
  object.Set("name", stringToNapiValue(env, spot.name));
  object.Set("externalReference", stringToNapiValue(env, spot.externalReference));
  // A spot color nests a second color object, so "representation" has a "colorSpace" of its own,
  // either "sRGB" or "CMYK".
  object.Set("representation", processColorObject(env, spot.representation));
  return object;
}

// The preset as asset documents write it.
Napi::Object transformPresetToNapiValue(Napi::Env env, const assets::AssetTransformPreset& preset) {
  Napi::Object object = Napi::Object::New(env);
  if (const auto* fixed = std::get_if<assets::AssetFixedAspectRatio>(&preset)) {
    object.Set("type", "FixedAspectRatio");
    object.Set("width", fixed->width);
    object.Set("height", fixed->height);
  } else if (std::holds_alternative<assets::AssetFreeAspectRatio>(preset)) {
    object.Set("type", "FreeAspectRatio");
  } else if (std::holds_alternative<assets::AssetContentAspectRatio>(preset)) {
    object.Set("type", "ContentAspectRatio");
  } else {
    // This branch assumes that fixed size is the one alternative left. If the variant gains
    // another, it needs a branch above, because std::get throws std::bad_variant_access when it
    // meets a different alternative.
    const auto& size = std::get<assets::AssetFixedSize>(preset);
    object.Set("type", "FixedSize");
    object.Set("width", size.width);
    object.Set("height", size.height);
    object.Set("designUnit", designUnitName(size.designUnit));
  }
  return object;
}

Napi::Object payloadToNapiValue(Napi::Env env, const assets::AssetPayload& payload) {
  Napi::Object object = Napi::Object::New(env);
  if (payload.typeface) object.Set("typeface", typefaceToNapiValue(env, *payload.typeface));
  // A source set that is present but empty is written as [], while an absent one gets no key, so
  // the two stay distinguishable. "properties" below behaves the same way, unlike "groups" and
  // "tags" of a found asset, which are left out when empty.
  if (payload.sourceSet) {
    Napi::Array sources = newNapiArray(env, payload.sourceSet->size());
    for (std::size_t i = 0; i < payload.sourceSet->size(); ++i) {
      const qor::types::Source& source = (*payload.sourceSet)[i];
      Napi::Object entry = Napi::Object::New(env);
      entry.Set("uri", stringToNapiValue(env, source.uri));
      entry.Set("width", source.width);
      entry.Set("height", source.height);
      sources.Set(static_cast<std::uint32_t>(i), entry);
    }
    object.Set("sourceSet", sources);
  }
  if (payload.color) object.Set("color", assetColorToNapiValue(env, *payload.color));
  if (payload.transformPreset) object.Set("transformPreset", transformPresetToNapiValue(env, *payload.transformPreset));
  if (payload.properties) {
    Napi::Array properties = newNapiArray(env, payload.properties->size());
    for (std::size_t i = 0; i < payload.properties->size(); ++i) {
      properties.Set(static_cast<std::uint32_t>(i), assetPropertyToNapiValue(env, (*payload.properties)[i]));
    }
    object.Set("properties", properties);
  }
  return object;
}

}  // namespace

// The weight has to match exactly and is not rounded to the nearest name: 400 and 450 both fall to
// the default and give "normal".
const char* fontWeightName(std::uint16_t weight) {
  switch (weight) {
    case 100: return "thin";
    case 200: return "extraLight";
    case 300: return "light";
    case 500: return "medium";
    case 600: return "semiBold";
    case 700: return "bold";
    case 800: return "extraBold";
    case 900: return "heavy";
    default: return "normal";
  }
}

const char* fontStyleName(std::uint8_t style) { return style == 1 ? "italic" : "normal"; }

Napi::Object typefaceToNapiValue(Napi::Env env, const assets::Typeface& typeface) {
  Napi::Object object = Napi::Object::New(env);
  object.Set("name", stringToNapiValue(env, typeface.name));
  Napi::Array fonts = newNapiArray(env, typeface.fonts.size());
  for (std::size_t i = 0; i < typeface.fonts.size(); ++i) {
    const assets::Font& font = typeface.fonts[i];
    Napi::Object entry = Napi::Object::New(env);
    entry.Set("uri", stringToNapiValue(env, font.uri));
    entry.Set("subFamily", stringToNapiValue(env, font.subFamily));
    // Weight and style leave as names, not as the numbers the font struct holds, so an unlisted
    // weight such as 450 can't be recovered from the object.
    entry.Set("weight", fontWeightName(font.weight));
    entry.Set("style", fontStyleName(font.style));
    fonts.Set(static_cast<std::uint32_t>(i), entry);
  }
  object.Set("fonts", fonts);
  return object;
}

// The default covers Pixel together with any unit not named above, so a unit added to the enum
// reads "Pixel" until it gets a case.
const char* designUnitName(qor::types::DesignUnit unit) {
  switch (unit) {
    case qor::types::DesignUnit::Millimeter: return "Millimeter";
    case qor::types::DesignUnit::Inch: return "Inch";
    default: return "Pixel";
  }
}

Napi::Object findAssetResultToNapiValue(Napi::Env env, const assets::FindAssetResult& asset) {
  Napi::Object object = Napi::Object::New(env);
  object.Set("id", stringToNapiValue(env, asset.id));
  if (!asset.label.empty()) object.Set("label", stringToNapiValue(env, asset.label));
  if (!asset.locale.empty()) object.Set("locale", stringToNapiValue(env, asset.locale));
  object.Set("active", asset.active);
  if (!asset.meta.empty()) object.Set("meta", stringMapObject(env, asset.meta));
  if (!asset.groups.empty()) object.Set("groups", stringArray(env, asset.groups));
  if (!asset.tags.empty()) object.Set("tags", stringArray(env, asset.tags));
  // "id", "active" and "payload" are set unconditionally. A payload with no parts becomes an empty
  // object, so a host can read asset.payload.color without checking the payload first.
  object.Set("payload", payloadToNapiValue(env, asset.payload));
  return object;
}

assets::FindAssetResult napiValueToFindAssetResult(Napi::Env env, const Napi::Value& value) {
  assets::FindAssetResult asset;
  if (value.IsNull() || value.IsUndefined()) throw argumentError(env, "An asset object was expected");
  // Null and undefined have already thrown. Other primitives, such as a number, are tolerated and
  // give an asset with default fields.
  if (!isObjectLike(value)) return asset;
  const Napi::Object object = value.As<Napi::Object>();
  if (auto id = stringKey(object, "id")) asset.id = std::move(*id);
  if (auto label = stringKey(object, "label")) asset.label = std::move(*label);
  if (auto locale = stringKey(object, "locale")) asset.locale = std::move(*locale);
  if (auto active = typedKey(object, "active", napi_boolean)) asset.active = active->As<Napi::Boolean>().Value();
  if (object.Has("meta")) {
    Napi::Value meta = object.Get("meta");
    if (isObjectLike(meta)) asset.meta = stringProperties(meta.As<Napi::Object>());
  }
  if (auto groups = stringListKey(object, "groups")) asset.groups = std::move(*groups);
  if (auto tags = stringListKey(object, "tags")) asset.tags = std::move(*tags);
  if (object.Has("payload")) {
    Napi::Value payload = object.Get("payload");
    // This is narrower than isObjectLike: a payload that is a function is ignored, as is null.
    // What does pass goes to readPayload, which throws on a malformed document instead of falling
    // back to a default.
    if (payload.Type() == napi_object) asset.payload = readPayload(env, payload);
  }
  return asset;
}

Napi::Object assetPropertyToNapiValue(Napi::Env env, const assets::AssetProperty& property) {
  Napi::Object object = Napi::Object::New(env);
  // The generic lambda is instantiated once per alternative, and the constexpr branches keep out
  // code for members a type lacks. A new alternative that matches none of the named types lands in
  // the numeric branch: it fails to compile without min, max and step, and with them it would be
  // written without a "type".
  std::visit(
      [&](const auto& p) {
        using P = std::decay_t<decltype(p)>;
        object.Set("property", stringToNapiValue(env, p.property));
        if constexpr (std::is_same_v<P, assets::AssetBooleanProperty>) {
          object.Set("type", "Boolean");
          object.Set("value", p.value);
          object.Set("defaultValue", p.defaultValue);
        } else if constexpr (std::is_same_v<P, assets::AssetEnumProperty>) {
          object.Set("type", "Enum");
          object.Set("value", stringToNapiValue(env, p.value));
          object.Set("defaultValue", stringToNapiValue(env, p.defaultValue));
          object.Set("options", stringArray(env, p.options));
        } else if constexpr (std::is_same_v<P, assets::AssetStringProperty>) {
          object.Set("type", "String");
          object.Set("value", stringToNapiValue(env, p.value));
          object.Set("defaultValue", stringToNapiValue(env, p.defaultValue));
        } else if constexpr (!std::is_same_v<P, assets::AssetColorProperty>) {
          if constexpr (std::is_same_v<P, assets::AssetDoubleProperty>) object.Set("type", "Double");
          if constexpr (std::is_same_v<P, assets::AssetFloatProperty>) object.Set("type", "Float");
          if constexpr (std::is_same_v<P, assets::AssetIntProperty>) object.Set("type", "Int");
          // The numeric kinds all widen to double, the number type of JavaScript. Widening is
          // exact, so a float shows its stored value: 0.1f appears as 0.10000000149011612.
          object.Set("value", static_cast<double>(p.value));
          object.Set("defaultValue", static_cast<double>(p.defaultValue));
          object.Set("min", static_cast<double>(p.min));
          object.Set("max", static_cast<double>(p.max));
          object.Set("step", static_cast<double>(p.step));
        }
      },
      property);
  return object;
}

namespace {

// Whether `type` names the kind, written as the engine writes it ("Float")
// or in lower case ("float").
bool isKind(const std::string& type, const char* capitalised) {
  std::string lower = capitalised;
  // The arithmetic shifts one ASCII letter, so the name passed in must start with A to Z. For
  // "Float", 'F' is 70, and 70 - 65 + 97 = 102 is 'f'. Other mixtures such as "FLOAT" match
  // neither spelling.
  lower[0] = static_cast<char>(lower[0] - 'A' + 'a');
  return type == capitalised || type == lower;
}

// The numbers of a number property, each checked for what it is kept as.
template <typename P, typename Convert>
void readRange(const Napi::Object& object, P& property, Convert convert) {
  // Each number is optional by itself: a missing key or a value of another type leaves that member
  // as it was. The key name goes along to the converter, which can then tell which number it was
  // given.
  if (auto v = typedKey(object, "value", napi_number)) property.value = convert(*v, "value");
  if (auto v = typedKey(object, "defaultValue", napi_number)) property.defaultValue = convert(*v, "defaultValue");
  if (auto v = typedKey(object, "min", napi_number)) property.min = convert(*v, "min");
  if (auto v = typedKey(object, "max", napi_number)) property.max = convert(*v, "max");
  if (auto v = typedKey(object, "step", napi_number)) property.step = convert(*v, "step");
}

}  // namespace

// The type text picks the struct, and the struct decides which keys are looked at. {type: "int",
// property: "size", value: 3} becomes an AssetIntProperty named "size" with value 3, its other
// numbers left at their defaults.
assets::AssetProperty napiValueToAssetProperty(Napi::Env /*env*/, const Napi::Object& object) {
  const std::string type = stringKey(object, "type").value_or(std::string());
  const std::string key = stringKey(object, "property").value_or(std::string());
  if (isKind(type, "Boolean")) {
    assets::AssetBooleanProperty p{key};
    if (auto v = typedKey(object, "value", napi_boolean)) p.value = v->As<Napi::Boolean>().Value();
    if (auto v = typedKey(object, "defaultValue", napi_boolean)) p.defaultValue = v->As<Napi::Boolean>().Value();
    return p;
  }
  if (isKind(type, "Int")) {
    assets::AssetIntProperty p{key};
    // The lambda fixes the converter for this kind, so readRange can be shared by the three
    // numeric structs although their members differ in type.
    readRange(object, p, [](const Napi::Value& v, const char* what) { return toInt32(v, what); });
    return p;
  }
  if (isKind(type, "Float")) {
    assets::AssetFloatProperty p{key};
    readRange(object, p, [](const Napi::Value& v, const char* what) { return toFloat(v, what); });
    return p;
  }
  if (isKind(type, "Double")) {
    assets::AssetDoubleProperty p{key};
    readRange(object, p, [](const Napi::Value& v, const char* what) { return toDouble(v, what); });
    return p;
  }
  const bool isEnum = isKind(type, "Enum");
  // Enum and String share their two text keys and are read together; an enum additionally takes
  // "options". Missing texts become empty strings.
  if (isEnum || isKind(type, "String")) {
    std::string value = stringKey(object, "value").value_or(std::string());
    std::string defaultValue = stringKey(object, "defaultValue").value_or(std::string());
    if (!isEnum) return assets::AssetStringProperty{key, std::move(value), std::move(defaultValue)};
    assets::AssetEnumProperty p{key, std::move(value), std::move(defaultValue), {}};
    if (auto options = stringListKey(object, "options")) p.options = std::move(*options);
    return p;
  }
  // The property name survives an unknown or missing type, but "value" and "defaultValue" are not
  // carried over, whatever they hold.
  return assets::AssetStringProperty{key, {}, {}};
}

assets::FindAssetsQuery napiValueToFindAssetsQuery(Napi::Env env, const Napi::Object& object) {
  assets::FindAssetsQuery query;
  if (auto text = stringKey(object, "query")) query.query = std::move(*text);
  if (auto page = typedKey(object, "page", napi_number)) query.page = toInt32(*page, "page");
  if (auto perPage = typedKey(object, "perPage", napi_number)) query.perPage = toInt32(*perPage, "perPage");
  if (auto locale = stringKey(object, "locale")) query.locale = std::move(*locale);
  if (auto groups = stringListKey(object, "groups")) query.groups = std::move(*groups);
  if (auto excluded = stringListKey(object, "excludeGroups")) query.excludeGroups = std::move(*excluded);
  if (auto tags = stringListKey(object, "tags")) query.tags = std::move(*tags);
  // Just the two exact spellings are recognised. "ascending", "None" or any other text leaves the
  // order at the query's default and raises no error.
  if (auto order = stringKey(object, "sortingOrder")) {
    if (*order == "Ascending") query.sortingOrder = assets::AssetSortingOrder::Ascending;
    if (*order == "Descending") query.sortingOrder = assets::AssetSortingOrder::Descending;
  }
  if (auto key = stringKey(object, "sortKey")) query.sortKey = std::move(*key);
  if (auto first = typedKey(object, "sortActiveFirst", napi_boolean)) {
    query.sortActiveFirst = first->As<Napi::Boolean>().Value();
  }
  // The filter is a nested structure, so it is read through JSON like a payload. Leaving the key
  // out keeps the filter unset, whereas a key holding undefined or null still goes to the filter
  // reader, as JSON null.
  if (object.Has("filter")) {
    qor::Result<nlohmann::json> json = napiValueToJson(env, object.Get("filter"));
    if (!json.hasValue()) throw engineError(env, json.error());
    qor::Result<std::optional<assets::AssetFilter>> filter = qor::assetFilterFromJSON(*json);
    if (!filter.hasValue()) throw engineError(env, filter.error());
    query.filter = std::move(*filter);
  }
  return query;
}

Napi::Object findAssetsQueryToNapiValue(Napi::Env env, const assets::FindAssetsQuery& query) {
  Napi::Object object = Napi::Object::New(env);
  object.Set("query", stringToNapiValue(env, query.query));
  object.Set("page", query.page);
  object.Set("perPage", query.perPage);
  object.Set("locale", stringToNapiValue(env, query.locale));
  object.Set("sortKey", stringToNapiValue(env, query.sortKey));
  const char* order = query.sortingOrder == assets::AssetSortingOrder::Ascending    ? "Ascending"
                      : query.sortingOrder == assets::AssetSortingOrder::Descending ? "Descending"
                                                                                     : "None";
  object.Set("sortingOrder", order);
  object.Set("sortActiveFirst", query.sortActiveFirst);
  object.Set("groups", stringArray(env, query.groups));
  object.Set("excludeGroups", stringArray(env, query.excludeGroups));
  object.Set("tags", stringArray(env, query.tags));
  // Without a filter the host still gets the key, holding an empty array, so it can loop over it
  // without a check.
  const nlohmann::json filter = query.filter ? qor::assetFilterToJSON(*query.filter) : nlohmann::json::array();
  Napi::Object json = env.Global().Get("JSON").As<Napi::Object>();
  // The filter reaches JavaScript as text through the runtime's own JSON.parse, the reverse of the
  // stringify step in napiValueToJson. This spares a hand-written walk over the JSON tree.
  object.Set("filter", json.Get("parse").As<Napi::Function>().Call(json, {Napi::String::New(env, filter.dump())}));
  return object;
}

Napi::Object findAssetsResultToNapiValue(Napi::Env env, const assets::FindAssetsResult& page) {
  Napi::Object object = Napi::Object::New(env);
  Napi::Array list = newNapiArray(env, page.assets.size());
  for (std::size_t i = 0; i < page.assets.size(); ++i) {
    list.Set(static_cast<std::uint32_t>(i), findAssetResultToNapiValue(env, page.assets[i]));
  }
  object.Set("assets", list);
  object.Set("currentPage", page.currentPage);
  object.Set("total", page.total);
  object.Set("nextPage", page.nextPage);
  return object;
}

assets::FindAssetsResult napiValueToFindAssetsResult(Napi::Env env, const Napi::Value& value) {
  assets::FindAssetsResult page;
  if (!isObjectLike(value)) return page;
  const Napi::Object object = value.As<Napi::Object>();
  // Int32Value converts without a range check: 2.9 becomes 2 and NaN becomes 0. The query reader
  // above uses toInt32 with a key name instead.
  if (auto n = typedKey(object, "currentPage", napi_number)) page.currentPage = n->As<Napi::Number>().Int32Value();
  if (auto n = typedKey(object, "total", napi_number)) page.total = n->As<Napi::Number>().Int32Value();
  if (auto n = typedKey(object, "nextPage", napi_number)) page.nextPage = n->As<Napi::Number>().Int32Value();
  if (object.Has("assets")) {
    Napi::Value list = object.Get("assets");
    if (list.IsArray()) {
      const Napi::Array array = list.As<Napi::Array>();
      for (std::uint32_t i = 0; i < array.Length(); ++i) {
        // Elements are read by the rules for a single asset, so a null entry or a hole in the
        // array throws and the whole page is lost, while an entry such as 5 adds an asset with
        // default fields.
        page.assets.push_back(napiValueToFindAssetResult(env, array.Get(i)));
      }
    }
  }
  return page;
}

assets::AssetDefinition napiValueToAssetDefinition(Napi::Env env, const Napi::Object& object) {
  assets::AssetDefinition asset;
  // Unlike the optional keys of a found asset, an "id" that is present has to be a string: {id: 7}
  // throws here and does not fall back to the default.
  if (object.Has("id")) asset.id = object.Get("id").As<Napi::String>().Utf8Value();
  if (object.Has("groups") && object.Get("groups").IsArray()) {
    const Napi::Array groups = object.Get("groups").As<Napi::Array>();
    for (std::uint32_t i = 0; i < groups.Length(); ++i) {
      Napi::Value group = groups.Get(i);
      // Groups and meta are strict, so one wrong element rejects the whole definition: {meta: {a:
      // "x", b: 1}} throws, where napiValueToFindAssetResult would keep just "a". Label and tags
      // below are lenient and skip what doesn't fit.
      if (!group.IsString()) throw argumentError(env, "Asset groups must be an array of strings");
      asset.groups.push_back(group.As<Napi::String>().Utf8Value());
    }
  }
  if (object.Has("meta") && isObjectLike(object.Get("meta"))) {
    const Napi::Object meta = object.Get("meta").As<Napi::Object>();
    const Napi::Array names = meta.GetPropertyNames();
    std::unordered_map<std::string, std::string> texts;
    for (std::uint32_t i = 0; i < names.Length(); ++i) {
      const std::string name = names.Get(i).ToString().Utf8Value();
      Napi::Value text = meta.Get(name);
      if (!text.IsString()) throw argumentError(env, "Asset meta values must be strings");
      texts[name] = text.As<Napi::String>().Utf8Value();
    }
    asset.meta = texts;
  }
  if (object.Has("label") && isObjectLike(object.Get("label"))) {
    asset.label = stringProperties(object.Get("label").As<Napi::Object>());
  }
  if (object.Has("tags") && isObjectLike(object.Get("tags"))) {
    const Napi::Object tags = object.Get("tags").As<Napi::Object>();
    const Napi::Array locales = tags.GetPropertyNames();
    std::unordered_map<std::string, std::vector<std::string>> lists;
    for (std::uint32_t i = 0; i < locales.Length(); ++i) {
      const std::string locale = locales.Get(i).ToString().Utf8Value();
      Napi::Value list = tags.Get(locale);
      if (!list.IsArray()) continue;
      // The entry is created before any element is read, so a locale with an empty array, or one
      // without strings, still appears with an empty list. A locale whose value is no array gets
      // no entry at all.
      std::vector<std::string>& texts = lists[locale];
      const Napi::Array array = list.As<Napi::Array>();
      for (std::uint32_t j = 0; j < array.Length(); ++j) {
        if (array.Get(j).IsString()) texts.push_back(array.Get(j).As<Napi::String>().Utf8Value());
      }
    }
    asset.tags = lists;
  }
  if (object.Has("payload") && object.Get("payload").Type() == napi_object) {
    asset.payload = readPayload(env, object.Get("payload"));
  }
  return asset;
}

Napi::Object assetDefinitionToNapiValue(Napi::Env env, const assets::AssetDefinition& asset) {
  Napi::Object object = Napi::Object::New(env);
  object.Set("id", stringToNapiValue(env, asset.id));
  if (!asset.groups.empty()) object.Set("groups", stringArray(env, asset.groups));
  if (!asset.meta.empty()) object.Set("meta", stringMapObject(env, asset.meta));
  return object;
}

// The checks run from nothing to text to object, and the fixed text catches the rest. An Error
// with message "disk full" gives "disk full"; the number 5, or an object whose message is no
// string, gives "callback error".
std::string napiValueToErrorMessage(const Napi::Value& value) {
  if (value.IsEmpty() || value.IsUndefined() || value.IsNull()) return {};
  if (value.IsString()) return value.As<Napi::String>().Utf8Value();
  if (isObjectLike(value)) {
    const Napi::Object object = value.As<Napi::Object>();
    if (object.Has("message") && object.Get("message").IsString()) {
      return object.Get("message").As<Napi::String>().Utf8Value();
    }
  }
  return "callback error";
}

qor::Result<nlohmann::json> napiValueToJson(Napi::Env env, const Napi::Value& value) {
  if (value.IsEmpty() || value.IsUndefined() || value.IsNull()) return nlohmann::json();
  Napi::Object json = env.Global().Get("JSON").As<Napi::Object>();
  Napi::Value text = json.Get("stringify").As<Napi::Function>().Call(json, {value});
  // JSON.stringify returns undefined, not a string, for a function or a symbol, which is how a
  // value without a JSON form is noticed. Inside an object it is quieter: {a: undefined, b: NaN}
  // becomes {"b":null} and counts as success.
  if (!text.IsString()) return qor::makeError(qor::ErrorId::BINDING_JSON_NOT_REPRESENTABLE);
  const std::string utf8 = text.As<Napi::String>().Utf8Value();
  if (utf8.empty()) return nlohmann::json();
  // The first false turns parse exceptions off, so malformed text comes back as a discarded value
  // to test for. The second keeps comments in the text an error.
  nlohmann::json parsed = nlohmann::json::parse(utf8, nullptr, false, false);
  if (parsed.is_discarded()) return qor::makeError(qor::ErrorId::BINDING_JSON_PARSE_FAILED);
  return parsed;
}

}  // namespace dravik_native
