// Block documents: load blocks from a document, a URL or an archive, and save
// blocks to a document or an archive. Every method returns a promise that
// settles on a later turn of the event loop.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "api/qor.h"
#include "bindings/node/engine_binding.h"
#include "bindings/node/engine_binding_impl/block_common.h"

namespace dravik_native {

using namespace blocks;

namespace {

constexpr const char* kBlockArrayExpected = "Block ID array expected";

// The resource URL schemes a saved blocks document may keep.
std::vector<std::string> savedBlockSchemes() { return {"bundle", "file", "http", "https"}; }

// A promise rejected at once with the catalogue's error `id`, made without
// a thread-safe function and without calling the engine.
Napi::Value rejectedPromise(Napi::Env env, qor::ErrorId id) {
  auto deferred = Napi::Promise::Deferred::New(env);
  deferred.Reject(catalogueError(env, id).Value());
  return deferred.Promise();
}

}  // namespace

Napi::Value EngineWrapper::LoadBlocksFromString(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String}, "Content string expected");
  const std::string content = toString(info[0]);
  if (content.empty()) {
    return rejectedPromise(info.Env(), qor::ErrorId::BINDING_CONTENT_STRING_EMPTY);
  }
  PromiseCall<std::vector<Block>> call(info.Env(), "LoadBlocksFromString");
  api.loadBlocksFromString(content, call.completion());
  return call.promise();
}

Napi::Value EngineWrapper::LoadBlocksFromURL(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String}, "URL string expected");
  const std::string url = toString(info[0]);
  PromiseCall<std::vector<Block>> call(info.Env(), "LoadBlocksFromURL");
  api.loadBlocksFromURL(url, call.completion());
  return call.promise();
}

Napi::Value EngineWrapper::LoadBlocksFromArchiveURL(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String}, "URL string expected");
  const std::string url = toString(info[0]);
  PromiseCall<std::vector<Block>> call(info.Env(), "LoadBlocksFromArchiveURL");
  api.loadBlocksFromArchiveURL(url, call.completion());
  return call.promise();
}

Napi::Value EngineWrapper::SaveBlocksToString(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  // The engine names the first id of the list that is no block by its index
  // ("Block at index 1 is invalid. Can't save list.").
  const std::vector<Block> list = blockListArgument(info, kBlockArrayExpected);
  PromiseCall<std::string> call(info.Env(), "SaveBlocksToString");
  api.saveBlocksToString(list, call.completion(), savedBlockSchemes(), qor::DisallowedResourceFn{});
  return call.promise();
}

Napi::Value EngineWrapper::SaveBlocksToArchive(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  auto& api = engineOrThrow(env);
  const std::vector<Block> list = blockListArgument(info, kBlockArrayExpected);

  // The archive resolves as a Node.js Buffer (a copy of the bytes).
  PromiseCall<qor::types::Data> call(env, "SaveBlocksToArchive");
  api.saveBlocksToArchive(list, call.completionWith([](Napi::Env jsEnv, const qor::types::Data& data) -> Napi::Value {
    if (data.size == 0) return Napi::Buffer<std::uint8_t>::New(jsEnv, 0);
    return Napi::Buffer<std::uint8_t>::Copy(jsEnv, reinterpret_cast<const std::uint8_t*>(data.bytes.get()), data.size);
  }));
  return call.promise();
}

}  // namespace dravik_native
