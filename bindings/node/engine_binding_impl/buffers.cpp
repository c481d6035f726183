// In-memory buffers: create, destroy, resize, read and write the engine's
// buffers by URI, and take or restore copies of all of them. Bytes cross
// the boundary only as copies.
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api/qor.h"
#include "bindings/node/engine_binding.h"
#include "bindings/node/engine_binding_impl/block_common.h"
#include "bindings/node/engine_binding_impl/conventions.h"

namespace dravik_native {

namespace {

using BufferList = std::vector<std::pair<std::string, qor::types::Data>>;

constexpr std::uint64_t kLargestData = 0xFFFFFFFFull;

// A copy of `size` bytes; data of 4 GiB or more does not fit an engine
// buffer and is refused with the buffer-length error.
qor::types::Data copyBytes(Napi::Env env, const std::uint8_t* bytes, std::size_t size) {
  if (size > kLargestData) {
    throw engineError(env, qor::makeError(qor::ErrorId::BLOCK_BUFFER_LENGTH_OUT_OF_RANGE,
                                          {{"length", std::int64_t(size)}, {"offset", std::int64_t(0)},
                                           {"max", std::int64_t(kLargestData)}}));
  }
  auto copy = std::make_unique_for_overwrite<std::byte[]>(size);
  if (size > 0) std::memcpy(copy.get(), bytes, size);
  return qor::types::Data(std::move(copy), std::uint32_t(size));
}

// The bytes of a typed array's view (any element type) or of a whole
// ArrayBuffer, as (start, size); nothing for other values.
std::optional<std::pair<const std::uint8_t*, std::size_t>> bytesIn(const Napi::Value& value) {
  if (value.IsTypedArray()) {
    auto view = value.As<Napi::TypedArray>();
    const auto* start = static_cast<const std::uint8_t*>(view.ArrayBuffer().Data()) + view.ByteOffset();
    return std::pair(start, view.ByteLength());
  }
  if (value.IsArrayBuffer()) {
    auto buffer = value.As<Napi::ArrayBuffer>();
    return std::pair(static_cast<const std::uint8_t*>(buffer.Data()), buffer.ByteLength());
  }
  return std::nullopt;
}

// A copy of the bytes of such a value.
std::optional<qor::types::Data> bytesOf(Napi::Env env, const Napi::Value& value) {
  auto bytes = bytesIn(value);
  if (!bytes) return std::nullopt;
  return copyBytes(env, bytes->first, bytes->second);
}

// The bytes of such a value without a copy, for a call that copies what it
// keeps before it returns (so that a write the engine refuses costs nothing).
std::optional<qor::types::Data> viewOf(Napi::Env env, const Napi::Value& value) {
  auto bytes = bytesIn(value);
  if (!bytes) return std::nullopt;
  if (bytes->second > kLargestData) return copyBytes(env, bytes->first, bytes->second);
  qor::types::Data view;
  if (bytes->second == 0) return view;
  auto* first = reinterpret_cast<std::byte*>(const_cast<std::uint8_t*>(bytes->first));
  view.bytes = std::shared_ptr<std::byte[]>(first, [](std::byte*) {});
  view.size = std::uint32_t(bytes->second);
  return view;
}

}  // namespace

Napi::Value EngineWrapper::CreateBuffer(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  return stringToNapiValue(info.Env(), unwrapOrThrow(info.Env(), api.createBuffer()));
}

Napi::Value EngineWrapper::DestroyBuffer(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String}, "Buffer URI expected");
  return blocks::undefinedResult(info.Env(), api.destroyBuffer(toString(info[0])));
}

Napi::Value EngineWrapper::GetBufferLength(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String}, "Buffer URI expected");
  return Napi::Number::New(info.Env(), unwrapOrThrow(info.Env(), api.getBufferLength(toString(info[0]))));
}

Napi::Value EngineWrapper::SetBufferLength(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String, Arg::Number}, "Buffer URI and length expected");
  return blocks::undefinedResult(info.Env(), api.setBufferLength(toString(info[0]), toUint32(info[1], "length")));
}

Napi::Value EngineWrapper::GetBufferData(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String, Arg::Number, Arg::Number}, "Buffer URI, offset, and length expected");
  const auto data = unwrapOrThrow(
      info.Env(), api.getBufferData(toString(info[0]), toUint32(info[1], "offset"), toUint32(info[2], "length")));
  return dataToNapiUint8Array(info.Env(), data);
}

Napi::Value EngineWrapper::SetBufferData(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  auto& api = engineOrThrow(env);
  checkArguments(info, {Arg::String, Arg::Number}, "Buffer URI, offset, and data expected");
  if (info.Length() < 3) throw argumentError(env, "Buffer URI, offset, and data expected");
  auto bytes = viewOf(env, info[2]);
  if (!bytes) throw argumentError(env, "Buffer data must be Uint8Array or ArrayBuffer");
  return blocks::undefinedResult(env, api.setBufferData(toString(info[0]), toUint32(info[1], "offset"), *bytes));
}

Napi::Value EngineWrapper::CloneBuffers(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  auto& api = engineOrThrow(env);
  const BufferList buffers = unwrapOrThrow(env, api.cloneBuffers());
  Napi::Array list = newNapiArray(env, buffers.size());
  for (std::size_t i = 0; i < buffers.size(); ++i) {
    Napi::Object entry = Napi::Object::New(env);
    entry.Set("uri", stringToNapiValue(env, buffers[i].first));
    entry.Set("data", dataToNapiUint8Array(env, buffers[i].second));
    list.Set(std::uint32_t(i), entry);
  }
  return list;
}

Napi::Value EngineWrapper::RestoreBuffers(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  auto& api = engineOrThrow(env);
  checkArguments(info, {Arg::Array}, "Buffer data array expected");
  const auto array = info[0].As<Napi::Array>();
  BufferList buffers;
  // The length is read again before each element.
  for (std::uint32_t i = 0; i < array.Length(); ++i) {
    const Napi::Value element = array.Get(i);
    if (!element.IsObject()) throw argumentError(env, "Buffer data entries must be objects with uri and data");
    const auto entry = element.As<Napi::Object>();
    const Napi::Value uriValue = entry.Get("uri");
    if (!uriValue.IsString()) throw argumentError(env, "Buffer data entry's uri must be a string");
    std::string uri = uriValue.As<Napi::String>().Utf8Value();
    // Typed arrays and ArrayBuffers give their bytes; anything else an
    // empty buffer.
    std::optional<qor::types::Data> bytes = bytesOf(env, entry.Get("data"));
    buffers.emplace_back(std::move(uri), bytes ? std::move(*bytes) : qor::types::Data());
  }
  return blocks::undefinedResult(env, api.restoreBuffers(buffers));
}

}  // namespace dravik_native
