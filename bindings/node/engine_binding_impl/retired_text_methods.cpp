// Text methods that are gone; each only says what replaces it.
#include "bindings/node/engine_binding.h"
#include "bindings/node/engine_binding_impl/engine_results.h"

namespace dravik_native {

// The engine reference is dropped: the call is made only for its check, so a wrapper without an
// engine reports that first. Otherwise the method always throws and never returns a value.
Napi::Value EngineWrapper::GetTextCharacters(const Napi::CallbackInfo& info) {
  engineOrThrow(info.Env());
  throw moduleError(info.Env(), qor::ErrorId::BINDING_METHOD_RETIRED,
                    "getTextCharacters API has been removed, use getString with 'text/string' property");
}

// Neither the block nor the text is looked at, so even well-formed arguments end in the error.
Napi::Value EngineWrapper::SetTextCharacters(const Napi::CallbackInfo& info) {
  engineOrThrow(info.Env());
  throw moduleError(info.Env(), qor::ErrorId::BINDING_METHOD_RETIRED,
                    "setTextCharacters API has been removed, use setString with 'text/string' property");
}

}  // namespace dravik_native
