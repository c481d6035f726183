// Asset records as JavaScript values and back: found assets with their
// payload, asset properties, queries and pages, asset definitions, the
// error text of a host's answer, and any JavaScript value as JSON.
#pragma once

#include <napi.h>

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "api/asset_types.h"
#include "api/types.h"

namespace dravik_native {

// A font weight's name ("thin" … "heavy", "normal" for any other weight)
// and a style's ("italic" for 1, else "normal").
const char* fontWeightName(std::uint16_t weight);
const char* fontStyleName(std::uint8_t style);
// {name, fonts: [{uri, subFamily, weight, style}]}.
Napi::Object typefaceToNapiValue(Napi::Env env, const qor::assets::Typeface& typeface);
// "Pixel", "Millimeter" or "Inch".
const char* designUnitName(qor::types::DesignUnit unit);

// "id", "label", "locale", "active", "meta", "groups", "tags" (the texts and
// lists only when not empty) and "payload" with "typeface", "sourceSet",
// "color" and "transformPreset" when present.
Napi::Object findAssetResultToNapiValue(Napi::Env env, const qor::assets::FindAssetResult& asset);
// The same keys read back; a key of another type keeps its default. A
// "payload" object is read as asset documents write it (its errors are
// thrown as an Error with their message); "groups" and "tags" elements must
// be strings (TypeError otherwise).
qor::assets::FindAssetResult napiValueToFindAssetResult(Napi::Env env, const Napi::Value& value);

// "property", "type" ("Boolean", "Double", "Enum", "Float", "Int", "String";
// colours have no type) and the values.
Napi::Object assetPropertyToNapiValue(Napi::Env env, const qor::assets::AssetProperty& property);
// The type is read in either spelling ("Float" or "float"); an unknown type
// gives a string property with empty values.
qor::assets::AssetProperty napiValueToAssetProperty(Napi::Env env, const Napi::Object& object);

// The query a host passes to findAssetSourceAssets; filter errors are thrown
// as an Error with their message.
qor::assets::FindAssetsQuery napiValueToFindAssetsQuery(Napi::Env env, const Napi::Object& object);
// The query a host source's findAssets receives: all eleven keys.
Napi::Object findAssetsQueryToNapiValue(Napi::Env env, const qor::assets::FindAssetsQuery& query);
// {assets, currentPage, total, nextPage}.
Napi::Object findAssetsResultToNapiValue(Napi::Env env, const qor::assets::FindAssetsResult& page);
// A host source's page; missing keys give 0, 0, -1 and no assets.
qor::assets::FindAssetsResult napiValueToFindAssetsResult(Napi::Env env, const Napi::Value& value);

// The definition addAssetToSource reads: "id", "groups", "meta", "label",
// "tags" and "payload".
qor::assets::AssetDefinition napiValueToAssetDefinition(Napi::Env env, const Napi::Object& object);
// The definition a host source's addAsset receives: "id", "groups" and
// "meta" (those two only when not empty).
Napi::Object assetDefinitionToNapiValue(Napi::Env env, const qor::assets::AssetDefinition& asset);

// The error text of a host's answer: "" for nothing, undefined or null; the
// string "message" of an object; a string itself; else "callback error".
std::string napiValueToErrorMessage(const Napi::Value& value);

// JSON.stringify, then parsed: undefined and null give null;
// "BINDING.JSON_NOT_REPRESENTABLE" when there is no string,
// "BINDING.JSON_PARSE_FAILED" when it does not parse. A throw of stringify
// propagates.
qor::Result<nlohmann::json> napiValueToJson(Napi::Env env, const Napi::Value& value);

}  // namespace dravik_native
