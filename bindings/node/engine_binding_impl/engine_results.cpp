#include "bindings/node/engine_binding_impl/engine_results.h"

namespace dravik_native {

Napi::Error engineError(Napi::Env env, const qor::Error& error) { return Napi::Error::New(env, error.getMessage()); }

}  // namespace dravik_native
