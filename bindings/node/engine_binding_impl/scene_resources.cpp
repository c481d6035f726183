// The resources of the scene: transient resources and their bytes, media
// URIs, relocation, and native pixel buffers.
#include <new>
#include <string>
#include <vector>

#include "api/qor.h"
#include "bindings/node/engine_binding.h"
#include "bindings/node/engine_binding_impl/conventions.h"

namespace dravik_native {

Napi::Value EngineWrapper::FindAllTransientResources(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  // An engine error throws here, before any JavaScript array exists; a scene without transient
  // resources gives an empty array.
  const std::vector<qor::TransientResource> list = unwrapOrThrow(info.Env(), api.findAllTransientResources());
  Napi::Array array = newNapiArray(info.Env(), list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    Napi::Object entry = Napi::Object::New(info.Env());
    entry.Set("uri", stringToNapiValue(info.Env(), list[i].uri));
    entry.Set("size", Napi::Number::New(info.Env(), list[i].size));
    array.Set(static_cast<std::uint32_t>(i), entry);
  }
  return array;
}

Napi::Value EngineWrapper::FindAllMediaURIs(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  return stringsToNapiArray(info.Env(), unwrapOrThrow(info.Env(), api.findAllMediaURIs()));
}

Napi::Value EngineWrapper::RelocateResource(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String, Arg::String}, "Current URI and relocated URI expected");
  // There is no value to return, but the result still has to be unwrapped, as that is what turns
  // an engine error into an exception.
  unwrapOrThrow(info.Env(), api.relocateResource(toString(info[0]), toString(info[1])));
  return info.Env().Undefined();
}

namespace {

// All bytes gathered from the chunks; a growth that cannot be allocated
// stops the stream instead of throwing.
struct GatheredBytes {
  // Chunks are joined in the order they arrive.
  std::vector<std::byte> bytes;
  // Set by a failed append and never cleared, so take() can tell a cut-off stream from a complete
  // one.
  bool outOfMemory = false;

  // The return value steers the stream: true asks for the next chunk, false stops it. An empty
  // chunk adds nothing but returns true, so it does not end the stream early.
  bool append(const qor::types::Data& chunk) {
    if (chunk.bytes == nullptr || chunk.size == 0) return true;
    try {
      // Growing the vector may allocate, and the exception must not leave through the engine's
      // code that calls this, hence the catch below.
      bytes.insert(bytes.end(), chunk.bytes.get(), chunk.bytes.get() + chunk.size);
      return true;
    } catch (const std::bad_alloc&) {
      outOfMemory = true;
      return false;
    }
  }

  qor::QORResult<qor::types::Data> take(const std::string& uri) {
    const auto size = static_cast<std::uint32_t>(bytes.size());
    // An empty resource still allocates one byte, so a null pointer here means only that memory
    // ran out; the reported size stays 0. The nothrow form gives null instead of throwing, which
    // the next test turns into an error result.
    std::unique_ptr<std::byte[]> copy(new (std::nothrow) std::byte[size == 0 ? 1 : size]);
    // The flag is tested as well as the pointer, since a stream stopped by append() could
    // otherwise pass for a whole resource with only its first chunks.
    if (outOfMemory || !copy) {
      return qor::Error(qor::ErrorId::UTILS_FILE_ALLOC_FAILED,
                        {{"size", static_cast<std::int64_t>(bytes.size())}, {"path", uri}});
    }
    std::copy(bytes.begin(), bytes.end(), copy.get());
    return qor::types::Data(std::move(copy), size);
  }
};

}  // namespace

Napi::Value EngineWrapper::GetResourceData(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String}, "URI expected");
  const std::string uri = toString(info[0]);
  // Without a numeric second argument the chunk size is 1048576 bytes, that is 1024 * 1024 or 1
  // MiB.
  const std::uint32_t chunkSize = hasArgument(info, 1, Arg::Number) ? toUint32(info[1], "chunkSize") : 1048576u;
  PromiseCall<qor::types::Data> call(info.Env(), "GetResourceData");
  // The callback below holds this local by reference and the bytes are taken right after the call,
  // so this relies on the chunks being delivered before getResourceData returns.
  GatheredBytes gathered;
  const qor::QORResult<void> streamed =
      api.getResourceData(uri, chunkSize, [&gathered](qor::types::Data chunk) { return gathered.append(chunk); });
  // The engine's error rejects the promise; it never resolves empty.
  if (!streamed.hasValue()) {
    call.completion()(qor::QORResult<qor::types::Data>(streamed.error()));
  } else {
    // The completion is called on the spot with the gathered bytes or with the out-of-memory
    // error, so both outcomes settle the promise instead of throwing.
    call.completion()(gathered.take(uri));
  }
  return call.promise();
}

Napi::Value EngineWrapper::ForceLoadResources(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Array}, "Block IDs array expected");
  const std::vector<Block> blocks = napiArrayToBlocks(info[0].As<Napi::Array>());
  PromiseCall<void> call(info.Env(), "ForceLoadResources");
  api.forceLoadResources(blocks, call.completion());
  return call.promise();
}

Napi::Value EngineWrapper::SetNativePixelBuffer(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::Number}, "Block ID and pixel buffer pointer expected");
  const Block block = toBlock(info[0]);
  // An address as a whole number a double holds exactly.
  const std::int64_t address = toInteger(info[1], 0, std::int64_t{1} << 53, "pointer");
  // The number is turned back into a pointer and handed on; nothing here reads through it or takes
  // ownership. The range check lets 0 through, which becomes a null pointer.
  unwrapOrThrow(info.Env(), api.setNativePixelBuffer(block, reinterpret_cast<void*>(address)));
  return info.Env().Undefined();
}

}  // namespace dravik_native
