// Usage tracking from JavaScript: starting it, the endpoint that events are
// posted to, and the identity that one engine hands to another.
#include "api/qor.h"
#include "bindings/node/engine_binding.h"
#include "bindings/node/engine_binding_impl/conventions.h"

namespace dravik_native {

namespace {

// The string under `key` when the object has it (inherited keys count);
// a value that is not a string throws Node-API's string-expected TypeError.
void readTrackingKey(const Napi::Object& object, const char* key, std::string& field) {
  if (!object.Has(key)) return;
  const Napi::Value value = object.Get(key);
  if (!value.IsString()) throw argumentError(object.Env(), "A string was expected");
  field = value.As<Napi::String>().Utf8Value();
}

}  // namespace

Napi::Value EngineWrapper::StartTracking(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String, Arg::String}, "User ID and device ID strings expected");
  api.startTracking(toString(info[0]), toString(info[1]));
  return info.Env().Undefined();
}

Napi::Value EngineWrapper::OverrideTrackingEndpoint(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String}, "Endpoint URL expected");
  api.overrideTrackingEndpoint(toString(info[0]));
  return info.Env().Undefined();
}

Napi::Value EngineWrapper::SetTrackingMetadata(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Object}, "TrackingMetadata object expected");
  const Napi::Object object = info[0].As<Napi::Object>();
  qor::tracking::TrackingMetadata metadata;
  readTrackingKey(object, "userId", metadata.userId);
  readTrackingKey(object, "deviceId", metadata.deviceId);
  readTrackingKey(object, "sessionId", metadata.sessionId);
  readTrackingKey(object, "endpoint", metadata.endpoint);
  api.setTrackingMetadata(metadata);
  return info.Env().Undefined();
}

Napi::Value EngineWrapper::GetTrackingMetadata(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const auto metadata = unwrapOrThrow(info.Env(), api.getTrackingMetadata());
  Napi::Object object = Napi::Object::New(info.Env());
  object.Set("userId", stringToNapiValue(info.Env(), metadata.userId));
  object.Set("deviceId", stringToNapiValue(info.Env(), metadata.deviceId));
  object.Set("sessionId", stringToNapiValue(info.Env(), metadata.sessionId));
  object.Set("endpoint", stringToNapiValue(info.Env(), metadata.endpoint));
  return object;
}

}  // namespace dravik_native
