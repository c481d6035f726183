// Discovery of property keys: a block's keys, and a key's type, access and
// enumeration values (these four answer for the key as such).
#include "api/host_support.h"
#include "api/qor.h"
#include "api/types.h"
#include "bindings/node/engine_binding.h"
#include "bindings/node/engine_binding_impl/block_common.h"

namespace dravik_native {

using namespace blocks;

namespace {

constexpr const char* kPropertyNameExpected = "Property name expected";

std::string keyArgument(const Napi::CallbackInfo& info, const char* message = kPropertyNameExpected) {
  checkArguments(info, {Arg::String}, message);
  return toString(info[0]);
}

Napi::Value stringsResult(Napi::Env env, const qor::QORResult<std::vector<std::string>>& result) {
  return stringsToNapiArray(env, unwrapOrThrow(env, result));
}

// The nine property type names; any other value is a broken invariant.
std::string propertyTypeToString(qor::reflection::PropertyType type) {
  const std::string_view name = qor::reflection::propertyTypeName(type);
  if (name.empty()) qor::host::abortWithMessage("Unhandled property type.");
  return std::string(name);
}

}  // namespace

Napi::Value EngineWrapper::FindAllProperties(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block block = blockArgument(info);
  return stringsResult(info.Env(), api.findAllProperties(block));
}

Napi::Value EngineWrapper::GetPropertyType(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const std::string key = keyArgument(info);
  return stringToNapiValue(info.Env(), propertyTypeToString(unwrapOrThrow(info.Env(), api.getPropertyType(key))));
}

Napi::Value EngineWrapper::IsPropertyReadable(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const std::string key = keyArgument(info);
  return booleanResult(info.Env(), api.isPropertyReadable(key));
}

Napi::Value EngineWrapper::IsPropertyWritable(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const std::string key = keyArgument(info);
  return booleanResult(info.Env(), api.isPropertyWritable(key));
}

Napi::Value EngineWrapper::GetEnumValues(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const std::string key = keyArgument(info, "Enum property name expected");
  return stringsResult(info.Env(), api.getEnumValues(key));
}

}  // namespace dravik_native
