// The bridge between the engine and an asset source whose operations are
// JavaScript functions: what the engine object keeps per host source, and
// the engine-side functions that call into JavaScript.
//
// Each queued function is called on the JavaScript thread in a later turn
// of the event loop, with `this` undefined, its arguments and a result
// handler, through which it answers once: handler(error, value). A second
// answer, and an answer after the engine was disposed, is ignored (the
// former with a warning). A throw of the function answers
// "BINDING.HOST_CALLBACK_THREW" ("{operation} callback threw: {message}").
#pragma once

#include <napi.h>

#include <memory>
#include <string>
#include <vector>

#include "api/qor.h"
#include "bindings/node/engine_binding_impl/engine_life.h"

namespace dravik_native {

class JsChannel;

// The functions the engine object keeps for one host source.
struct AssetSourceCallbacks {
  std::vector<std::shared_ptr<JsChannel>> channels;
  std::shared_ptr<Napi::FunctionReference> getSupportedMimeTypes;
  // Gives up every thread-safe function (calls already queued still run).
  void release();
};

// Reads the configuration object (its checks throw TypeErrors) into the
// functions for the facade; answers reach the engine while `life` is alive.
qor::HostAssetSourceFunctions hostAssetSourceFunctions(Napi::Env env, const Napi::Object& config,
                                                       const std::shared_ptr<EngineLife>& life,
                                                       AssetSourceCallbacks& kept);

// "[dravik_native] Warning: <what>: <message>" on standard error.
void writeWarning(const std::string& what, const std::string& message);

}  // namespace dravik_native
