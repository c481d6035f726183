// The host's URI resolvers, URI resolution, MIME types and colour-space
// conversion.
#include <memory>
#include <string>

#include "api/qor.h"
#include "api/types.h"
#include "bindings/node/engine_binding.h"
#include "bindings/node/engine_binding_impl/asset_conversions.h"
#include "bindings/node/engine_binding_impl/conventions.h"
#include "bindings/node/engine_binding_impl/host_asset_source_bridge.h"
#include "bindings/node/engine_binding_impl/unanswered_resolutions.h"

namespace dravik_native {

namespace {

// What the completion of an asynchronous resolver was called with.
qor::QORResult<std::string> resolvedUri(const Napi::CallbackInfo& info) {
  const Napi::Value answer = info.Length() > 0 ? info[0] : info.Env().Undefined();
  if (answer.IsString()) return answer.As<Napi::String>().Utf8Value();
  if (answer.IsUndefined() || answer.IsNull()) return qor::Error(qor::ErrorId::BINDING_URI_RESOLVER_INVALID_RESULT);
  std::string message = "URI resolution failed";
  if (answer.IsObject() || answer.IsFunction()) {
    const Napi::Object object = answer.As<Napi::Object>();
    if (object.Has("message") && object.Get("message").IsString()) {
      message = object.Get("message").As<Napi::String>().Utf8Value();
    }
  }
  return qor::Error(qor::ErrorId::UTILS_STD_EXPECTED_STRING_ERROR, {{"message", message}});
}

using Resolved = UnansweredResolutions::Resolved;

// Calls the host's asynchronous resolver on the JavaScript thread with the
// URI and a completion that answers the engine once; a throw of the
// resolver answers "BINDING.HOST_CALLBACK_THREW". Until it is answered the
// resolution is held in `unanswered`, which drops it at the engine's end;
// an answer after that end reaches nothing.
void callAsyncResolver(Napi::Env env, Napi::Function resolver, const std::string& uri, Resolved done,
                       const std::shared_ptr<EngineLife>& life, UnansweredResolutions& unanswered) {
  // Asked for after the engine's end: dropped at once, as the held ones were.
  if (!life->alive()) return;
  auto pending = unanswered.hold(std::move(done));
  auto answer = [pending, life](qor::QORResult<std::string> result) {
    if (!life->alive()) return;
    if (!*pending) return writeWarning("URIResolver", "the completion was called again; ignored");
    Resolved finish = std::move(*pending);
    *pending = nullptr;
    EngineLife::Call inside(life);
    finish(std::move(result));
  };
  Napi::Function completion = Napi::Function::New(env, [answer](const Napi::CallbackInfo& info) -> Napi::Value {
    return enterFromJavaScript(info.Env(), [&] {
      answer(resolvedUri(info));
      return info.Env().Undefined();
    });
  });
  try {
    resolver.Call(env.Undefined(), {stringToNapiValue(env, uri), completion});
  } catch (const Napi::Error& error) {
    if (*pending) {
      answer(qor::Error(qor::ErrorId::BINDING_HOST_CALLBACK_THREW,
                        {{"operation", std::string("URIResolver")}, {"message", napiValueToErrorMessage(error.Value())}}));
    }
  }
}

}  // namespace

Napi::Value EngineWrapper::SetURIResolver(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Function}, "Resolver function expected");
  auto reference = std::make_shared<Napi::FunctionReference>(Napi::Persistent(info[0].As<Napi::Function>()));
  // The engine calls it on the JavaScript thread during update(); a throw
  // or an answer that is no string resolves to the empty string. The
  // engine's adapter and every resolution queued for it hold the function:
  // a resolution handed to it before a later resolver replaced it is still
  // answered by it, and the function goes once the last of them has run
  // (or with the engine).
  unwrapOrThrow(info.Env(), api.setURIResolver([resolver = std::move(reference)](const std::string& uri) -> std::string {
    Napi::Env env = resolver->Env();
    Napi::HandleScope scope(env);
    try {
      Napi::Value answer = resolver->Value().Call(env.Undefined(), {stringToNapiValue(env, uri)});
      return answer.IsString() ? answer.As<Napi::String>().Utf8Value() : std::string();
    } catch (const Napi::Error& error) {
      writeWarning("URIResolver", error.Message());
      return {};
    }
  }));
  return info.Env().Undefined();
}

Napi::Value EngineWrapper::SetURIResolverAsync(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Function}, "Async resolver function expected");
  auto channel = JsChannel::create(info.Env(), info[0].As<Napi::Function>(), "URIResolverAsyncCallback");
  unwrapOrThrow(info.Env(), api.setURIResolverAsync([channel = channel.get(), life = life,
                                                      unanswered = unansweredResolutions](const std::string& uri,
                                                                                          Resolved done) {
    channel->blockingCall([uri, done = std::move(done), life, unanswered](Napi::Env env, Napi::Function resolver) {
      callAsyncResolver(env, resolver, uri, done, life, *unanswered);
    });
  }));
  if (uriResolverAsync) uriResolverAsync->release();
  uriResolverAsync = std::move(channel);
  return info.Env().Undefined();
}

Napi::Value EngineWrapper::GetAbsoluteURI(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String}, "URI expected");
  const std::string uri = toString(info[0]);
  PromiseCall<std::string> call(info.Env(), "GetAbsoluteURI");
  api.getAbsoluteURI(uri, call.completion());
  return call.promise();
}

Napi::Value EngineWrapper::DefaultURIResolver(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String}, "URI expected");
  return stringToNapiValue(info.Env(), api.defaultURIResolver(toString(info[0])));
}

Napi::Value EngineWrapper::GetMimeType(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String}, "URI expected");
  const std::string uri = toString(info[0]);
  PromiseCall<std::string> call(info.Env(), "GetMimeType");
  api.getMimeType(uri, call.completion());
  return call.promise();
}

Napi::Value EngineWrapper::ConvertColorToColorSpace(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Object, Arg::Number}, "Color and target color space expected");
  const qor::types::Color color = napiValueToColor(info.Env(), info[0].As<Napi::Object>());
  // The target is read as an unsigned 32-bit number whose low 8 bits name
  // the colour space: 258 asks for 2 (SpotColor), which the engine refuses.
  const auto target = static_cast<std::uint8_t>(toUint32(info[1], "colorSpace") & 0xFFu);
  return colorToNapiValue(info.Env(), unwrapOrThrow(info.Env(), api.convertColorToColorSpace(color, target)));
}

}  // namespace dravik_native
