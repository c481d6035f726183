// The channel of one subscription and the call of its JavaScript callback,
// shared by the subscribe methods of the binding's families.
#pragma once

#include <initializer_list>
#include <memory>

#include "bindings/node/engine_binding_impl/conventions.h"

namespace dravik_native {

// Calls a subscriber on the JavaScript thread, from a call of its channel:
// an exception of the callback reaches the host as an uncaught exception
// (JsChannel).
void callSubscriber(Napi::Function callback, std::initializer_list<napi_value> arguments);

// The thread-safe function of a subscription. It does not hold the event loop
// open: deliveries follow update() calls, which only a running script makes.
std::shared_ptr<JsChannel> makeSubscriptionChannel(Napi::Env env, Napi::Function callback, const char* resourceName);

}  // namespace dravik_native
