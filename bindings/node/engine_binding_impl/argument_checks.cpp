#include "bindings/node/engine_binding_impl/argument_checks.h"

#include "bindings/node/engine_binding_impl/engine_results.h"
#include "bindings/node/engine_binding_impl/value_conversions.h"

namespace dravik_native {

namespace {

bool hasType(const Napi::Value& value, Arg kind) {
  switch (kind) {
    case Arg::Number:
      return value.IsNumber();
    case Arg::String:
      return value.IsString();
    case Arg::Boolean:
      return value.IsBoolean();
    case Arg::Object:
      return value.IsObject();  // objects, arrays and functions; not null
    case Arg::Function:
      return value.IsFunction();
    case Arg::Array:
      return value.IsArray();
  }
  return false;
}

}  // namespace

void checkArguments(const Napi::CallbackInfo& info, std::initializer_list<Arg> expected, const char* message) {
  if (info.Length() < expected.size()) throw argumentError(info.Env(), message);
  std::size_t index = 0;
  for (const Arg kind : expected) {
    if (!hasType(info[index], kind)) throw argumentError(info.Env(), message);
    ++index;
  }
}

bool hasArgument(const Napi::CallbackInfo& info, std::size_t index, Arg kind) {
  return index < info.Length() && hasType(info[index], kind);
}

float optionalFloat(const Napi::CallbackInfo& info, std::size_t index, float fallback, std::string_view what,
                    NonFinite nonFinite) {
  return hasArgument(info, index, Arg::Number) ? toFloat(info[index], what, nonFinite) : fallback;
}

float givenFloat(const Napi::CallbackInfo& info, std::size_t index, float fallback, std::string_view what,
                 const char* message, NonFinite nonFinite) {
  if (index >= info.Length() || info[index].IsUndefined()) return fallback;
  if (!info[index].IsNumber()) throw argumentError(info.Env(), message);
  return toFloat(info[index], what, nonFinite);
}

double optionalDouble(const Napi::CallbackInfo& info, std::size_t index, double fallback, std::string_view what) {
  return hasArgument(info, index, Arg::Number) ? toDouble(info[index], what) : fallback;
}

bool optionalBoolean(const Napi::CallbackInfo& info, std::size_t index, bool fallback) {
  return hasArgument(info, index, Arg::Boolean) ? info[index].As<Napi::Boolean>().Value() : fallback;
}

std::int32_t optionalIndex(const Napi::CallbackInfo& info, std::size_t index, std::int32_t lowest) {
  if (!hasArgument(info, index, Arg::Number)) return -1;
  return static_cast<std::int32_t>(toInteger(info[index], lowest, INT32_MAX, "text index"));
}

}  // namespace dravik_native
